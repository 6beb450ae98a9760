// Calendar and task events, loaded on the first such event.
import type { ServerEvent } from "../../state";
import { plannerReload, plannerStore } from "./store";
import type { GtdProject, Task } from "./tasks";

const kCalendarSettleMs = 300;
let calendarTimer: ReturnType<typeof setTimeout> | null = null;

const record = (d: unknown): { id: string; [key: string]: unknown } | null =>
  typeof d === "object" && d !== null && typeof (d as { id?: unknown }).id === "string" ? (d as { id: string }) : null;

export function applyEvent(event: ServerEvent): void {
  const s = plannerStore.getState();
  const r = record(event.d);
  switch (event.t) {
    case "calendar_sync":
      if (calendarTimer) clearTimeout(calendarTimer);
      calendarTimer = setTimeout(() => plannerReload.calendars(), kCalendarSettleMs);
      return;
    case "task_upsert":
      if (r) plannerStore.setState({ tasks: { ...s.tasks, [r.id]: { contexts: [], ...r } as unknown as Task } });
      return;
    case "project_upsert":
      if (r) plannerStore.setState({ projects: { ...s.projects, [r.id]: r as unknown as GtdProject } });
      return;
    case "task_remove":
      if (r && r.id in s.tasks) plannerStore.setState({ tasks: Object.fromEntries(Object.entries(s.tasks).filter(([k]) => k !== r.id)) });
      return;
    case "project_remove": {
      if (!r) return;
      const tasks = Object.fromEntries(
        Object.entries(s.tasks).map(([k, t]) => [k, t.project_id === r.id ? { ...t, project_id: null } : t]),
      );
      plannerStore.setState({ projects: Object.fromEntries(Object.entries(s.projects).filter(([k]) => k !== r.id)), tasks });
      return;
    }
    case "gtd_reviewed": {
      const at = (event.d as { at?: unknown } | undefined)?.at;
      if (typeof at === "string") plannerStore.setState({ last_review_at: at });
      return;
    }
  }
}
