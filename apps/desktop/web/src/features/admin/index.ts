// Organisation administration: the "워크스페이스 관리" dialog and the stand-alone member editor.
import { lazy } from "react";
import { slots } from "../../app/slots";

export { kAdminMenuBits, kAdminTabs, visibleTabs } from "./tabs";

slots.modals.admin = lazy(() => import("./admin_dialog").then((m) => ({ default: m.AdminDialog })));
slots.modals.manageMember = lazy(() => import("./staff_screen").then((m) => ({ default: m.ManageMemberDialog })));
