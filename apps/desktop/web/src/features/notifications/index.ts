// Desktop notification settings: the permission banner and dialog, and conversation modes.
import { slots } from "../../app/slots";
import { lazySlot } from "../../ui";

export { readPermission, statusStore, guidance, type NotificationStatus } from "./status";
export { modeOf, modeBody, type Mode } from "./modes";

slots.notificationBanner = lazySlot(() => import("./settings"));
/** The conversation modes embedded as a section of a settings page. */
export const NotificationModesSection = lazySlot<Record<string, never>>(() => import("./settings").then((m) => ({ default: m.EmbeddedModes })));
