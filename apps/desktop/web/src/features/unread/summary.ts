// What the tray number counts: unread direct messages, unread mentions in channels and
// unread replies in followed threads.
import { readCounters, unreadMessages, type Channel, type Id, type SessionState } from "../../state";

export type UnreadItem =
  | { kind: "dm" | "mention"; channelId: Id; count: number; newest: Id }
  | { kind: "thread"; channelId: Id; count: number; root: Id };

export interface UnreadSummary {
  items: UnreadItem[];
  count: number;
}

type SummaryInput = Pick<SessionState, "phase" | "channels" | "reads" | "unreadThreads" | "threadBadges">;

/** Whether a direct conversation is hidden up to its newest message. */
export function hiddenDm(channelId: Id, hidden: Record<Id, Id>, newest: Id | null | undefined): boolean {
  const upTo = hidden[channelId];
  return upTo !== undefined && (!newest || upTo >= newest);
}

function counts(channel: Channel | undefined, s: SummaryInput, hidden: Record<Id, Id>): boolean {
  if (!channel?.membership || channel.membership.muted) return false;
  return channel.kind !== "dm" || !hiddenDm(channel.id, hidden, s.reads[channel.id]?.last_message_id);
}

export function unreadSummary(s: SummaryInput, hidden: Record<Id, Id>): UnreadSummary {
  const items: UnreadItem[] = [];
  if (s.phase !== "app") return { items, count: 0 };
  for (const channel of Object.values(s.channels)) {
    if (!counts(channel, s, hidden)) continue;
    const rs = s.reads[channel.id];
    if (!rs?.last_message_id) continue;
    const dm = channel.kind === "dm";
    const count = dm ? unreadMessages(rs) : readCounters(rs).mentions;
    if (count > 0) items.push({ kind: dm ? "dm" : "mention", channelId: channel.id, count, newest: rs.last_message_id });
  }
  for (const root of Object.keys(s.unreadThreads)) {
    const badge = s.threadBadges[root];
    if (!badge || !(badge[1] > 0) || !counts(s.channels[badge[0]], s, hidden)) continue;
    items.push({ kind: "thread", channelId: badge[0], count: badge[1], root });
  }
  return { items, count: items.reduce((n, i) => n + i.count, 0) };
}
