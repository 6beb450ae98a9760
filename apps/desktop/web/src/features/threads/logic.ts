// The pure parts of threads and activity: reading the server's lists, merging pages, who follows.
import { isObject, type Message } from "../../state";

export type ActivityKind = "mention" | "thread_reply" | "reaction";

export interface ActivityEntry {
  kind: ActivityKind;
  message: Message;
  actor_id: string | null;
  emoji: string | null;
  at: string;
}

const kKinds: readonly string[] = ["mention", "thread_reply", "reaction"];
const isMessage = (v: unknown): v is Message => isObject(v) && typeof v.id === "string" && typeof v.channel_id === "string" && isObject(v.author);

/** The entries of an activity page; entries missing their fields are skipped. */
export function readActivity(answer: unknown): ActivityEntry[] {
  if (!Array.isArray(answer)) return [];
  const out: ActivityEntry[] = [];
  for (const e of answer) {
    if (!isObject(e) || typeof e.kind !== "string" || !kKinds.includes(e.kind) || !isMessage(e.message) || typeof e.at !== "string") continue;
    out.push({ kind: e.kind as ActivityKind, message: e.message, actor_id: typeof e.actor_id === "string" ? e.actor_id : null, emoji: typeof e.emoji === "string" ? e.emoji : null, at: e.at });
  }
  return out;
}

export const activityKey = (e: ActivityEntry) => `${e.kind}|${e.message.id}|${e.actor_id ?? ""}|${e.emoji ?? ""}`;

/** A fresh first page in front of what is shown, each entry once. */
export function mergeFront(page: readonly ActivityEntry[], shown: readonly ActivityEntry[]): ActivityEntry[] {
  const seen = new Set(page.map(activityKey));
  return [...page, ...shown.filter((e) => !seen.has(activityKey(e)))];
}

/** Whether an entry is newer than the previous visit. */
export function isFresh(e: ActivityEntry, previous: string | null): boolean {
  if (previous === null) return false;
  const at = Date.parse(e.at);
  const before = Date.parse(previous);
  return Number.isFinite(at) && Number.isFinite(before) && at > before;
}

export interface ThreadEntry {
  root: Message;
  replies: Message[];
}

export function readThreads(answer: unknown): ThreadEntry[] {
  if (!Array.isArray(answer)) return [];
  return answer.flatMap((e) => (isObject(e) && isMessage(e.root) ? [{ root: e.root, replies: Array.isArray(e.replies) ? e.replies.filter(isMessage) : [] }] : []));
}

/** The stored flag, else whether the user wrote the root or a reply. */
export function isFollowing(stored: boolean | undefined, messages: readonly Message[], meId: string | null): boolean {
  if (stored !== undefined) return stored;
  return !!meId && messages.some((m) => m.author.user_id === meId);
}

/** The replies shown in the panel: not deleted, merged with this thread's own notices by time. */
export function panelReplies(messages: readonly Message[], ephemeral: readonly Message[], rootId: string): Message[] {
  const replies = messages.slice(1).filter((m) => !m.deleted);
  const mine = ephemeral.filter((m) => m.thread_id === rootId);
  return [...replies, ...mine].sort((a, b) => (a.created_at ?? "").localeCompare(b.created_at ?? "") || a.id.localeCompare(b.id));
}
