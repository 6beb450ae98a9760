import { describe, expect, it } from "vitest";
import {
  addReminder, buildItems, clockText, cursorRange, dayKey, defaultCalendar, eventBody, halfHourAt, itemTimeLabel,
  leaveDayItems, moveCursor, moveStart, normaliseRecurrence, onDay, rangeTitle, recurrenceText, relativeDate,
  reminderText, requestRange, validateDraft, type Calendar, type CalendarEvent, type Draft, type Item,
} from "./calendar";

const local = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min);

describe("calendar ranges", () => {
  it.each([
    ["month", "2026-02-10", "2026-02-01", 42, "2026-01-31", "2026-03-16"],
    ["month", "2026-03-31", "2026-03-01", 42, "2026-02-28", "2026-04-13"],
    ["week", "2026-02-11", "2026-02-08", 7, "2026-02-07", "2026-02-16"],
    ["day", "2026-02-11", "2026-02-11", 1, "2026-02-10", "2026-02-13"],
    ["list", "2026-02-11", "2026-02-11", 60, "2026-02-10", "2026-04-13"],
  ] as const)("%s of %s", (mode, date, first, days, from, to) => {
    const r = cursorRange({ mode, date });
    expect([dayKey(r.start), r.days]).toEqual([first, days]);
    const q = requestRange({ mode, date });
    expect(dayKey(new Date(q.from))).toBe(from);
    expect(dayKey(new Date(q.to))).toBe(to);
  });

  it("moves by a month keeping the day inside the month", () => {
    expect(moveCursor({ mode: "month", date: "2026-01-31" }, 1).date).toBe("2026-02-28");
    expect(moveCursor({ mode: "week", date: "2026-02-01" }, -1).date).toBe("2026-01-25");
    expect(moveCursor({ mode: "list", date: "2026-02-01" }, 1).date).toBe("2026-04-02");
  });

  it("titles", () => {
    expect(rangeTitle({ mode: "month", date: "2026-02-01" })).toBe("2026년 2월");
    expect(rangeTitle({ mode: "week", date: "2026-02-26" })).toBe("2026년 2월 22일 – 28일");
    expect(rangeTitle({ mode: "week", date: "2026-03-01" })).toBe("2026년 3월 1일 – 7일");
    expect(rangeTitle({ mode: "week", date: "2026-12-31" })).toBe("2026년 12월 27일 – 2027년 1월 2일");
    expect(rangeTitle({ mode: "list", date: "2026-02-01" })).toBe("2026년 2월 1일부터 60일");
  });
});

describe("texts", () => {
  it.each([
    [local(2026, 2, 1, 9), "오전 9시"],
    [local(2026, 2, 1, 0, 5), "오전 12:05"],
    [local(2026, 2, 1, 12), "오후 12시"],
    [local(2026, 2, 1, 14, 30), "오후 2:30"],
  ])("clock %s", (d, text) => expect(clockText(d)).toBe(text));

  const now = local(2026, 2, 10, 15);
  it.each([
    [local(2026, 2, 10), "오늘"],
    [local(2026, 2, 11), "내일"],
    [local(2026, 2, 9), "어제"],
    [local(2026, 2, 16), "6일 후"],
    [local(2026, 2, 4), "6일 지남"],
  ])("relative %s", (d, text) => expect(relativeDate(d, now)).toBe(text));
  it("relative falls back to the date, with the year only when it differs", () => {
    expect(relativeDate(local(2026, 2, 17), now)).toMatch(/^2월 17일/);
    expect(relativeDate(local(2027, 2, 17), now)).toMatch(/^2027년/);
  });

  const start = local(2026, 2, 9);
  it.each([
    [{ freq: "daily", interval: 1, by_weekday: [] }, "매일"],
    [{ freq: "daily", interval: 3, by_weekday: [] }, "3일마다"],
    [{ freq: "weekly", interval: 1, by_weekday: [3, 1] }, "매주 월·수요일"],
    [{ freq: "weekly", interval: 2, by_weekday: [5], count: 4 }, "2주마다 금요일, 4회"],
    [{ freq: "monthly", interval: 1, by_weekday: [] }, "매월 9일"],
    [{ freq: "yearly", interval: 2, by_weekday: [] }, "2년마다 2월 9일"],
  ] as const)("recurrence %j", (r, text) => expect(recurrenceText({ ...r, by_weekday: [...r.by_weekday] }, start)).toBe(text));
  it("recurrence until", () =>
    expect(recurrenceText({ freq: "daily", interval: 1, by_weekday: [], until: "2026-03-01" }, start)).toMatch(/^매일, 3월 1일.*까지$/));

  it.each([
    [0, false, "정시"], [10, false, "10분 전"], [60, false, "1시간 전"], [1440, false, "1일 전"], [10_080, false, "1주 전"],
    [0, true, "당일 오전 9시"], [1440, true, "전날 오전 9시"], [2880, true, "2일 전 오전 9시"], [10_080, true, "1주 전 오전 9시"],
  ])("reminder %d all-day %s", (m, allDay, text) => expect(reminderText(m, allDay)).toBe(text));
});

const cal = (over: Partial<Calendar>): Calendar => ({
  id: "c1", name: "내 캘린더", color: "#2563eb", hidden: false, my_role: "owner", owner_id: "me", shares: [], ...over,
});
const ev = (over: Partial<CalendarEvent>): CalendarEvent => ({
  id: "e1", calendar_id: "c1", title: "회의", all_day: false, starts_at: "", ends_at: "", tz_offset: 540,
  reminders: [], attendees: [], organizer_id: "me", can_edit: true, updated_at: "", ...over,
});

describe("items", () => {
  const base = {
    calendars: { c1: cal({}), c2: cal({ id: "c2", hidden: true }) },
    tasks: [], leave: [], showTasks: true, invitedHidden: false, me: "me",
  };

  it("orders all-day first, then start, longer first, then title; skips hidden and unknown", () => {
    const events = {
      a: ev({ id: "a", title: "나" }), b: ev({ id: "b", title: "가" }), c: ev({ id: "c", all_day: true, title: "" }),
      d: ev({ id: "d", calendar_id: "c2" }), x: ev({ id: "x", calendar_id: "zz", title: "초대" }),
    };
    const occ = (id: string, s: string, e: string) => ({ event_id: id, starts_at: s, ends_at: e });
    const items = buildItems({
      ...base, events,
      occurrences: [
        occ("a", "2026-02-10T01:00:00Z", "2026-02-10T02:00:00Z"),
        occ("b", "2026-02-10T01:00:00Z", "2026-02-10T02:00:00Z"),
        occ("x", "2026-02-10T01:00:00Z", "2026-02-10T03:00:00Z"),
        occ("c", "2026-02-10T00:00:00Z", "2026-02-10T00:00:00Z"),
        occ("d", "2026-02-10T00:00:00Z", "2026-02-10T01:00:00Z"),
        occ("gone", "2026-02-10T00:00:00Z", "2026-02-10T01:00:00Z"),
      ],
      tasks: [{ id: "t", title: "보고서", status: "next", due_date: "2026-02-10" }, { id: "u", status: "done", due_date: "2026-02-10" }],
    });
    expect(items.map((i) => i.title)).toEqual(["(제목 없음)", "보고서", "초대", "가", "나"]);
    expect(items[2]?.color).toBe("#64748b");
    // An all-day item whose end is not after its start lasts one day.
    expect(items[0] && dayKey(items[0].end)).toBe("2026-02-11");
    expect(buildItems({ ...base, events, occurrences: [occ("x", "2026-02-10T01:00:00Z", "2026-02-10T03:00:00Z")], invitedHidden: true })).toEqual([]);
  });

  it("belongs to a day and labels its time", () => {
    const item = (s: Date, e: Date, allDay = false): Item => ({ key: "k", start: s, end: e, allDay, color: "", title: "", answer: null, kind: "event" });
    const day = local(2026, 2, 10);
    expect(onDay(item(local(2026, 2, 10, 23), local(2026, 2, 11, 1)), day)).toBe(true);
    expect(onDay(item(local(2026, 2, 11), local(2026, 2, 11)), local(2026, 2, 11))).toBe(true);
    expect(onDay(item(local(2026, 2, 9, 22), local(2026, 2, 10)), day)).toBe(false);
    expect(itemTimeLabel(item(local(2026, 2, 10, 9), local(2026, 2, 10, 10, 30)), day)).toBe("오전 9시 – 오전 10:30");
    expect(itemTimeLabel(item(local(2026, 2, 10, 23), local(2026, 2, 11, 1)), day)).toBe("오후 11시부터");
    expect(itemTimeLabel(item(local(2026, 2, 9, 23), local(2026, 2, 10, 1)), day)).toBe("오전 1시까지");
    expect(itemTimeLabel(item(local(2026, 2, 9, 23), local(2026, 2, 11, 1)), day)).toBe("종일");
  });

  it("groups company leave per day, me first, skipping disabled members", () => {
    const members = { me: { id: "me", name: "하나" }, b: { id: "b", name: "가람" }, z: { id: "z", name: "퇴사", disabled: true } };
    const items = leaveDayItems(
      [{ employee: "b", day: "2026-02-10", slot: "am" }, { employee: "me", day: "2026-02-10", slot: "full" },
        { employee: "z", day: "2026-02-11", slot: "full" }, { employee: "b", day: "2026-02-12", slot: "pm" }, { bad: 1 }],
      members, "me");
    expect(items.map((i) => i.title)).toEqual(["휴가 2명 · 하나 (나) 외", "가람 · 오후 반차"]);
    expect(leaveDayItems("nonsense", members, "me")).toEqual([]);
  });
});

describe("editor", () => {
  const draft = (over: Partial<Draft>): Draft => ({
    calendarId: "c1", title: "회의", allDay: false, start: local(2026, 2, 10, 9), end: local(2026, 2, 10, 10), recurrence: null, ...over,
  });
  it.each([
    [{ calendarId: null, title: "" }, "일정을 넣을 캘린더를 골라 주세요"],
    [{ start: new Date(Number.NaN), title: "" }, "날짜와 시간을 확인해 주세요"],
    [{ end: local(2026, 2, 10, 9), title: "" }, "끝나는 시간이 시작보다 뒤여야 합니다"],
    [{ recurrence: { freq: "weekly", interval: 1, by_weekday: [] }, title: "" }, "반복할 요일을 하나 이상 골라 주세요"],
    [{ recurrence: { freq: "daily", interval: 1, by_weekday: [], until: "2026-02-09" }, title: "" }, "반복 종료일이 시작일보다 앞입니다"],
    [{ title: "  " }, "제목을 입력해 주세요"],
    [{}, null],
  ] as [Partial<Draft>, string | null][])("validates %j", (over, text) => expect(validateDraft(draft(over))).toBe(text));

  it("clamps interval and count, sorts reminders and drops the rule for one occurrence", () => {
    expect(normaliseRecurrence({ freq: "weekly", interval: 0, by_weekday: [2], count: 5000 })).toMatchObject({ interval: 1, count: 999 });
    const d = { ...draft({ recurrence: { freq: "daily", interval: 1, by_weekday: [] } }), reminders: [30, 10], attendeeIds: [] };
    expect(eventBody(d, "all")).toMatchObject({ reminders: [10, 30], tz_offset: 540, recurrence: { freq: "daily" } });
    expect(eventBody(d, "this").recurrence).toBeNull();
    expect(eventBody({ ...d, allDay: true, end: local(2026, 2, 11) }, null)).toMatchObject({
      starts_at: "2026-02-10T00:00:00Z", ends_at: "2026-02-11T00:00:00Z",
    });
  });

  it("caps reminders at five", () => {
    let list: number[] = [];
    for (const m of [0, 5, 10, 30, 60, 1440]) list = addReminder(list, m);
    expect(list).toEqual([0, 5, 10, 30, 60]);
  });

  it("moves the start keeping the length and the single weekday", () => {
    const d = draft({ recurrence: { freq: "weekly", interval: 1, by_weekday: [2] } });
    const moved = moveStart(d, local(2026, 2, 12, 14));
    expect(moved.end).toEqual(local(2026, 2, 12, 15));
    expect(moved.recurrence?.by_weekday).toEqual([4]);
  });

  it("picks the default calendar", () => {
    const list = [cal({ id: "v", my_role: "view" }), cal({ id: "s", my_role: "edit" }), cal({ id: "o", my_role: "owner" }), cal({ id: "h", hidden: true })];
    expect(defaultCalendar(list, "s")?.id).toBe("s");
    expect(defaultCalendar(list, "v")?.id).toBe("o");
    expect(defaultCalendar([cal({ id: "h", hidden: true })], null)?.id).toBe("h");
    expect(defaultCalendar([cal({ my_role: "view" })], null)).toBeNull();
  });

  it("new events start on the half hour, at most 23:30", () => {
    expect(halfHourAt(local(2026, 2, 10), 0.51).getHours()).toBe(12);
    expect(clockText(halfHourAt(local(2026, 2, 10), 1))).toBe("오후 11:30");
  });
});
