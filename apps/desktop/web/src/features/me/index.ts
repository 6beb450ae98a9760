// What the signed-in user sets about himself: the user panel, status, quiet hours, profile and
// photo, and personal AI-tool keys.
import { lazy } from "react";
import { slots } from "../../app/slots";

export { PhotoEditor, renderCrop, photoFileError, type PhotoValue, type PhotoEditorProps } from "./photo";

slots.userPanel = lazy(() => import("./user_panel").then((m) => ({ default: m.UserPanel })));
slots.modals.status = lazy(() => import("./user_panel").then((m) => ({ default: m.StatusDialog })));
slots.modals.dndSchedule = lazy(() => import("./user_panel").then((m) => ({ default: m.DndScheduleDialog })));
slots.modals.pauseUntil = lazy(() => import("./user_panel").then((m) => ({ default: m.PauseUntilDialog })));
slots.modals.profileEdit = lazy(() => import("./profile_dialog").then((m) => ({ default: m.ProfileDialog })));
slots.modals.personalMcp = lazy(() => import("./mcp_dialog").then((m) => ({ default: m.McpDialog })));
