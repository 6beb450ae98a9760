// Saved items and scheduled messages as the views list them.
import type { Id, Keyed } from "../../state";

export interface SavedItem {
  id: Id;
  message_id: Id | null;
  channel_id: Id | null;
  note: string | null;
  remind_at: string | null;
  completed_at: string | null;
  created_at: string;
}

export interface Scheduled {
  id: Id;
  channel_id: Id;
  content: string;
  send_at: string;
  thread_id: Id | null;
}

const text = (v: unknown) => (typeof v === "string" ? v : null);
const time = (v: string | null) => {
  const t = v === null ? NaN : Date.parse(v);
  return Number.isNaN(t) ? null : t;
};

/** A store record as a saved item; a bad reminder time reads as none. */
export function savedItem(k: Keyed): SavedItem {
  const remind = text(k.remind_at);
  return {
    id: k.id, message_id: text(k.message_id), channel_id: text(k.channel_id), note: text(k.note),
    remind_at: time(remind) === null ? null : remind, completed_at: text(k.completed_at), created_at: text(k.created_at) ?? "",
  };
}

export function scheduledMessage(k: Keyed): Scheduled | null {
  const channel = text(k.channel_id);
  const sendAt = text(k.send_at);
  if (!channel || !sendAt) return null;
  return { id: k.id, channel_id: channel, content: text(k.content) ?? "", send_at: sendAt, thread_id: text(k.thread_id) };
}

/** Items of a tab: with a reminder first (soonest first), then the rest, newest first. */
export function savedOrder(items: readonly SavedItem[], completed: boolean): SavedItem[] {
  return items
    .filter((i) => (i.completed_at !== null) === completed)
    .sort((a, b) => {
      const ra = time(a.remind_at);
      const rb = time(b.remind_at);
      if (ra !== null && rb !== null) return ra - rb;
      if (ra !== null || rb !== null) return ra !== null ? -1 : 1;
      return (time(b.created_at) ?? 0) - (time(a.created_at) ?? 0);
    });
}

export const isOverdue = (i: SavedItem, now: number) => i.completed_at === null && (time(i.remind_at) ?? Infinity) <= now;

export const scheduledOrder = (list: readonly Scheduled[]) => [...list].sort((a, b) => (time(a.send_at) ?? 0) - (time(b.send_at) ?? 0));
