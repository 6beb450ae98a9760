export { plannerStore, showToast, closeToast, plannerReload, kToastMs, type PlannerState } from "./store";
export const loadPlannerEvents = () => import("./events");
