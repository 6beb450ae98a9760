// The organisation chart: the directory, profile cards, the unit editor and the contact export.
import { lazy } from "react";
import { slots } from "../../app/slots";

export { orgTree, unitPath, pathText, subtree, leaderTitle, searchDirectory, departmentOf, unitMap, isActive, koCollator, byName, profileText, flatten, departments, type OrgNode, type OrgTree } from "./tree";

/** The member menu (right click on a person) for lists outside the organisation chart. */
export const MemberMenu = lazy(() => import("./directory").then((m) => ({ default: m.MemberMenu })));
export const OrgEditorTab = lazy(() => import("./editor").then((m) => ({ default: m.OrgEditor })));

slots.panels.org = lazy(() => import("./directory").then((m) => ({ default: m.Directory })));
slots.panels.profile = lazy(() => import("./profile_card").then((m) => ({ default: m.ProfilePanel })));
slots.modals.moveMember = lazy(() => import("./move_member").then((m) => ({ default: m.MoveMemberDialog })));
slots.modals.orgExport = lazy(() => import("./export_dialog").then((m) => ({ default: m.ExportDialog })));
