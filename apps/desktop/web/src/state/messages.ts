// Pure helpers on message lists and read states, shared by the reducer and the actions.
import type { Id, Message, ReadState, ReplyPreview } from "./types";

/** Inserts or replaces a message, keeping the list ascending by id (text order). */
export function mergeMessage(list: readonly Message[], message: Message): Message[] {
  const at = list.findIndex((m) => m.id === message.id);
  if (at >= 0) {
    const out = list.slice();
    out[at] = message;
    return out;
  }
  const last = list[list.length - 1];
  if (!last || message.id > last.id) return [...list, message];
  return [...list, message].sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
}

/** Merges every message of `extra` missing from `list`. */
export function mergeMissing(list: readonly Message[], extra: readonly Message[]): Message[] {
  const ids = new Set(list.map((m) => m.id));
  let out = list as Message[];
  for (const m of extra) if (!ids.has(m.id)) out = mergeMessage(out, m);
  return out;
}

const kExcerptChars = 160;

export function replyPreview(message: Message): ReplyPreview | null {
  if (message.deleted) return null;
  const first = message.attachments?.[0];
  const embed = message.embeds?.[0];
  const text =
    message.content ||
    (first?.content_type?.startsWith("image/") ? "사진" : first?.filename) ||
    message.p2p_files?.[0]?.filename ||
    embed?.title ||
    embed?.description ||
    "메시지";
  return {
    author_id: message.author?.user_id ?? null,
    author_name: message.author?.name ?? "",
    excerpt: [...text].slice(0, kExcerptChars).join(""),
    thread_id: message.also_in_channel ? null : (message.thread_id ?? null),
  };
}

/**
 * Replaces (or, without a new message, removes) one message and refreshes the reply
 * previews of the messages that reply to it. A deleted message is never brought back;
 * a poll never goes back to an older version.
 */
export function replaceMessage(list: readonly Message[], id: Id, next?: Message): Message[] {
  const at = list.findIndex((m) => m.id === id);
  const replies = list.some((m) => m.reply_to === id);
  if (at < 0 && !replies) return list as Message[];
  let out = list.slice();
  let stored = at >= 0 ? out[at] : undefined;
  if (stored) {
    if (!next) {
      out.splice(at, 1);
      stored = undefined;
    } else if (stored.deleted && !next.deleted) {
      stored = { ...stored, thread: next.thread ?? null };
      out[at] = stored;
    } else {
      const oldTool = stored.chat_tool;
      const keepPoll =
        oldTool?.kind === "poll" &&
        next.chat_tool?.kind === "poll" &&
        (oldTool.version ?? 0) > (next.chat_tool.version ?? 0);
      stored = keepPoll ? { ...next, chat_tool: oldTool } : next;
      out[at] = stored;
    }
  }
  const source = next && stored ? stored : next;
  const preview = source ? replyPreview(source) : null;
  out = out.map((m) => (m.reply_to === id && !m.deleted && m.reply_preview ? { ...m, reply_preview: preview } : m));
  return out;
}

export interface ReadCounters {
  unread: boolean;
  mentions: number;
}

export function readCounters(rs: ReadState | undefined): ReadCounters {
  if (!rs) return { unread: false, mentions: 0 };
  const unread =
    rs.unread_count !== 0 && !!rs.last_message_id && (!rs.last_read_id || rs.last_message_id > rs.last_read_id);
  if (!unread) return { unread, mentions: 0 };
  const limit = typeof rs.unread_count === "number" ? rs.unread_count : Infinity;
  return { unread, mentions: Math.min(rs.mention_count ?? 0, limit) };
}

export function unreadMessages(rs: ReadState | undefined): number {
  if (!readCounters(rs).unread || !rs) return 0;
  return typeof rs.unread_count === "number" ? rs.unread_count : Math.max(1, rs.mention_count ?? 0);
}
