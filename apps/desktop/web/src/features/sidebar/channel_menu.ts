// The channel menu of a sidebar row and of the conversation header.
import {
  ChannelLevel,
  getState,
  hasAnyPermission,
  hasPermission,
  myChannelLevel,
  openPanel,
  readCounters,
  setModal,
  type Channel,
  type SessionState,
} from "../../state";
import type { MenuItem } from "../../ui";
import { canMoveToCategory } from "../admin";
import { leaveChannel, markChannelRead, patchMembership, setChannelArchived } from "./actions";
import { T } from "./texts";

const logged = (what: string, run: () => Promise<unknown>) => () => {
  run().catch((error: unknown) => console.error(what, error));
};

export const openDetails = (c: Channel) => openPanel({ kind: "details", channelId: c.id });

export interface MenuOptions {
  /** Leave out the entries about details, favourites and notifications (the details panel). */
  forDetails?: boolean;
}

export function channelMenuItems(c: Channel, s: SessionState = getState(), opts: MenuOptions = {}): MenuItem[] {
  const items: MenuItem[] = [];
  const member = !!c.membership;
  const dm = c.kind === "dm";
  const text = c.kind === "text";
  const voice = c.kind === "voice";
  const level = myChannelLevel(s, c.id);
  const archived = !!s.folders.usage[c.id]?.archived;
  if (!opts.forDetails) {
    if (dm) items.push({ label: T.dmDetails, onClick: () => openDetails(c) });
    else if (!voice) items.push({ label: T.channelDetails, onClick: () => openDetails(c) });
  }
  if (member) {
    const m = c.membership ?? {};
    if (!opts.forDetails) {
      items.push({ label: m.starred ? T.unstar : T.star, onClick: logged("star failed", () => patchMembership(c.id, { starred: !m.starred })) });
      items.push({ label: m.muted ? T.unmute : T.mute, onClick: logged("mute failed", () => patchMembership(c.id, { muted: !m.muted })) });
    }
    if (text) items.push({ label: archived ? T.unarchive : T.archive, onClick: () => setChannelArchived([c.id], !archived) });
    if (s.sections.length > 0 || !voice) {
      const submenu: MenuItem[] = s.sections.map((sec) => ({
        label: sec.name,
        checked: m.section_id === sec.id,
        onClick: logged("section move failed", () => patchMembership(c.id, { section_id: sec.id })),
      }));
      if (m.section_id) submenu.push({ label: T.toDefault, checked: false, onClick: logged("section move failed", () => patchMembership(c.id, { section_id: null })) });
      submenu.push("sep", { label: T.newSection, checked: false, onClick: () => setModal({ kind: "sidebarSection", channelId: c.id }) });
      items.push({ label: T.toSection, submenu, disabled: opts.forDetails });
    }
    const rs = s.reads[c.id];
    if (rs?.last_message_id && readCounters(rs).unread) items.push({ label: T.markRead, onClick: logged("mark read failed", () => markChannelRead(c.id)) });
  }
  if (text) {
    const settings = level >= ChannelLevel.moderator || hasPermission(c.my_permissions, "MANAGE_WEBHOOKS");
    if (member || settings) items.push("sep");
    if (member) items.push({ label: T.addPeople, onClick: () => setModal({ kind: "invite", channelId: c.id }) });
    if (settings) items.push({ label: T.channelSettings, onClick: () => setModal({ kind: "channelSettings", channelId: c.id }) });
    if (member) items.push("sep", { label: T.leaveChannel(c.name), danger: true, onClick: logged("leave failed", () => leaveChannel(c.id)) });
  }
  if (dm) items.push("sep", { label: T.leaveDm, onClick: () => setModal({ kind: "leaveDm", channelId: c.id }) });
  if (voice && level >= ChannelLevel.moderator) items.push("sep", { label: T.channelSettings, onClick: () => setModal({ kind: "channelSettings", channelId: c.id }) });
  if (canMoveToCategory(c.id)) items.push({ label: T.moveCategory, onClick: () => setModal({ kind: "moveCategory", channelId: c.id }) });
  if (!dm && hasAnyPermission(c.my_permissions, "MANAGE_CHANNELS")) items.push({ label: T.deleteChannel, danger: true, onClick: () => setModal({ kind: "deleteChannel", channelId: c.id }) });
  return items;
}
