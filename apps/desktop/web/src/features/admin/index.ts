// Administration: channel settings and category dialogs, channel creation, members and
// moderators, voice admission and moderation, webhooks, integrations and apps; and the
// workspace's "워크스페이스 관리" dialog with the stand-alone member editor.
import { createElement, lazy, Suspense, type ComponentType } from "react";
import { slots } from "../../app/slots";

type Screens = typeof import("./screens");

// Screens load on first use; each carries its own fallback so no host needs a boundary.
function lazyScreen<K extends keyof Screens>(name: K): Screens[K] {
  const Inner = lazy(() => import("./screens").then((m) => ({ default: m[name] as unknown as ComponentType<object> })));
  const Outer = (props: object) => createElement(Suspense, { fallback: null }, createElement(Inner, props));
  Outer.displayName = `Admin(${name})`;
  return Outer as unknown as Screens[K];
}

export const ChannelSettingsDialog = lazyScreen("ChannelSettingsDialog");
export const MemberList = lazyScreen("MemberList");
/** The "관리자" block of a channel's details. */
export const ModeratorsBlock = lazyScreen("ModeratorsBlock");
/** The "채널 관리" section of a voice participant's menu. */
export const ParticipantModeration = lazyScreen("ParticipantModeration");
/** The "앱" and "저장소 승인" tabs of the organisation administration dialog. */
export const AppsTab = lazyScreen("AppsTab");
export const ScmApprovalQueue = lazyScreen("ScmApprovalQueue");

export { moveCategory, canMoveToCategory, moveParticipant, blockNotice } from "./actions";
export { ensureModeration, applyModeration } from "./moderation";

Object.assign(slots.modals, {
  channelSettings: ChannelSettingsDialog,
  deleteChannel: lazyScreen("DeleteChannelDialog"),
  category: lazyScreen("CategoryDialog"),
  deleteCategory: lazyScreen("DeleteCategoryDialog"),
  moveCategory: lazyScreen("MoveCategoryDialog"),
  createChannel: lazyScreen("CreateChannelDialog"),
  invite: lazyScreen("InviteDialog"),
});
slots.panels.members = MemberList;
Object.assign(slots.adminTabs, { bots: AppsTab, scm: ScmApprovalQueue });

export { kAdminMenuBits, kAdminTabs, visibleTabs } from "./tabs";

slots.modals.admin = lazy(() => import("./admin_dialog").then((m) => ({ default: m.AdminDialog })));
slots.modals.manageMember = lazy(() => import("./staff_screen").then((m) => ({ default: m.ManageMemberDialog })));
