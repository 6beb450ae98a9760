// Calendar and task requests: each applies its answer to `plannerStore`; range loads apply
// only the latest answer; task changes show at once and roll back on failure.
import { errorText, path, plannerRequest, readText, StorageKeys, sessionStore, writeText } from "../../state";
import { showToast } from "../../ui";
import {
  clockText, cursorRange, leaveDayItems, leavePeriodItems, requestRange, type Calendar, type CalendarEvent, type Cursor,
  type LeaveMember, type Occurrence,
} from "./calendar";
import { plannerReload, plannerStore, readToggle } from "./store";
import { withStatus, type GtdProject, type Task, type TaskStatus } from "./tasks";
import { T } from "./texts";

const isObj = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const hasId = (v: unknown): v is { id: string } => isObj(v) && typeof v.id === "string";

function asCalendar(v: unknown): Calendar | null {
  if (!hasId(v)) return null;
  const c = v as Partial<Calendar> & { id: string };
  return {
    id: c.id,
    name: typeof c.name === "string" ? c.name : "",
    color: typeof c.color === "string" ? c.color : "#64748b",
    description: typeof c.description === "string" ? c.description : null,
    hidden: c.hidden === true,
    my_role: c.my_role === "owner" || c.my_role === "edit" ? c.my_role : "view",
    owner_id: typeof c.owner_id === "string" ? c.owner_id : "",
    shares: Array.isArray(c.shares) ? c.shares : [],
  };
}

function asEvent(v: unknown): CalendarEvent | null {
  if (!hasId(v)) return null;
  const e = v as Partial<CalendarEvent> & { id: string };
  if (typeof e.calendar_id !== "string" || typeof e.starts_at !== "string") return null;
  return {
    ...e,
    calendar_id: e.calendar_id,
    title: typeof e.title === "string" ? e.title : "",
    all_day: e.all_day === true,
    starts_at: e.starts_at,
    ends_at: typeof e.ends_at === "string" ? e.ends_at : e.starts_at,
    tz_offset: typeof e.tz_offset === "number" ? e.tz_offset : 0,
    reminders: Array.isArray(e.reminders) ? e.reminders.filter((m): m is number => typeof m === "number") : [],
    attendees: Array.isArray(e.attendees) ? e.attendees.filter((a) => isObj(a) && typeof a.user_id === "string") : [],
    organizer_id: typeof e.organizer_id === "string" ? e.organizer_id : "",
    can_edit: e.can_edit === true,
    updated_at: typeof e.updated_at === "string" ? e.updated_at : "",
  };
}

const asOccurrence = (v: unknown): v is Occurrence =>
  isObj(v) && typeof v.event_id === "string" && typeof v.starts_at === "string" && typeof v.ends_at === "string";

// ---- calendars and ranges ---------------------------------------------------------------

export async function loadCalendars(): Promise<void> {
  const list = await plannerRequest<unknown>("GET", "/calendars");
  const calendars: Record<string, Calendar> = {};
  for (const c of Array.isArray(list) ? list : []) {
    const cal = asCalendar(c);
    if (cal) calendars[cal.id] = cal;
  }
  plannerStore.setState({ calendars });
}

let rangeRequest = 0;

/** Loads the cursor's range; an answer that a newer request overtook is dropped. */
export async function loadRange(): Promise<void> {
  const ticket = ++rangeRequest;
  const { from, to } = requestRange(plannerStore.getState().cursor);
  try {
    const answer = await plannerRequest<unknown>("GET", "/events", { query: { from, to } });
    if (ticket !== rangeRequest) return;
    const events: Record<string, CalendarEvent> = {};
    const raw = isObj(answer) ? answer : {};
    for (const e of Array.isArray(raw.events) ? raw.events : []) {
      const ev = asEvent(e);
      if (ev) events[ev.id] = ev;
    }
    const occurrences = (Array.isArray(raw.occurrences) ? raw.occurrences : []).filter(asOccurrence);
    plannerStore.setState({ events, occurrences, rangeError: null });
  } catch (error) {
    if (ticket === rangeRequest) plannerStore.setState({ rangeError: T.loadFailed(errorText(error)) });
  }
  scheduleLeave();
}

export function setCursor(cursor: Cursor): void {
  writeText(StorageKeys.calMode, cursor.mode);
  plannerStore.setState({ cursor });
  void loadRange();
}

/** What "calendar_sync" reloads: the calendars when loaded, and the range. */
plannerReload.calendars = () => {
  if (plannerStore.getState().calendars) loadCalendars().catch(() => undefined);
  void loadRange();
};

// ---- leave overlay ------------------------------------------------------------------------

const kLeaveSettleMs = 100;
let leaveTimer: ReturnType<typeof setTimeout> | null = null;
let leaveRequest = 0;

function leaveMembers(): Record<string, LeaveMember> {
  const out: Record<string, LeaveMember> = {};
  for (const [id, m] of Object.entries(sessionStore.getState().members)) {
    out[id] = { id, name: m.user?.display_name || m.user?.username || id, disabled: m.is_disabled === true };
  }
  return out;
}

export function scheduleLeave(): void {
  if (leaveTimer) clearTimeout(leaveTimer);
  leaveTimer = setTimeout(() => void loadLeave(), kLeaveSettleMs);
}

export async function loadLeave(): Promise<void> {
  const ticket = ++leaveRequest;
  const s = sessionStore.getState();
  if (!s.approvalsEnabled || !readToggle(StorageKeys.calShowLeave, true)) {
    plannerStore.setState({ leave: [], leaveError: null });
    return;
  }
  const company = readToggle(StorageKeys.calCompanyLeave, false);
  const { start, days } = cursorRange(plannerStore.getState().cursor);
  const day = (d: Date) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
  const query = { from: day(start), to: day(new Date(start.getFullYear(), start.getMonth(), start.getDate() + days - 1)), scope: company ? "company" : "department" };
  try {
    const rows = await plannerRequest<unknown>("GET", company ? "/approvals/leave/calendar" : "/approvals/leave/periods", { query });
    if (ticket !== leaveRequest) return;
    const me = s.me?.user.id ?? "";
    const list = isObj(rows) ? (rows.items ?? rows.periods ?? rows.days) : rows;
    plannerStore.setState({ leave: company ? leaveDayItems(list, leaveMembers(), me) : leavePeriodItems(list, leaveMembers(), me), leaveError: null });
  } catch {
    if (ticket === leaveRequest) plannerStore.setState({ leave: [], leaveError: T.leaveFailed });
  }
}

// ---- events -------------------------------------------------------------------------------

export type Scope = "this" | "following" | "all";

export async function saveEvent(id: string | null, body: Record<string, unknown>, scope: Scope | null, occurrenceStart: string | null): Promise<CalendarEvent | null> {
  const answer = id
    ? await plannerRequest<unknown>("PATCH", path`/events/${id}`, { body: { event: body, scope: scope ?? "all", occurrence_start: occurrenceStart } })
    : await plannerRequest<unknown>("POST", "/events", { body });
  if (typeof body.calendar_id === "string") writeText(StorageKeys.calLast, body.calendar_id);
  void loadRange();
  return asEvent(answer);
}

export async function deleteEvent(id: string, scope: Scope | null, occurrenceStart: string | null): Promise<void> {
  await plannerRequest("DELETE", path`/events/${id}`, { query: { scope, occurrence_start: occurrenceStart } });
  void loadRange();
}

export async function shareEvent(id: string, channelId: string, occurrenceStart: string | null): Promise<void> {
  await plannerRequest("POST", path`/events/${id}/share`, { body: { channel_id: channelId, occurrence_start: occurrenceStart } });
}

export async function answerEvent(id: string, response: string): Promise<void> {
  const ev = asEvent(await plannerRequest<unknown>("PUT", path`/events/${id}/rsvp`, { body: { response } }));
  if (ev) plannerStore.setState((s) => ({ events: { ...s.events, [ev.id]: ev } }));
}

/** Drags an occurrence to a new start, keeping its length; refuses when the event changed. */
export async function moveOccurrence(eventId: string, seen: { updated_at: string }, occurrenceStart: string, newStart: Date, newEnd: Date): Promise<void> {
  const ev = plannerStore.getState().events[eventId];
  if (!ev || !ev.can_edit || ev.updated_at !== seen.updated_at) {
    showToast(T.changedMeanwhile);
    return;
  }
  const recurring = Boolean(ev.recurrence);
  const iso = (d: Date) => (ev.all_day ? `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}T00:00:00Z` : d.toISOString());
  const event = {
    calendar_id: ev.calendar_id, title: ev.title, description: ev.description ?? null, location: ev.location ?? null,
    all_day: ev.all_day, starts_at: iso(newStart), ends_at: iso(newEnd), tz_offset: -newStart.getTimezoneOffset(),
    recurrence: recurring ? null : ev.recurrence ?? null, reminders: ev.reminders,
    attendee_ids: ev.attendees.map((a) => a.user_id).filter((u) => u !== ev.organizer_id),
  };
  try {
    await plannerRequest("PATCH", path`/events/${eventId}`, { body: { event, scope: recurring ? "this" : "all", occurrence_start: recurring ? occurrenceStart : null } });
    showToast(`${recurring ? T.movedOne : T.moved} · ${ev.all_day ? "" : clockText(newStart)}`.replace(/ · $/, ""));
  } catch (error) {
    showToast(T.moveFailed(errorText(error)));
  }
  void loadRange();
}

export async function saveCalendar(before: Calendar | null, next: { name: string; color: string; description: string; hidden: boolean; shares: Calendar["shares"] }): Promise<void> {
  if (!before) {
    await plannerRequest("POST", "/calendars", { body: { name: next.name, color: next.color, description: next.description || null } });
  } else {
    const fieldsChanged = before.name !== next.name || before.color !== next.color || (before.description ?? "") !== next.description || before.hidden !== next.hidden;
    const onlyHidden = before.name === next.name && before.color === next.color && (before.description ?? "") === next.description && before.hidden !== next.hidden;
    if (onlyHidden) await plannerRequest("PATCH", path`/calendars/${before.id}`, { body: { hidden: next.hidden } });
    else if (fieldsChanged) await plannerRequest("PATCH", path`/calendars/${before.id}`, { body: { name: next.name, color: next.color, description: next.description || null, hidden: next.hidden } });
    if (JSON.stringify(before.shares) !== JSON.stringify(next.shares)) await plannerRequest("PUT", path`/calendars/${before.id}/shares`, { body: { shares: next.shares } });
  }
  await loadCalendars();
  void loadRange();
}

export async function deleteCalendar(id: string): Promise<void> {
  await plannerRequest("DELETE", path`/calendars/${id}`);
  await loadCalendars();
  void loadRange();
}

export async function setCalendarHidden(cal: Calendar, hidden: boolean): Promise<void> {
  await plannerRequest("PATCH", path`/calendars/${cal.id}`, { body: { hidden } });
  plannerStore.setState((s) => ({ calendars: s.calendars ? { ...s.calendars, [cal.id]: { ...cal, hidden } } : s.calendars }));
}

export const lastCalendar = () => readText(StorageKeys.calLast);

// ---- tasks --------------------------------------------------------------------------------

const putTask = (t: Task) => plannerStore.setState((s) => ({ tasks: { ...s.tasks, [t.id]: t } }));
const dropTask = (id: string) => plannerStore.setState((s) => ({ tasks: Object.fromEntries(Object.entries(s.tasks).filter(([k]) => k !== id)) }));

export async function loadGtd(): Promise<void> {
  const answer = await plannerRequest<unknown>("GET", "/gtd");
  const raw = isObj(answer) ? answer : {};
  const tasks = Object.fromEntries((Array.isArray(raw.tasks) ? raw.tasks : []).filter(hasId).map((t) => [t.id, { contexts: [], ...t } as unknown as Task]));
  const projects = Object.fromEntries((Array.isArray(raw.projects) ? raw.projects : []).filter(hasId).map((p) => [p.id, p as unknown as GtdProject]));
  plannerStore.setState({ tasks, projects, last_review_at: typeof raw.last_review_at === "string" ? raw.last_review_at : null, gtdLoaded: true });
}

/** Applies a change at once; the answer replaces it, a failure puts the old record back. */
export async function updateTask(task: Task, change: Partial<Task>, now = new Date()): Promise<void> {
  const next = change.status && change.status !== task.status ? { ...withStatus(task, change.status, now), ...change } : { ...task, ...change };
  putTask(next);
  const sent: Record<string, unknown> = { ...change };
  if (change.status) sent.completed_at = next.completed_at;
  try {
    const answer = await plannerRequest<unknown>("PATCH", path`/gtd/tasks/${task.id}`, { body: sent });
    if (hasId(answer)) putTask(answer as Task);
  } catch (error) {
    putTask(task);
    showToast(T.taskFailed(errorText(error)));
  }
}

export const moveTask = (task: Task, status: TaskStatus) => updateTask(task, { status });

export async function deleteTask(task: Task): Promise<void> {
  dropTask(task.id);
  try {
    await plannerRequest("DELETE", path`/gtd/tasks/${task.id}`);
  } catch (error) {
    putTask(task);
    showToast(T.taskFailed(errorText(error)));
  }
}

export async function createTask(body: { title: string; contexts: string[]; message_id?: string; project_id?: string; status?: TaskStatus }): Promise<Task | null> {
  const answer = await plannerRequest<unknown>("POST", "/gtd/tasks", { body });
  if (!hasId(answer)) return null;
  putTask(answer as Task);
  return answer as Task;
}

/** The message menu's "할 일로 추가": an untitled inbox task linked to the message. */
export async function addTaskFromMessage(messageId: string, open: () => void): Promise<void> {
  try {
    await createTask({ title: "", contexts: [], message_id: messageId });
    showToast("할 일 수집함에 추가했습니다", { label: "보기", run: open });
  } catch (error) {
    showToast(`할 일로 추가하지 못했습니다: ${errorText(error)}`);
  }
}

export async function saveProject(id: string | null, body: Partial<GtdProject>): Promise<GtdProject | null> {
  const answer = await plannerRequest<unknown>(id ? "PATCH" : "POST", id ? path`/gtd/projects/${id}` : "/gtd/projects", { body });
  if (!hasId(answer)) return null;
  plannerStore.setState((s) => ({ projects: { ...s.projects, [answer.id]: answer as GtdProject } }));
  return answer as GtdProject;
}

export async function deleteProject(id: string): Promise<void> {
  await plannerRequest("DELETE", path`/gtd/projects/${id}`);
  // Its tasks stay, now without a project.
  plannerStore.setState((s) => ({
    projects: Object.fromEntries(Object.entries(s.projects).filter(([k]) => k !== id)),
    tasks: Object.fromEntries(Object.entries(s.tasks).map(([k, t]) => [k, t.project_id === id ? { ...t, project_id: null } : t])),
  }));
}

export async function finishReview(now = new Date()): Promise<void> {
  const answer = await plannerRequest<unknown>("POST", "/gtd/review");
  const at = isObj(answer) && typeof answer.at === "string" ? answer.at : now.toISOString();
  plannerStore.setState({ last_review_at: at });
}
