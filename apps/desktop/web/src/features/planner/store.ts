// The store of calendars and tasks: the calendar cursor, calendars, the shown range's events
// and occurrences, the leave overlay, and the task system's records that events carry.
import { createStore } from "zustand/vanilla";
import { readText, StorageKeys, writeText } from "../../state";
import type { Calendar, CalendarEvent, Cursor, Item, Mode, Occurrence } from "./calendar";
import type { GtdProject, Task } from "./tasks";

export interface PlannerState {
  tasks: Record<string, Task>;
  projects: Record<string, GtdProject>;
  last_review_at: string | null;
  gtdLoaded: boolean;
  cursor: Cursor;
  calendars: Record<string, Calendar> | null;
  events: Record<string, CalendarEvent>;
  occurrences: Occurrence[];
  rangeError: string | null;
  leave: Item[];
  leaveError: string | null;
}

export type TaskRecord = Task;
export type ProjectRecord = GtdProject;

const kModes: Mode[] = ["month", "week", "day", "list"];
function storedMode(): Mode {
  const m = readText(StorageKeys.calMode);
  return kModes.includes(m as Mode) ? (m as Mode) : "month";
}

export function todayKey(now = new Date()): string {
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, "0")}-${String(now.getDate()).padStart(2, "0")}`;
}

const initial = (): PlannerState => ({
  tasks: {},
  projects: {},
  last_review_at: null,
  gtdLoaded: false,
  cursor: { mode: storedMode(), date: todayKey() },
  calendars: null,
  events: {},
  occurrences: [],
  rangeError: null,
  leave: [],
  leaveError: null,
});

export const plannerStore = createStore<PlannerState>(initial);

/** A "1"/"0" toggle with its default. */
export function readToggle(key: string, fallback: boolean): boolean {
  const v = readText(key);
  return v === "1" ? true : v === "0" ? false : fallback;
}
export const writeToggle = (key: string, on: boolean) => writeText(key, on ? "1" : "0");

/** Forgets the signed-in user's tasks, projects, calendars and events (sign-out, another user). */
export function resetPlanner(): void {
  plannerStore.setState(initial(), true);
}

export const plannerReload = { calendars: (): void => undefined };
