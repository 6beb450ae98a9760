// What the profile card and the member menu offer toward another person: a message, a voice
// call, an event together, the search of what he sent and an invitation to the open channel.
// Entries that leave the page close the administration dialog first.
import { integrations } from "../../app/integrations";
import { getState, hasPermission, openDm, setModal, setView, type Channel, type Id, type Member } from "../../state";
import { showToast } from "../../ui";
import { departments, orgTree } from "./tree";

/** The direct conversation of the signed-in user with just this person. */
export function directWith(userId: Id): Channel | undefined {
  return Object.values(getState().channels).find((c) => c.kind === "dm" && (c.recipients ?? []).length <= 2 && (c.recipients ?? []).some((u) => u.id === userId));
}

export const mayMessage = (userId: Id, permissions: number | undefined) => !!directWith(userId) || hasPermission(permissions, "START_DMS");

/** The direct conversation to ring in, when one exists and lets the user connect. */
export function voiceChatWith(userId: Id): Id | null {
  const dm = directWith(userId);
  return dm && hasPermission(dm.my_permissions, "CONNECT") ? dm.id : null;
}

export function messageTo(userId: Id): void {
  setModal(null);
  void openDm(userId, showToast);
}

export function callIn(channelId: Id): void {
  setModal(null);
  integrations.startCall(channelId);
}

/** The calendar, with a new event's editor inviting the person. */
export function planWith(userId: Id): void {
  setView({ kind: "calendar" });
  setModal({ kind: "planWith", attendeeIds: [userId] });
}

export function searchSentBy(m: Member): void {
  setModal(null);
  setView({ kind: "search", query: `from:@${m.user.username}` });
}

/**
 * The open channel the person can be invited to: a joined text channel where the user may
 * send messages and the person is not known as a member; for a department channel the user
 * manages channels there or the person belongs to the department.
 */
export function inviteChannel(userId: Id): Id | null {
  const s = getState();
  const c = s.activeId ? s.channels[s.activeId] : undefined;
  if (!c || c.kind !== "text" || !c.membership || !hasPermission(c.my_permissions, "SEND_MESSAGES")) return null;
  if (s.channelMembers[c.id]?.includes(userId)) return null;
  if (c.org_unit_id && !hasPermission(c.my_permissions, "MANAGE_CHANNELS")) {
    const department = departments(orgTree(s.orgUnits, Object.values(s.members))).get(c.org_unit_id);
    if (!department?.includes(userId)) return null;
  }
  return c.id;
}
