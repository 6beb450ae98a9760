// Per-conversation notification modes and the rows of the settings list.
import { conversationName } from "../../ui";
import { hiddenDm } from "../unread";
import type { Channel, Id } from "../../state";

export type Mode = "all" | "mentions" | "off";
export type Tab = "text" | "dm";

export function modeOf(channel: Channel): Mode {
  if (channel.membership?.muted) return "off";
  if (channel.kind === "dm" || channel.membership?.notify_all) return "all";
  return "mentions";
}

const collator = new Intl.Collator("ko");

export interface Row {
  channel: Channel;
  name: string;
}

export function modeRows(channels: Record<Id, Channel>, tab: Tab, search: string, hidden: Record<Id, Id>, lastMessage: (id: Id) => Id | null, meId: Id): Row[] {
  const needle = search.trim().toLowerCase();
  const rows: Row[] = [];
  for (const channel of Object.values(channels)) {
    if (channel.kind !== tab || !channel.membership) continue;
    if (tab === "dm" && hiddenDm(channel.id, hidden, lastMessage(channel.id))) continue;
    const name = conversationName(channel, meId);
    if (needle && !name.toLowerCase().includes(needle)) continue;
    rows.push({ channel, name });
  }
  return rows.sort((a, b) => collator.compare(a.name, b.name));
}

/** The body of the membership change for a mode. */
export function modeBody(channel: Channel, mode: Mode): { muted: boolean; notify_all?: boolean } {
  if (channel.kind !== "dm" && mode !== "off") return { muted: false, notify_all: mode === "all" };
  return { muted: mode === "off" };
}
