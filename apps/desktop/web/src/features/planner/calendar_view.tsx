// The calendar screen: tool bar, the four views, the side list of calendars, the event
// editor with its scope question, and the detail of one occurrence.
import { useEffect, useMemo, useState, type DragEvent } from "react";
import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";
import { errorText, hasPermission, hiddenDmStore, select, StorageKeys, useSession, type Channel } from "../../state";
import { conversationName, DateField, Modal, showToast, TypedField } from "../../ui";
import {
  addDays, buildItems, clockText, kColors, cursorRange, dateText, dayKey, defaultCalendar, eventBody, halfHourAt, itemSecondLine,
  itemTimeLabel, kAllDayReminders, kMaxReminders, kTimedReminders, monthLanes, moveCursor, onDay, parseDay, rangeTitle,
  recurrenceText, reminderText, validateDraft, type Calendar, type CalendarEvent, type Draft, type Item, type Mode,
  type Recurrence, addReminder, moveStart,
} from "./calendar";
import { answerEvent, deleteCalendar, deleteEvent, loadCalendars, loadGtd, saveCalendar, loadRange, moveOccurrence, saveEvent, setCalendarHidden, shareEvent, setCursor, type Scope, lastCalendar, loadLeave, scheduleLeave } from "./actions";
import { plannerStore, readToggle, todayKey, writeToggle } from "./store";
import { T } from "./texts";
import "./planner.css";

const kRowHeight = 112;

function useItems(): Item[] {
  const s = useStore(plannerStore);
  const me = useSession((x) => x.me?.user.id ?? "");
  return useMemo(
    () =>
      buildItems({
        calendars: s.calendars ?? {},
        events: s.events,
        occurrences: s.occurrences,
        tasks: Object.values(s.tasks),
        leave: s.leave,
        showTasks: readToggle(StorageKeys.calShowTasks, true),
        invitedHidden: readToggle(StorageKeys.calInvitedHidden, false),
        me,
      }),
    [s.calendars, s.events, s.occurrences, s.tasks, s.leave, me],
  );
}

type Editing = { event: CalendarEvent | null; occurrenceStart: string | null; start: Date; allDay?: boolean; prefill?: EventPrefill };

/** What a new event starts with when another screen opens the editor (an AI suggestion). */
export interface EventPrefill {
  title: string;
  start: Date;
  end: Date | null;
  allDay: boolean;
  location?: string | null;
  attendeeIds?: string[];
}

/** The editor of a new event opened from outside the calendar; `onSaved` runs after the save. */
export function PrefilledEventEditor({ prefill, onSaved, onClose }: { prefill: EventPrefill; onSaved: () => void; onClose: () => void }) {
  const loaded = useStore(plannerStore, (s) => s.calendars !== null);
  useEffect(() => {
    if (!loaded) loadCalendars().catch(() => undefined);
  }, [loaded]);
  if (!loaded) return null;
  return <EventEditor editing={{ event: null, occurrenceStart: null, start: prefill.start, allDay: prefill.allDay, prefill }} onClose={onClose} onSaved={onSaved} />;
}

/** A new event with the people of `modal.attendeeIds` invited (from a person's profile). */
export function PlanWithDialog({ modal, onClose }: { modal: Record<string, unknown>; onClose: () => void }) {
  const [prefill] = useState<EventPrefill>(() => {
    const start = nextHalfHour();
    const ids = Array.isArray(modal.attendeeIds) ? modal.attendeeIds.filter((u): u is string => typeof u === "string") : [];
    return { title: "", start, end: null, allDay: false, attendeeIds: ids };
  });
  return <PrefilledEventEditor prefill={prefill} onSaved={onClose} onClose={onClose} />;
}

export default function CalendarView() {
  const cursor = useStore(plannerStore, (s) => s.cursor);
  const rangeError = useStore(plannerStore, (s) => s.rangeError);
  const leaveError = useStore(plannerStore, (s) => s.leaveError);
  const leaveRevision = useSession((s) => s.leaveCalendarRevision);
  const items = useItems();
  const [editing, setEditing] = useState<Editing | null>(null);
  const [detail, setDetail] = useState<Item | null>(null);
  const [, redraw] = useState(0);

  useEffect(() => {
    loadCalendars().catch(() => undefined);
    void loadRange();
    // Deadlines of tasks show as all-day items.
    if (!plannerStore.getState().gtdLoaded && readToggle(StorageKeys.calShowTasks, true)) loadGtd().catch(() => undefined);
  }, []);
  useEffect(() => {
    if (leaveRevision) void loadLeave();
  }, [leaveRevision]);
  const approvalsOn = useSession((s) => s.approvalsEnabled);
  // The organisation's approval status may arrive after the range did.
  useEffect(() => {
    if (approvalsOn) scheduleLeave();
  }, [approvalsOn]);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const t = e.target as HTMLElement | null;
      if (t && (t.closest("input, textarea, select, [contenteditable='true']") || t.closest("[role='dialog']"))) return;
      if (e.key === "ArrowLeft") setCursor(moveCursor(plannerStore.getState().cursor, -1));
      else if (e.key === "ArrowRight") setCursor(moveCursor(plannerStore.getState().cursor, 1));
      else if (e.key === "t" || e.key === "T") setCursor({ ...plannerStore.getState().cursor, date: todayKey() });
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  const open = (item: Item) => item.kind === "event" && setDetail(item);
  const create = (start: Date, allDay = false) => setEditing({ event: null, occurrenceStart: null, start, allDay });

  return (
    <div className="planner-calendar">
      <CalendarSide onToggle={() => redraw((n) => n + 1)} />
      <section className="cal-main">
        <header className="cal-toolbar">
          <button type="button" onClick={() => setCursor(moveCursor(cursor, -1))}>{T.prev}</button>
          <button type="button" onClick={() => setCursor({ ...cursor, date: todayKey() })}>{T.todayButton}</button>
          <button type="button" onClick={() => setCursor(moveCursor(cursor, 1))}>{T.next}</button>
          <h2 className="cal-title">{rangeTitle(cursor)}</h2>
          <div className="cal-modes" role="tablist">
            {(["month", "week", "day", "list"] as Mode[]).map((m) => (
              <button key={m} type="button" role="tab" aria-selected={cursor.mode === m} onClick={() => setCursor({ ...cursor, mode: m })}>
                {T.views[m]}
              </button>
            ))}
          </div>
          <button type="button" className="primary" onClick={() => create(nextHalfHour())}>+ 일정</button>
        </header>
        {rangeError && <p className="cal-error" role="alert">{rangeError}</p>}
        {leaveError && <p className="cal-error" role="alert">{leaveError}</p>}
        {cursor.mode === "month" && <MonthGrid items={items} onOpen={open} onCreate={(d) => create(new Date(d.getFullYear(), d.getMonth(), d.getDate(), 9), false)} />}
        {(cursor.mode === "week" || cursor.mode === "day") && <TimeGrid items={items} onOpen={open} onCreate={create} />}
        {cursor.mode === "list" && <ListView items={items} onOpen={open} />}
      </section>
      {detail && (
        <EventDetail
          item={detail}
          onClose={() => setDetail(null)}
          onEdit={(event) => {
            setDetail(null);
            setEditing({ event, occurrenceStart: detail.key.slice(event.id.length + 1), start: detail.start });
          }}
        />
      )}
      {editing && <EventEditor editing={editing} onClose={() => setEditing(null)} />}
      <DragHint />
    </div>
  );
}

function nextHalfHour(): Date {
  const now = new Date();
  return halfHourAt(now, (now.getHours() * 60 + now.getMinutes() + 30) / 1440);
}

// ---- side list ----------------------------------------------------------------------------

function CalendarSide({ onToggle }: { onToggle: () => void }) {
  const calendars = useStore(plannerStore, (s) => s.calendars);
  const me = useSession((s) => s.me?.user.id ?? "");
  const members = useSession((s) => s.members);
  const list = Object.values(calendars ?? {});
  const mine = list.filter((c) => c.owner_id === me || c.my_role === "owner");
  const shared = list.filter((c) => !mine.includes(c));
  const toggle = (key: string, fallback: boolean) => {
    writeToggle(key, !readToggle(key, fallback));
    onToggle();
    if (key === StorageKeys.calShowLeave || key === StorageKeys.calCompanyLeave) void loadLeave();
  };
  const [editing, setEditing] = useState<Calendar | "new" | null>(null);
  const row = (c: Calendar, label: string) => (
    <div key={c.id} className="cal-row">
      <input type="checkbox" aria-label={label} checked={!c.hidden} onChange={() => void setCalendarHidden(c, !c.hidden).catch(() => undefined)} />
      <span className="cal-swatch" style={{ background: c.color }} />
      <span className="cal-row-name">{label}</span>
      <button type="button" className="link" aria-label="캘린더 설정" onClick={() => setEditing(c)}>⋯</button>
    </div>
  );
  return (
    <aside className="cal-side">
      {editing && <CalendarDialog calendar={editing === "new" ? null : editing} onClose={() => setEditing(null)} />}
      <h3>내 캘린더 <button type="button" className="link" aria-label="새 캘린더" onClick={() => setEditing("new")}>+</button></h3>
      {mine.map((c) => row(c, c.name))}
      {shared.length > 0 && <h3>공유받은 캘린더</h3>}
      {shared.map((c) => row(c, `${members[c.owner_id]?.user.display_name ?? c.name}님의 캘린더`))}
      <h3>기타</h3>
      <label className="cal-row" title="내가 볼 수 없는 캘린더의 일정 중 초대받은 것">
        <input type="checkbox" checked={!readToggle(StorageKeys.calInvitedHidden, false)} onChange={() => toggle(StorageKeys.calInvitedHidden, false)} />
        초대받은 일정
      </label>
      <label className="cal-row" title="마감일이 있는 할 일을 종일 일정처럼 표시">
        <input type="checkbox" checked={readToggle(StorageKeys.calShowTasks, true)} onChange={() => toggle(StorageKeys.calShowTasks, true)} />
        할 일 마감
      </label>
      <label className="cal-row">
        <input type="checkbox" checked={readToggle(StorageKeys.calShowLeave, true)} onChange={() => toggle(StorageKeys.calShowLeave, true)} />
        휴가
      </label>
      <div className="cal-leave-scope">
        <button type="button" aria-pressed={!readToggle(StorageKeys.calCompanyLeave, false)} onClick={() => readToggle(StorageKeys.calCompanyLeave, false) && toggle(StorageKeys.calCompanyLeave, false)}>우리 부서</button>
        <button type="button" aria-pressed={readToggle(StorageKeys.calCompanyLeave, false)} onClick={() => !readToggle(StorageKeys.calCompanyLeave, false) && toggle(StorageKeys.calCompanyLeave, false)}>전사</button>
      </div>
    </aside>
  );
}

function CalendarDialog({ calendar, onClose }: { calendar: Calendar | null; onClose: () => void }) {
  const me = useSession((s) => s.me?.user.id ?? "");
  const members = useSession((s) => s.members);
  const units = useSession((s) => s.orgUnits);
  const [name, setName] = useState(calendar?.name ?? "");
  const [color, setColor] = useState<string>(calendar?.color ?? kColors[6]);
  const [description, setDescription] = useState(calendar?.description ?? "");
  const [hidden, setHidden] = useState(calendar?.hidden ?? false);
  const [shares, setShares] = useState<Calendar["shares"]>(calendar?.shares ?? []);
  const [error, setError] = useState<string | null>(null);
  const owner = !calendar || calendar.my_role === "owner";
  const save = async () => {
    if (!name.trim()) return setError("이름을 입력해 주세요");
    try {
      await saveCalendar(calendar, { name: name.trim(), color, description: description.trim(), hidden, shares });
      onClose();
    } catch (e) {
      setError(T.saveFailed(errorText(e)));
    }
  };
  const remove = async () => {
    if (!calendar || !window.confirm("일정까지 모두 지워집니다. 삭제할까요?")) return;
    try {
      await deleteCalendar(calendar.id);
      onClose();
    } catch (e) {
      setError(T.deleteFailed(errorText(e)));
    }
  };
  const unitName = (id: string) => (units as { id: string; name: string }[]).find((u) => u.id === id)?.name ?? id;
  return (
    <Modal title={calendar ? "캘린더 설정" : "새 캘린더"} onClose={onClose} className="cal-editor">
      <label>이름<input value={name} onChange={(e) => setName(e.target.value)} /></label>
      <div className="cal-colors">
        {kColors.map((c) => <button key={c} type="button" aria-label={c} aria-pressed={color === c} className="cal-swatch big" style={{ background: c }} onClick={() => setColor(c)} />)}
      </div>
      <label>설명<textarea value={description} onChange={(e) => setDescription(e.target.value)} /></label>
      {calendar && <label><input type="checkbox" checked={hidden} onChange={(e) => setHidden(e.target.checked)} /> 내 화면에서 숨기기</label>}
      {calendar && (
        <fieldset disabled={!owner}>
          <legend>공유</legend>
          {!owner && <p> 공유 설정은 소유자만 바꿀 수 있습니다.</p>}
          {shares.map((sh, i) => (
            <div key={`${sh.kind}${sh.target_id}`} className="cal-share">
              {sh.kind === "user" ? (members[sh.target_id]?.user.display_name ?? sh.target_id) : unitName(sh.target_id)}
              <select value={sh.role} onChange={(e) => setShares(shares.map((x, j) => (j === i ? { ...x, role: e.target.value as "view" | "edit" } : x)))}>
                <option value="view">보기</option>
                <option value="edit">편집</option>
              </select>
              <button type="button" onClick={() => setShares(shares.filter((_, j) => j !== i))}>×</button>
            </div>
          ))}
          <select
            aria-label="공유할 사람 또는 부서"
            value=""
            onChange={(e) => {
              const [kind, id] = e.target.value.split(":") as ["user" | "unit", string];
              if (id && !shares.some((x) => x.kind === kind && x.target_id === id)) setShares([...shares, { kind, target_id: id, role: "view" }]);
            }}
          >
            <option value="">+ 사람·부서 추가</option>
            {Object.values(members).filter((m) => m.user.id !== me && !m.user.is_bot).map((m) => <option key={m.user.id} value={`user:${m.user.id}`}>{m.user.display_name}</option>)}
            {(units as { id: string; name: string }[]).map((u) => <option key={u.id} value={`unit:${u.id}`}>{u.name}</option>)}
          </select>
        </fieldset>
      )}
      {error && <p className="cal-error" role="alert">{error}</p>}
      <footer className="cal-editor-actions">
        {calendar && owner && <button type="button" onClick={() => void remove()}>삭제</button>}
        <button type="button" onClick={onClose}>{T.cancel}</button>
        <button type="button" className="primary" onClick={() => void save()}>{T.save}</button>
      </footer>
    </Modal>
  );
}

// ---- views --------------------------------------------------------------------------------

// What a drag is over: the hint follows it, and a drop outside every cell cancels the move.
const dragStore = createStore<{ key: string | null; target: string | null }>(() => ({ key: null, target: null }));
const dragOver = (target: string) => (e: DragEvent) => {
  e.preventDefault();
  if (dragStore.getState().target !== target) dragStore.setState({ target });
};
const dragLeave = (e: DragEvent) => {
  if (!e.currentTarget.contains(e.relatedTarget as Node | null)) dragStore.setState({ target: null });
};

function DragHint() {
  const { key, target } = useStore(dragStore);
  if (!key) return null;
  return <div className={`cal-drag-hint ${target ? "" : "cancel"}`} role="status">{target ? `${target}(으)로 이동` : T.dropCancels}</div>;
}

function ItemChip({ item, onOpen }: { item: Item; onOpen: (i: Item) => void }) {
  const draggable = item.kind === "event";
  return (
    <button
      type="button"
      className={`cal-item ${item.allDay ? "all-day" : ""} ${item.answer === "no" ? "declined" : ""}`}
      style={{ borderLeftColor: item.color, background: item.allDay ? item.color : undefined }}
      draggable={draggable}
      onDragStart={(e) => {
        e.dataTransfer.setData("text/x-qz-item", item.key);
        dragStore.setState({ key: item.key, target: null });
      }}
      onDragEnd={() => dragStore.setState({ key: null, target: null })}
      onClick={() => onOpen(item)}
      title={item.title}
    >
      {!item.allDay && <span className="cal-item-time">{clockText(item.start)}</span>}
      <span className="cal-item-title">{item.title}</span>
    </button>
  );
}

function dropTo(items: Item[], key: string, day: Date, keepTime: boolean, at?: Date) {
  // The dragged chip may be drawn anew before its dragend arrives.
  dragStore.setState({ key: null, target: null });
  const item = items.find((i) => i.key === key);
  if (!item?.eventId) return;
  const ev = plannerStore.getState().events[item.eventId];
  if (!ev) return;
  const length = item.end.getTime() - item.start.getTime();
  const start = at ?? (keepTime ? new Date(day.getFullYear(), day.getMonth(), day.getDate(), item.start.getHours(), item.start.getMinutes()) : day);
  if (start.getTime() === item.start.getTime()) return;
  void moveOccurrence(item.eventId, { updated_at: ev.updated_at }, item.key.slice(item.eventId.length + 1), start, new Date(start.getTime() + length));
}

function MonthGrid({ items, onOpen, onCreate }: { items: Item[]; onOpen: (i: Item) => void; onCreate: (d: Date) => void }) {
  const cursor = useStore(plannerStore, (s) => s.cursor);
  const { start } = cursorRange(cursor);
  const month = parseDay(cursor.date).getMonth();
  const today = todayKey();
  const lanes = monthLanes(kRowHeight);
  const days = Array.from({ length: 42 }, (_, i) => addDays(start, i));
  return (
    <div className="cal-month" data-range={`${dayKey(days[0] ?? start)}..${dayKey(days[41] ?? start)}`}>
      {T.weekdays.map((w) => <div key={w} className="cal-weekday">{w}</div>)}
      {days.map((day) => {
        const list = items.filter((i) => onDay(i, day));
        const shown = list.slice(0, lanes);
        return (
          <div
            key={dayKey(day)}
            className={`cal-day ${day.getMonth() !== month ? "other" : ""} ${dayKey(day) === today ? "today" : ""}`}
            style={{ height: kRowHeight }}
            data-day={dayKey(day)}
            onDragOver={dragOver(dateText(day, new Date()))}
            onDragLeave={dragLeave}
            onDrop={(e) => dropTo(items, e.dataTransfer.getData("text/x-qz-item"), day, true)}
            onDoubleClick={(e) => e.target === e.currentTarget && onCreate(day)}
          >
            <button type="button" className="cal-daynum" onClick={() => setCursor({ mode: "day", date: dayKey(day) })}>
              {day.getDate() === 1 ? `${day.getMonth() + 1}월 1일` : day.getDate()}
            </button>
            {shown.map((i) => <ItemChip key={i.key} item={i} onOpen={onOpen} />)}
            {list.length > shown.length && (
              <button type="button" className="cal-more" onClick={() => setCursor({ mode: "day", date: dayKey(day) })}>
                {T.more(list.length - shown.length)}
              </button>
            )}
          </div>
        );
      })}
    </div>
  );
}

function TimeGrid({ items, onOpen, onCreate }: { items: Item[]; onOpen: (i: Item) => void; onCreate: (d: Date, allDay?: boolean) => void }) {
  const cursor = useStore(plannerStore, (s) => s.cursor);
  const { start, days } = cursorRange(cursor);
  const cols = Array.from({ length: days }, (_, i) => addDays(start, i));
  const hourPx = 40;
  return (
    <div className="cal-time" style={{ gridTemplateColumns: `48px repeat(${days}, 1fr)` }}>
      <div />
      {cols.map((d) => <div key={dayKey(d)} className="cal-colhead">{dateText(d, new Date())}</div>)}
      <div className="cal-allday-label">{T.allDay}</div>
      {cols.map((d) => (
        <div key={`a${dayKey(d)}`} className="cal-allday">
          {items.filter((i) => (i.allDay || i.kind !== "event") && onDay(i, d)).map((i) => <ItemChip key={i.key} item={i} onOpen={onOpen} />)}
        </div>
      ))}
      <div className="cal-hours">{Array.from({ length: 24 }, (_, h) => <div key={h} style={{ height: hourPx }}>{h}</div>)}</div>
      {cols.map((d) => (
        <div
          key={`t${dayKey(d)}`}
          className="cal-column"
          style={{ height: hourPx * 24 }}
          onDragOver={(e) => {
            const r = e.currentTarget.getBoundingClientRect();
            dragOver(`${dateText(d, new Date())} ${clockText(halfHourAt(d, (e.clientY - r.top) / r.height))}`)(e);
          }}
          onDragLeave={dragLeave}
          onDrop={(e) => {
            const r = e.currentTarget.getBoundingClientRect();
            dropTo(items, e.dataTransfer.getData("text/x-qz-item"), d, false, halfHourAt(d, (e.clientY - r.top) / r.height));
          }}
          onClick={(e) => {
            if (e.target !== e.currentTarget) return;
            const r = e.currentTarget.getBoundingClientRect();
            onCreate(halfHourAt(d, (e.clientY - r.top) / r.height));
          }}
        >
          {items.filter((i) => !i.allDay && i.kind === "event" && onDay(i, d)).map((i) => {
            const dayStart = new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
            const top = Math.max(0, (i.start.getTime() - dayStart) / 60_000);
            const bottom = Math.min(1440, (i.end.getTime() - dayStart) / 60_000);
            return (
              <div key={i.key} className="cal-timed" style={{ top: (top / 60) * hourPx, height: Math.max(18, ((bottom - top) / 60) * hourPx) }}>
                <ItemChip item={i} onOpen={onOpen} />
                <span className="cal-timed-label">{itemTimeLabel(i, d)}</span>
              </div>
            );
          })}
        </div>
      ))}
    </div>
  );
}

function ListView({ items, onOpen }: { items: Item[]; onOpen: (i: Item) => void }) {
  const cursor = useStore(plannerStore, (s) => s.cursor);
  const { start, days } = cursorRange(cursor);
  const today = todayKey();
  const groups = Array.from({ length: days }, (_, i) => addDays(start, i))
    .map((d) => [d, items.filter((i) => onDay(i, d))] as const)
    .filter(([, list]) => list.length > 0);
  if (groups.length === 0) {
    return (
      <div className="cal-empty">
        <p>{T.listEmpty}</p>
        <p>{T.listEmptyHint}</p>
      </div>
    );
  }
  return (
    <div className="cal-list">
      {groups.map(([d, list]) => (
        <section key={dayKey(d)}>
          <h4>{`${d.getMonth() + 1}월 ${d.getDate()}일 · ${T.weekdays[d.getDay()] ?? ""}요일${dayKey(d) === today ? " 오늘" : ""}`}</h4>
          {list.map((i) => (
            <button key={i.key} type="button" className="cal-list-item" onClick={() => onOpen(i)}>
              <span className="cal-swatch" style={{ background: i.color }} />
              <span className="cal-list-time">{itemTimeLabel(i, d)}</span>
              <span className="cal-list-title">{i.title}</span>
              <span className="cal-list-sub">{itemSecondLine(i)}</span>
            </button>
          ))}
        </section>
      ))}
    </div>
  );
}

// ---- detail -------------------------------------------------------------------------------

function ScopeDialog({ verb, onPick, onClose }: { verb: "수정" | "삭제"; onPick: (s: Scope) => void; onClose: () => void }) {
  return (
    <Modal title={T.scopeQuestion(verb)} onClose={onClose} className="cal-scope">
      <p>{T.scopeQuestion(verb)}</p>
      <div className="cal-scope-buttons">
        <button type="button" onClick={() => onPick("this")}>{T.scopeThis}</button>
        <button type="button" onClick={() => onPick("following")}>{T.scopeFollowing}</button>
        <button type="button" onClick={() => onPick("all")}>{T.scopeAll}</button>
      </div>
    </Modal>
  );
}

function EventDetail({ item, onClose, onEdit }: { item: Item; onClose: () => void; onEdit: (e: CalendarEvent) => void }) {
  const ev = useStore(plannerStore, (s) => (item.eventId ? s.events[item.eventId] : undefined));
  const me = useSession((s) => s.me?.user.id ?? "");
  const members = useSession((s) => s.members);
  const [error, setError] = useState<string | null>(null);
  const [asking, setAsking] = useState(false);
  const [sharing, setSharing] = useState(false);
  if (!ev) return null;
  const occurrenceStart = item.key.slice(ev.id.length + 1);
  const mine = ev.attendees.find((a) => a.user_id === me)?.response;
  const count = (r: string) => ev.attendees.filter((a) => a.response === r).length;
  const remove = async (scope: Scope | null) => {
    try {
      await deleteEvent(ev.id, scope, ev.recurrence ? occurrenceStart : null);
      onClose();
    } catch (e) {
      setError(T.deleteFailed(errorText(e)));
    }
  };
  return (
    <Modal title={ev.title || T.untitled} onClose={onClose} className="cal-detail">
      <h3 className={mine === "no" ? "declined" : ""}>{ev.title || T.untitled}</h3>
      <p>{ev.all_day ? `${dateText(item.start, new Date())} ${T.allDay}` : `${dateText(item.start, new Date())} ${clockText(item.start)} – ${clockText(item.end)}`}</p>
      {ev.recurrence && <p>{recurrenceText(ev.recurrence, item.start)}</p>}
      {ev.series_id && <p>반복 일정 중 이 날짜만 바뀐 일정입니다</p>}
      {ev.location && <p>{ev.location}</p>}
      {ev.description && <p className="cal-description">{ev.description}</p>}
      {ev.reminders.length > 0 && <p>DM으로 알림 {ev.reminders.map((m) => reminderText(m, ev.all_day)).join(", ")}</p>}
      <p>
        {members[ev.organizer_id]?.user.display_name ?? ""}
        {ev.attendees.length > 0 && ` 참석자 ${ev.attendees.length} · 참석 ${count("yes")} · 미정 ${count("maybe")} · 불참 ${count("no")} · 응답 대기 ${count("pending")}`}
      </p>
      {mine && (
        <div className="cal-rsvp">
          참석하시나요?
          {(["yes", "maybe", "no"] as const).map((r) => (
            <button key={r} type="button" aria-pressed={mine === r} onClick={() => answerEvent(ev.id, r).catch((e: unknown) => setError(T.rsvpFailed(errorText(e))))}>
              {T.answers[r]}
            </button>
          ))}
        </div>
      )}
      {error && <p role="alert">{error}</p>}
      <button type="button" onClick={() => setSharing(true)}>공유</button>
      {sharing && <ShareDialog eventId={ev.id} occurrenceStart={ev.recurrence ? occurrenceStart : null} onClose={() => setSharing(false)} />}
      {ev.can_edit && (
        <footer className="cal-detail-actions">
          <button type="button" onClick={() => onEdit(ev)}>수정</button>
          <button type="button" onClick={() => (ev.recurrence ? setAsking(true) : void remove(null))}>삭제</button>
        </footer>
      )}
      {asking && <ScopeDialog verb="삭제" onClose={() => setAsking(false)} onPick={(s) => { setAsking(false); void remove(s); }} />}
    </Modal>
  );
}

const kShareMax = 50;
const collator = new Intl.Collator("ko-KR");

function ShareDialog({ eventId, occurrenceStart, onClose }: { eventId: string; occurrenceStart: string | null; onClose: () => void }) {
  const channels = useSession((s) => s.channels);
  const hidden = useStore(hiddenDmStore, (s) => s.hidden);
  const me = useSession((s) => s.me?.user.id);
  const [q, setQ] = useState("");
  const [error, setError] = useState<string | null>(null);
  const list = Object.values(channels)
    .filter((c) => c.kind !== "voice" && c.membership !== null && hasPermission(c.my_permissions, "SEND_MESSAGES") && !(c.kind === "dm" && c.id in hidden))
    .map((c) => ({ c, name: conversationName(c, me) }))
    .filter((x) => x.name.toLowerCase().includes(q.trim().toLowerCase()))
    .sort((a, b) => (a.c.kind === "dm" ? 1 : 0) - (b.c.kind === "dm" ? 1 : 0) || collator.compare(a.name, b.name))
    .slice(0, kShareMax);
  const share = async (c: Channel, name: string) => {
    try {
      await shareEvent(eventId, c.id, occurrenceStart);
      onClose();
      showToast(`${c.kind === "dm" ? name : `#${name}`}에 일정을 공유했습니다`, { label: "보기", run: () => select(c.id) });
    } catch (e) {
      setError(`공유하지 못했습니다: ${errorText(e)}`);
    }
  };
  return (
    <Modal title="어디에 공유할까요?" onClose={onClose}>
      <p>채널에 일정 카드가 올라가고, 누구나 참석 / 미정 / 불참으로 답할 수 있습니다.</p>
      <input value={q} onChange={(e) => setQ(e.target.value)} placeholder="이름으로 찾기" />
      {list.length === 0 && <p>공유할 수 있는 채널이 없습니다</p>}
      <ul className="cal-share-list">
        {list.map(({ c, name }) => <li key={c.id}><button type="button" className="link" onClick={() => void share(c, name)}>{c.kind === "dm" ? name : `#${name}`}</button></li>)}
      </ul>
      {error && <p role="alert">{error}</p>}
    </Modal>
  );
}

// ---- editor -------------------------------------------------------------------------------

const toLocalInput = (d: Date) => `${dayKey(d)}T${String(d.getHours()).padStart(2, "0")}:${String(d.getMinutes()).padStart(2, "0")}`;
const fromLocalInput = (text: string) => new Date(text);

function EventEditor({ editing, onClose, onSaved }: { editing: Editing; onClose: () => void; onSaved?: () => void }) {
  const calendarMap = useStore(plannerStore, (s) => s.calendars);
  const calendars = useMemo(() => Object.values(calendarMap ?? {}), [calendarMap]);
  const writable = calendars.filter((c) => c.my_role !== "view");
  const me = useSession((s) => s.me?.user.id ?? "");
  const ev = editing.event;
  const [draft, setDraft] = useState<Draft>(() => {
    if (ev) {
      const start = ev.all_day ? parseDay(ev.starts_at.slice(0, 10)) : new Date(editing.occurrenceStart || ev.starts_at);
      const length = new Date(ev.ends_at).getTime() - new Date(ev.starts_at).getTime();
      return { calendarId: ev.calendar_id, title: ev.title, allDay: ev.all_day, start, end: new Date(start.getTime() + length), recurrence: ev.recurrence ?? null };
    }
    const cal = defaultCalendar(calendars, lastCalendar());
    const allDay = editing.allDay === true;
    const start = editing.start;
    const fallbackEnd = allDay ? addDays(start, 1) : new Date(start.getTime() + 3_600_000);
    const given = editing.prefill?.end;
    const end = given && given.getTime() > start.getTime() ? given : fallbackEnd;
    return { calendarId: cal?.id ?? null, title: editing.prefill?.title ?? "", allDay, start, end, recurrence: null };
  });
  const [location, setLocation] = useState(ev?.location ?? editing.prefill?.location ?? "");
  const [description, setDescription] = useState(ev?.description ?? "");
  const [reminders, setReminders] = useState<number[]>(ev?.reminders ?? (editing.allDay ? [] : [10]));
  const [error, setError] = useState<string | null>(null);
  const [asking, setAsking] = useState(false);
  const [busy, setBusy] = useState(false);

  if (writable.length === 0) {
    return (
      <Modal title={T.newEvent} onClose={onClose}>
        <p>{T.noWritable}</p>
      </Modal>
    );
  }

  const save = async (scope: Scope | null) => {
    setBusy(true);
    try {
      const invited = ev ? ev.attendees.map((a) => a.user_id) : (editing.prefill?.attendeeIds ?? []);
      const attendeeIds = [...new Set(invited)].filter((u) => u !== (ev?.organizer_id ?? me));
      await saveEvent(ev?.id ?? null, eventBody({ ...draft, location, description, reminders, attendeeIds }, scope), scope, ev?.recurrence ? editing.occurrenceStart : null);
      onSaved?.();
      onClose();
    } catch (e) {
      setError(T.saveFailed(errorText(e)));
    } finally {
      setBusy(false);
    }
  };
  const submit = () => {
    const problem = validateDraft(draft);
    if (problem) return setError(problem);
    setError(null);
    if (ev?.recurrence) setAsking(true);
    else void save(null);
  };
  const repeat = draft.recurrence?.freq ?? "none";
  const setRepeat = (freq: string) =>
    setDraft({ ...draft, recurrence: freq === "none" ? null : ({ freq, interval: 1, by_weekday: freq === "weekly" ? [draft.start.getDay()] : [] } as Recurrence) });
  const choices = draft.allDay ? kAllDayReminders : kTimedReminders;

  return (
    <Modal title={ev ? T.editEvent : T.newEvent} onClose={onClose} className="cal-editor">
      <label>제목<input value={draft.title} onChange={(e) => setDraft({ ...draft, title: e.target.value })} /></label>
      <label>
        캘린더
        <select value={draft.calendarId ?? ""} onChange={(e) => setDraft({ ...draft, calendarId: e.target.value || null })}>
          {writable.map((c) => <option key={c.id} value={c.id}>{c.name}{c.my_role === "owner" ? "" : T.sharedMark}</option>)}
        </select>
      </label>
      <label>
        <input
          type="checkbox"
          checked={draft.allDay}
          onChange={(e) => {
            const allDay = e.target.checked;
            const base = new Date(draft.start.getFullYear(), draft.start.getMonth(), draft.start.getDate());
            setDraft(allDay ? { ...draft, allDay, start: base, end: addDays(base, 1) } : { ...draft, allDay, start: new Date(base.getTime() + 9 * 3_600_000), end: new Date(base.getTime() + 10 * 3_600_000) });
            setReminders(allDay ? [] : [10]);
          }}
        />
        종일
      </label>
      <label>시작<TypedField kind={draft.allDay ? "date" : "datetime-local"} value={draft.allDay ? dayKey(draft.start) : toLocalInput(draft.start)} onChange={(e) => setDraft(moveStart(draft, draft.allDay ? parseDay(e.target.value) : fromLocalInput(e.target.value)))} /></label>
      <label>종료<TypedField kind={draft.allDay ? "date" : "datetime-local"} value={draft.allDay ? dayKey(addDays(draft.end, -1)) : toLocalInput(draft.end)} onChange={(e) => setDraft({ ...draft, end: draft.allDay ? addDays(parseDay(e.target.value), 1) : fromLocalInput(e.target.value) })} /></label>
      <label>
        반복
        <select value={repeat} onChange={(e) => setRepeat(e.target.value)}>
          <option value="none">반복 안 함</option>
          <option value="daily">매일</option>
          <option value="weekly">매주</option>
          <option value="monthly">{`매월 (${draft.start.getDate()}일)`}</option>
          <option value="yearly">{`매년 (${draft.start.getMonth() + 1}월 ${draft.start.getDate()}일)`}</option>
        </select>
      </label>
      {draft.recurrence && <RepeatDetails draft={draft} setDraft={setDraft} />}
      {draft.recurrence?.freq === "weekly" && (
        <div className="cal-weekdays">
          {T.weekdays.map((w, i) => {
            const on = draft.recurrence?.by_weekday.includes(i) ?? false;
            return (
              <button key={w} type="button" aria-pressed={on} onClick={() => draft.recurrence && setDraft({ ...draft, recurrence: { ...draft.recurrence, by_weekday: on ? draft.recurrence.by_weekday.filter((x) => x !== i) : [...draft.recurrence.by_weekday, i] } })}>
                {w}
              </button>
            );
          })}
        </div>
      )}
      <label>장소<input value={location} onChange={(e) => setLocation(e.target.value)} /></label>
      <label>설명<textarea value={description} onChange={(e) => setDescription(e.target.value)} /></label>
      <div className="cal-reminders">
        <span>DM으로 알려 드립니다 (최대 5개)</span>
        {reminders.map((m) => (
          <button key={m} type="button" onClick={() => setReminders(reminders.filter((x) => x !== m))}>{reminderText(m, draft.allDay)} ×</button>
        ))}
        <select value="" disabled={reminders.length >= kMaxReminders} onChange={(e) => setReminders(addReminder(reminders, Number(e.target.value)))}>
          <option value="">+ 알림</option>
          {choices.filter((m) => !reminders.includes(m)).map((m) => <option key={m} value={m}>{reminderText(m, draft.allDay)}</option>)}
        </select>
      </div>
      {error && <p className="cal-error" role="alert">{error}</p>}
      <footer className="cal-editor-actions">
        <button type="button" onClick={onClose}>{T.cancel}</button>
        <button type="button" className="primary" disabled={busy} onClick={submit}>{T.save}</button>
      </footer>
      {asking && <ScopeDialog verb="수정" onClose={() => setAsking(false)} onPick={(s) => { setAsking(false); void save(s); }} />}
    </Modal>
  );
}

const kIntervalUnits = { daily: "일", weekly: "주", monthly: "개월", yearly: "년" } as const;

/** Interval and end of a repeat rule: none, a date (start + 90 days) or a count (10). */
function RepeatDetails({ draft, setDraft }: { draft: Draft; setDraft: (d: Draft) => void }) {
  const rule = draft.recurrence;
  if (!rule) return null;
  const set = (change: Partial<Recurrence>) => setDraft({ ...draft, recurrence: { ...rule, ...change } });
  const end = rule.until ? "until" : rule.count != null ? "count" : "none";
  return (
    <div className="cal-repeat">
      <label>
        간격
        <input type="number" min={1} max={99} value={rule.interval} onChange={(e) => set({ interval: Number(e.target.value) })} />
        {kIntervalUnits[rule.freq]}마다
      </label>
      <label>
        반복 종료
        <select
          value={end}
          onChange={(e) => {
            const v = e.target.value;
            if (v === "until") set({ until: dayKey(addDays(draft.start, 90)), count: null });
            else if (v === "count") set({ until: null, count: 10 });
            else set({ until: null, count: null });
          }}
        >
          <option value="none">없음</option>
          <option value="until">날짜</option>
          <option value="count">횟수</option>
        </select>
      </label>
      {end === "until" && <DateField aria-label="반복 종료 날짜" value={rule.until ?? ""} onChange={(e) => set({ until: e.target.value || null })} />}
      {end === "count" && <input type="number" aria-label="반복 횟수" min={1} max={999} value={rule.count ?? 10} onChange={(e) => set({ count: Number(e.target.value) })} />}
    </div>
  );
}
