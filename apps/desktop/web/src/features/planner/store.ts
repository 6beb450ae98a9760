// The store of calendars and tasks, so far holding what the rest of the interface needs:
// the one toast of the application and the task and project records that events carry.
import { createStore } from "zustand/vanilla";
import type { ToastData } from "../../ui";

export interface PlannerState {
  toast: ToastData | null;
  tasks: Record<string, { id: string; project_id?: string | null; [key: string]: unknown }>;
  projects: Record<string, { id: string; [key: string]: unknown }>;
  last_review_at: string | null;
}

export const kToastMs = 4_500;

export const plannerStore = createStore<PlannerState>(() => ({ toast: null, tasks: {}, projects: {}, last_review_at: null }));

let nextToast = 1;
let toastTimer: ReturnType<typeof setTimeout> | null = null;

/** Shows one short message; a new one replaces the old; it closes after 4.5 s. */
export function showToast(text: string, action?: ToastData["action"]): void {
  const toast: ToastData = action ? { id: nextToast++, text, action } : { id: nextToast++, text };
  plannerStore.setState({ toast });
  if (toastTimer) clearTimeout(toastTimer);
  toastTimer = setTimeout(() => {
    if (plannerStore.getState().toast?.id === toast.id) plannerStore.setState({ toast: null });
  }, kToastMs);
}

export function closeToast(): void {
  plannerStore.setState({ toast: null });
}

/** What reloads the calendars and the shown range; the calendar screens set it. */
export const plannerReload = { calendars: (): void => undefined };
