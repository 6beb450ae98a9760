// Pure calendar logic: the ranges a view shows and asks for, the items drawn and their order,
// the Korean date, time, recurrence and reminder texts, and the editor's checks.
import { T } from "./texts";

export type Mode = "month" | "week" | "day" | "list";
export interface Cursor {
  mode: Mode;
  date: string; // YYYY-MM-DD, local
}

export interface Recurrence {
  freq: "daily" | "weekly" | "monthly" | "yearly";
  interval: number;
  by_weekday: number[];
  until?: string | null;
  count?: number | null;
}

export interface CalendarEvent {
  id: string;
  calendar_id: string;
  title: string;
  description?: string | null;
  location?: string | null;
  all_day: boolean;
  starts_at: string;
  ends_at: string;
  tz_offset: number;
  recurrence?: Recurrence | null;
  series_id?: string | null;
  reminders: number[];
  attendees: { user_id: string; response: string }[];
  organizer_id: string;
  can_edit: boolean;
  updated_at: string;
}

export interface Occurrence {
  event_id: string;
  starts_at: string;
  ends_at: string;
}

export interface Calendar {
  id: string;
  name: string;
  color: string;
  description?: string | null;
  hidden: boolean;
  my_role: "owner" | "edit" | "view";
  owner_id: string;
  shares: { kind: "user" | "unit"; target_id: string; role: "view" | "edit" }[];
}

export interface Item {
  key: string;
  start: Date;
  end: Date;
  allDay: boolean;
  color: string;
  title: string;
  answer: string | null;
  kind: "event" | "task" | "leave";
  eventId?: string;
  calendarName?: string | null;
  location?: string | null;
  recurring?: boolean;
}

export const kColors = [
  "#e03126", "#f97316", "#eab308", "#16a34a", "#0d9488", "#0ea5e9",
  "#2563eb", "#6366f1", "#9333ea", "#db2777", "#64748b",
] as const;
export const kForeignColor = "#64748b";
export const kTaskColor = "#0d9488";
export const kLeaveColor = "#8560c3";
const kDayMs = 86_400_000;
const kListDays = 60;

// ---- dates -------------------------------------------------------------------------------

export function parseDay(text: string): Date {
  const [y, m, d] = text.split("-").map(Number);
  return new Date(y ?? 1970, (m ?? 1) - 1, d ?? 1);
}

export function dayKey(d: Date): string {
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
}

export function addDays(d: Date, n: number): Date {
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + n, d.getHours(), d.getMinutes());
}

const startOfDay = (d: Date) => new Date(d.getFullYear(), d.getMonth(), d.getDate());

/** The first day and the number of days a cursor shows. */
export function cursorRange(c: Cursor): { start: Date; days: number } {
  const date = parseDay(c.date);
  switch (c.mode) {
    case "month": {
      const first = new Date(date.getFullYear(), date.getMonth(), 1);
      return { start: addDays(first, -first.getDay()), days: 42 };
    }
    case "week":
      return { start: addDays(date, -date.getDay()), days: 7 };
    case "day":
      return { start: date, days: 1 };
    case "list":
      return { start: date, days: kListDays };
  }
}

/** The range asked of the server: the shown range and one day more on each side. */
export function requestRange(c: Cursor): { from: string; to: string } {
  const { start, days } = cursorRange(c);
  return { from: addDays(start, -1).toISOString(), to: addDays(start, days + 1).toISOString() };
}

export function moveCursor(c: Cursor, step: 1 | -1): Cursor {
  const date = parseDay(c.date);
  switch (c.mode) {
    case "month": {
      // Keep the day of month inside the target month.
      const target = new Date(date.getFullYear(), date.getMonth() + step, 1);
      const last = new Date(target.getFullYear(), target.getMonth() + 1, 0).getDate();
      return { ...c, date: dayKey(new Date(target.getFullYear(), target.getMonth(), Math.min(date.getDate(), last))) };
    }
    case "week":
      return { ...c, date: dayKey(addDays(date, 7 * step)) };
    case "day":
      return { ...c, date: dayKey(addDays(date, step)) };
    case "list":
      return { ...c, date: dayKey(addDays(date, kListDays * step)) };
  }
}

// ---- texts -------------------------------------------------------------------------------

const monthDay = new Intl.DateTimeFormat("ko-KR", { month: "long", day: "numeric", weekday: "short" });
const yearMonthDay = new Intl.DateTimeFormat("ko-KR", { year: "numeric", month: "long", day: "numeric", weekday: "short" });
const fullDay = new Intl.DateTimeFormat("ko-KR", { dateStyle: "full" });

/** "오전 9시", "오후 2:30". */
export function clockText(d: Date): string {
  const h = d.getHours();
  const m = d.getMinutes();
  const word = h < 12 ? T.am : T.pm;
  const h12 = h % 12 || 12;
  return m === 0 ? `${word} ${h12}${T.hour}` : `${word} ${h12}:${String(m).padStart(2, "0")}`;
}

export function dateText(d: Date, now: Date): string {
  return (d.getFullYear() === now.getFullYear() ? monthDay : yearMonthDay).format(d);
}

export function relativeDate(d: Date, now: Date): string {
  const diff = Math.round((startOfDay(d).getTime() - startOfDay(now).getTime()) / kDayMs);
  if (diff === 0) return T.today;
  if (diff === 1) return T.tomorrow;
  if (diff === -1) return T.yesterday;
  if (diff >= 2 && diff <= 6) return T.daysLater(diff);
  if (diff <= -2 && diff >= -6) return T.daysPast(-diff);
  return dateText(d, now);
}

const dayWithYear = (d: Date) => `${d.getFullYear()}년 ${d.getMonth() + 1}월 ${d.getDate()}일`;

export function rangeTitle(c: Cursor): string {
  const date = parseDay(c.date);
  switch (c.mode) {
    case "month":
      return `${date.getFullYear()}${T.yearSuffix}${date.getMonth() + 1}${T.monthSuffix}`;
    case "day":
      return fullDay.format(date);
    case "list":
      return `${dayWithYear(date)}${T.listFrom}${kListDays}${T.listDays}`;
    case "week": {
      const { start } = cursorRange(c);
      const end = addDays(start, 6);
      const tail =
        end.getFullYear() !== start.getFullYear()
          ? dayWithYear(end)
          : end.getMonth() !== start.getMonth()
            ? `${end.getMonth() + 1}월 ${end.getDate()}일`
            : `${end.getDate()}일`;
      return `${dayWithYear(start)} – ${tail}`;
    }
  }
}

export function recurrenceText(r: Recurrence, start: Date): string {
  const n = r.interval;
  let text: string;
  switch (r.freq) {
    case "daily":
      text = n > 1 ? `${n}일마다` : "매일";
      break;
    case "weekly": {
      const days = [...r.by_weekday].sort((a, b) => a - b).map((d) => T.weekdays[d] ?? "").join("·");
      text = `${n > 1 ? `${n}주마다` : "매주"} ${days}요일`;
      break;
    }
    case "monthly":
      text = `${n > 1 ? `${n}개월마다` : "매월"} ${start.getDate()}일`;
      break;
    case "yearly":
      text = `${n > 1 ? `${n}년마다` : "매년"} ${start.getMonth() + 1}월 ${start.getDate()}일`;
      break;
  }
  if (r.until) text += `, ${dateText(parseDay(r.until), start)}까지`;
  else if (r.count) text += `, ${r.count}회`;
  return text;
}

export function reminderText(minutes: number, allDay: boolean): string {
  if (allDay) {
    if (minutes === 0) return "당일 오전 9시";
    const days = Math.round(minutes / 1440);
    if (days === 1) return "전날 오전 9시";
    if (days % 7 === 0) return `${days / 7}주 전 오전 9시`;
    return `${days}일 전 오전 9시`;
  }
  if (minutes === 0) return "정시";
  if (minutes % 10_080 === 0) return `${minutes / 10_080}주 전`;
  if (minutes % 1440 === 0) return `${minutes / 1440}일 전`;
  if (minutes % 60 === 0) return `${minutes / 60}시간 전`;
  return `${minutes}분 전`;
}

// ---- items -------------------------------------------------------------------------------

const collator = new Intl.Collator("ko-KR");

/** All-day first, then by start, longer first, then by title. */
export function compareItems(a: Item, b: Item): number {
  if (a.allDay !== b.allDay) return a.allDay ? -1 : 1;
  const start = a.start.getTime() - b.start.getTime();
  if (start !== 0) return start;
  const length = b.end.getTime() - b.start.getTime() - (a.end.getTime() - a.start.getTime());
  if (length !== 0) return length;
  return collator.compare(a.title, b.title);
}

/** Whether an item belongs to the day that starts at `day` (local midnight). */
export function onDay(item: Item, day: Date): boolean {
  const from = startOfDay(day).getTime();
  const to = addDays(startOfDay(day), 1).getTime();
  const s = item.start.getTime();
  const e = item.end.getTime();
  if (e <= s) return s >= from && s < to;
  return s < to && e > from;
}

// An all-day value is the date at midnight UTC; it is shown on that local date.
function allDayDate(iso: string): Date {
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? d : new Date(d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate());
}

export interface ItemInputs {
  calendars: Record<string, Calendar>;
  events: Record<string, CalendarEvent>;
  occurrences: Occurrence[];
  tasks: { id: string; title?: unknown; status?: unknown; due_date?: unknown }[];
  leave: Item[];
  showTasks: boolean;
  invitedHidden: boolean;
  me: string;
}

export function buildItems(input: ItemInputs): Item[] {
  const out: Item[] = [...input.leave];
  for (const o of input.occurrences) {
    const ev = input.events[o.event_id];
    if (!ev) continue;
    const cal = input.calendars[ev.calendar_id];
    if (cal ? cal.hidden : input.invitedHidden) continue;
    let start = ev.all_day ? allDayDate(o.starts_at) : new Date(o.starts_at);
    let end = ev.all_day ? allDayDate(o.ends_at) : new Date(o.ends_at);
    if (Number.isNaN(start.getTime())) continue;
    if (Number.isNaN(end.getTime())) end = start;
    if (ev.all_day && end <= start) end = addDays(start, 1);
    start = new Date(start.getTime());
    out.push({
      key: `${ev.id}:${o.starts_at}`,
      start,
      end,
      allDay: ev.all_day,
      color: cal?.color ?? kForeignColor,
      title: ev.title || T.untitled,
      answer: ev.attendees.find((a) => a.user_id === input.me)?.response ?? null,
      kind: "event",
      eventId: ev.id,
      calendarName: cal?.name ?? null,
      location: ev.location ?? null,
      recurring: Boolean(ev.recurrence || ev.series_id),
    });
  }
  if (input.showTasks) {
    for (const t of input.tasks) {
      if (t.status === "done" || typeof t.due_date !== "string") continue;
      const start = parseDay(t.due_date);
      if (Number.isNaN(start.getTime())) continue;
      out.push({
        key: `task:${t.id}`,
        start,
        end: addDays(start, 1),
        allDay: true,
        color: kTaskColor,
        title: typeof t.title === "string" && t.title ? t.title : T.untitled,
        answer: null,
        kind: "task",
      });
    }
  }
  return out.sort(compareItems);
}

/** The time label of an item on one day of the week, day and list views. */
export function itemTimeLabel(item: Item, day: Date): string {
  if (item.kind === "leave") return T.leave;
  if (item.kind === "task") return T.due;
  const from = startOfDay(day);
  const to = addDays(from, 1);
  if (item.allDay || (item.start <= from && item.end >= to)) return T.allDay;
  const startsHere = item.start >= from && item.start < to;
  const endsHere = item.end > from && item.end <= to;
  if (startsHere && endsHere) return `${clockText(item.start)} – ${clockText(item.end)}`;
  if (startsHere) return `${clockText(item.start)}${T.from}`;
  return `${clockText(item.end)}${T.until}`;
}

export function itemSecondLine(item: Item): string {
  if (item.kind === "leave") return T.approvals;
  if (item.kind === "task") return T.task;
  let text = item.calendarName ?? T.invited;
  if (item.location) text += ` · ${item.location}`;
  if (item.answer && item.answer !== "yes") text += ` · ${T.answers[item.answer] ?? item.answer}`;
  if (item.recurring) text += T.repeats;
  return text;
}

/** How many item lanes fit into a month cell of the given height. */
export const monthLanes = (rowHeight: number) => Math.max(1, Math.floor((rowHeight - 28) / 21));

// ---- leave overlay -----------------------------------------------------------------------

export interface LeaveMember {
  id: string;
  name: string;
  disabled?: boolean;
}

const slotWord = (slot: unknown) => (slot === "am" ? T.leaveAm : slot === "pm" ? T.leavePm : T.leave);

function leaveDay(text: unknown): Date | null {
  if (typeof text !== "string") return null;
  const d = parseDay(text.slice(0, 10));
  return Number.isNaN(d.getTime()) ? null : d;
}

/** Department periods, one item per period. */
export function leavePeriodItems(rows: unknown, members: Record<string, LeaveMember>, me: string): Item[] {
  if (!Array.isArray(rows)) return [];
  const out: Item[] = [];
  rows.forEach((row: { employee?: unknown; start?: unknown; end?: unknown; slot?: unknown }, i) => {
    const member = typeof row?.employee === "string" ? members[row.employee] : undefined;
    const start = leaveDay(row?.start);
    const end = leaveDay(row?.end) ?? start;
    if (!member || member.disabled || !start || !end) return;
    out.push({
      key: `leave:${member.id}:${i}`,
      start,
      end: addDays(end, 1),
      allDay: true,
      color: kLeaveColor,
      title: `${member.name}${member.id === me ? T.me : ""} · ${slotWord(row.slot)}`,
      answer: null,
      kind: "leave",
    });
  });
  return out;
}

/** Company day rows, grouped per day: me first, then by name. */
export function leaveDayItems(rows: unknown, members: Record<string, LeaveMember>, me: string): Item[] {
  if (!Array.isArray(rows)) return [];
  const byDay = new Map<string, { member: LeaveMember; slot: unknown }[]>();
  for (const row of rows as { employee?: unknown; day?: unknown; slot?: unknown }[]) {
    const member = typeof row?.employee === "string" ? members[row.employee] : undefined;
    const day = leaveDay(row?.day);
    if (!member || member.disabled || !day) continue;
    const key = dayKey(day);
    byDay.set(key, [...(byDay.get(key) ?? []), { member, slot: row.slot }]);
  }
  const out: Item[] = [];
  for (const [key, list] of byDay) {
    list.sort((a, b) => (a.member.id === me ? -1 : b.member.id === me ? 1 : collator.compare(a.member.name, b.member.name)));
    const first = list[0];
    if (!first) continue;
    const name = `${first.member.name}${first.member.id === me ? T.me : ""}`;
    const start = parseDay(key);
    out.push({
      key: `leave:${key}`,
      start,
      end: addDays(start, 1),
      allDay: true,
      color: kLeaveColor,
      title: list.length === 1 ? `${name} · ${slotWord(first.slot)}` : T.leaveMany(list.length, name),
      answer: null,
      kind: "leave",
    });
  }
  return out;
}

// ---- editor ------------------------------------------------------------------------------

export interface Draft {
  calendarId: string | null;
  title: string;
  allDay: boolean;
  start: Date;
  end: Date;
  recurrence: Recurrence | null;
}

/** The first problem of a draft, in the order the editor reports them, or null. */
export function validateDraft(d: Draft): string | null {
  if (!d.calendarId) return T.noCalendar;
  if (Number.isNaN(d.start.getTime()) || Number.isNaN(d.end.getTime())) return T.badDate;
  if (d.end.getTime() <= d.start.getTime()) return T.endBeforeStart;
  if (d.recurrence?.freq === "weekly" && d.recurrence.by_weekday.length === 0) return T.noWeekdays;
  if (d.recurrence?.until && parseDay(d.recurrence.until) < startOfDay(d.start)) return T.untilBeforeStart;
  if (!d.title.trim()) return T.noTitle;
  return null;
}

const clamp = (n: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, Math.round(Number.isFinite(n) ? n : lo)));

/** The rule as it is sent: interval 1–99, count 1–999. */
export function normaliseRecurrence(r: Recurrence): Recurrence {
  const out: Recurrence = { ...r, interval: clamp(r.interval, 1, 99), by_weekday: [...new Set(r.by_weekday)].sort((a, b) => a - b) };
  if (r.count !== null && r.count !== undefined) out.count = clamp(r.count, 1, 999);
  return out;
}

export const kTimedReminders = [0, 5, 10, 30, 60, 1440] as const;
export const kAllDayReminders = [0, 1440, 2880, 10_080] as const;
export const kMaxReminders = 5;

/** Adds a reminder unless it is there already or five are set. */
export function addReminder(list: number[], minutes: number): number[] {
  if (list.includes(minutes) || list.length >= kMaxReminders) return list;
  return [...list, minutes].sort((a, b) => a - b);
}

/** Moves the start keeping the duration; a weekly rule on only the old weekday follows it. */
export function moveStart(d: Draft, start: Date): Draft {
  const length = d.end.getTime() - d.start.getTime();
  let recurrence = d.recurrence;
  if (recurrence?.freq === "weekly" && recurrence.by_weekday.length === 1 && recurrence.by_weekday[0] === d.start.getDay()) {
    recurrence = { ...recurrence, by_weekday: [start.getDay()] };
  }
  return { ...d, start, end: new Date(start.getTime() + length), recurrence };
}

/** The writable calendar a new event goes into. */
export function defaultCalendar(calendars: Calendar[], last: string | null): Calendar | null {
  const writable = calendars.filter((c) => c.my_role !== "view");
  const visible = writable.filter((c) => !c.hidden);
  return (
    visible.find((c) => c.id === last) ??
    visible.find((c) => c.my_role === "owner") ??
    visible[0] ??
    writable[0] ??
    null
  );
}

const utcMidnight = (d: Date) => `${dayKey(d)}T00:00:00Z`;

/** The body of a create or update; `scope` "this" sends no rule. */
export function eventBody(
  d: Draft & { description?: string; location?: string; reminders: number[]; attendeeIds: string[] },
  scope: "this" | "following" | "all" | null,
): Record<string, unknown> {
  return {
    calendar_id: d.calendarId,
    title: d.title.trim(),
    description: d.description || null,
    location: d.location || null,
    all_day: d.allDay,
    starts_at: d.allDay ? utcMidnight(d.start) : d.start.toISOString(),
    ends_at: d.allDay ? utcMidnight(d.end) : d.end.toISOString(),
    // Minutes east of UTC; getTimezoneOffset counts west.
    tz_offset: -d.start.getTimezoneOffset(),
    recurrence: scope === "this" || !d.recurrence ? null : normaliseRecurrence(d.recurrence),
    reminders: [...d.reminders].sort((a, b) => a - b),
    attendee_ids: d.attendeeIds,
  };
}

/** The half hour under a pointer in a day column, at most 23:30. */
export function halfHourAt(day: Date, fraction: number): Date {
  const slot = Math.min(47, Math.max(0, Math.floor(fraction * 48)));
  return new Date(day.getFullYear(), day.getMonth(), day.getDate(), Math.floor(slot / 2), (slot % 2) * 30);
}
