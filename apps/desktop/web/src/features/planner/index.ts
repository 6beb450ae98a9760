// Calendar and tasks: the planner store and the screens.
import { slots } from "../../app/slots";
import { onSessionReset } from "../../state";
import { lazyScreen } from "../../ui";
import type { EventPrefill } from "./calendar_view";
import { resetPlanner } from "./store";

export { plannerStore, plannerReload, type PlannerState } from "./store";
export const loadPlannerEvents = () => import("./events");

/** The task and event requests other features use (the AI suggestions). */
export const loadPlannerActions = () => import("./actions");

onSessionReset(resetPlanner);
slots.views.calendar = lazyScreen(() => import("./calendar_view"));
slots.views.tasks = lazyScreen(() => import("./tasks_view"));
slots.modals.planWith = lazyScreen(() => import("./calendar_view").then((m) => ({ default: m.PlanWithDialog })));

/** The editor of a new event, prefilled by another screen (an AI suggestion). */
export type { EventPrefill };
export const EventEditorDialog = lazyScreen<{ prefill: EventPrefill; onSaved: () => void; onClose: () => void }>(() =>
  import("./calendar_view").then((m) => ({ default: m.PrefilledEventEditor })),
);
