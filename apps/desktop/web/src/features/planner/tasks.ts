// Pure task logic: contexts, the lists of each view and the weekly review's due date.
import { T } from "./texts";

export type TaskStatus = "inbox" | "next" | "waiting" | "someday" | "done";

export interface Task {
  id: string;
  title: string;
  notes?: string | null;
  status: TaskStatus;
  project_id?: string | null;
  contexts: string[];
  due_date?: string | null;
  waiting_for?: string | null;
  message_id?: string | null;
  channel_id?: string | null;
  completed_at?: string | null;
  created_at: string;
  updated_at: string;
}

export interface GtdProject {
  id: string;
  name: string;
  notes?: string | null;
  status: "active" | "someday" | "done";
  created_at: string;
  updated_at: string;
}

export const kStatusLabels: Record<TaskStatus, string> = {
  inbox: "수집함", next: "바로 할 일", waiting: "대기 중", someday: "나중에 할 일", done: "완료",
};
export const kDefaultContexts = ["@컴퓨터", "@전화", "@사무실", "@회의", "@외근", "@집"] as const;
const kContextMax = 30;
const collator = new Intl.Collator("ko-KR");

/** "  전화 걸기 " → "@전화_걸기"; null when nothing is left. */
export function normaliseContext(text: string): string | null {
  let t = text.trim().replace(/\s+/g, "_");
  if (!t.startsWith("@")) t = `@${t}`;
  t = [...t].slice(0, kContextMax).join("");
  return t === "@" ? null : t;
}

/** Contexts of unfinished tasks, most used first, then the unused defaults. */
export function suggestedContexts(tasks: Task[]): string[] {
  const counts = new Map<string, number>();
  for (const t of tasks) if (t.status !== "done") for (const c of t.contexts) counts.set(c, (counts.get(c) ?? 0) + 1);
  const used = [...counts.keys()].sort((a, b) => (counts.get(b) ?? 0) - (counts.get(a) ?? 0) || collator.compare(a, b));
  return [...used, ...kDefaultContexts.filter((c) => !counts.has(c))];
}

/** Whole days from one local date to another ("YYYY-MM-DD" texts). */
function daysBetween(from: Date, due: string): number {
  const [y, m, d] = due.split("-").map(Number);
  const a = Date.UTC(from.getFullYear(), from.getMonth(), from.getDate());
  return Math.round((Date.UTC(y ?? 1970, (m ?? 1) - 1, d ?? 1) - a) / 86_400_000);
}

export type ScheduledGroup = "overdue" | "today" | "week" | "later";
export const kScheduledLabels: Record<ScheduledGroup, string> = { overdue: T.overdue, today: T.today, week: T.within7, later: T.later };

export function scheduledGroup(due: string, now: Date): ScheduledGroup {
  const n = daysBetween(now, due);
  if (n < 0) return "overdue";
  if (n === 0) return "today";
  return n <= 7 ? "week" : "later";
}

export function scheduledGroups(tasks: Task[], now: Date): [ScheduledGroup, Task[]][] {
  const groups: Record<ScheduledGroup, Task[]> = { overdue: [], today: [], week: [], later: [] };
  for (const t of tasks) if (t.status !== "done" && t.due_date) groups[scheduledGroup(t.due_date, now)].push(t);
  for (const list of Object.values(groups)) list.sort((a, b) => (a.due_date ?? "").localeCompare(b.due_date ?? ""));
  return (Object.keys(groups) as ScheduledGroup[]).filter((g) => groups[g].length > 0).map((g) => [g, groups[g]]);
}

const byDueThenCreated = (a: Task, b: Task) => {
  if (a.due_date !== b.due_date) {
    if (!a.due_date) return 1;
    if (!b.due_date) return -1;
    return a.due_date.localeCompare(b.due_date);
  }
  return a.created_at.localeCompare(b.created_at);
};

/** Next actions under each of their contexts (sorted), then those without one. */
export function nextGroups(tasks: Task[]): [string, Task[]][] {
  const next = tasks.filter((t) => t.status === "next").sort(byDueThenCreated);
  const groups = new Map<string, Task[]>();
  const none: Task[] = [];
  for (const t of next) {
    if (t.contexts.length === 0) none.push(t);
    for (const c of t.contexts) groups.set(c, [...(groups.get(c) ?? []), t]);
  }
  const out: [string, Task[]][] = [...groups.keys()].sort(collator.compare).map((c) => [c, groups.get(c) ?? []]);
  if (none.length) out.push([T.noContext, none]);
  return out;
}

/** The local change of a status: finishing stamps the time, anything else clears it. */
export function withStatus(t: Task, status: TaskStatus, now: Date): Task {
  return { ...t, status, completed_at: status === "done" ? now.toISOString() : null };
}

export const waitingDays = (t: Task, now: Date) => Math.max(0, daysBetween(new Date(t.updated_at), `${now.getFullYear()}-${now.getMonth() + 1}-${now.getDate()}`));

export function reviewDue(lastReviewAt: string | null, now: Date): boolean {
  if (!lastReviewAt) return true;
  const at = new Date(lastReviewAt).getTime();
  return Number.isNaN(at) || now.getTime() - at > 7 * 86_400_000;
}

export function reviewText(lastReviewAt: string | null, now: Date): string {
  if (!lastReviewAt) return T.reviewNever;
  const d = new Date(lastReviewAt);
  const date = Number.isNaN(d.getTime()) ? lastReviewAt : d.toLocaleDateString("ko-KR");
  return `${T.reviewLast}${date}${reviewDue(lastReviewAt, now) ? T.reviewDueTail : ""}`;
}

/** Active projects without a next action. */
export const projectsWithoutNext = (projects: GtdProject[], tasks: Task[]) =>
  projects.filter((p) => p.status === "active" && !tasks.some((t) => t.project_id === p.id && t.status === "next"));
