// Re-reads the unread counters from the server, applying only what did not change meanwhile.
import { getState, isObject, restRequest, sessionStore, without, type Id, type ReadState } from "../../state";

interface UnreadAnswer {
  reads?: ReadState[];
  thread_badges?: Record<Id, [Id, number]>;
}

const sameRead = (a: ReadState, b: ReadState) =>
  a.last_message_id === b.last_message_id && a.last_read_id === b.last_read_id && a.mention_count === b.mention_count && a.unread_count === b.unread_count;

const isBadge = (v: unknown): v is [Id, number] => Array.isArray(v) && typeof v[0] === "string" && typeof v[1] === "number";

export async function refreshUnread(): Promise<void> {
  const before = getState();
  if (before.phase !== "app" || !before.me) return;
  let answer: UnreadAnswer;
  try {
    answer = (await restRequest<UnreadAnswer>("GET", "/users/@me/unread")) ?? {};
  } catch {
    return;
  }
  const s = getState();
  if (s.phase !== "app" || s.me?.user.id !== before.me.user.id || s.serverUrl !== before.serverUrl || s.channels !== before.channels) return;
  let reads = s.reads;
  for (const rs of Array.isArray(answer.reads) ? answer.reads : []) {
    if (!isObject(rs) || typeof rs.channel_id !== "string") continue;
    const current = s.reads[rs.channel_id];
    if (current !== before.reads[rs.channel_id]) continue;
    if (current && sameRead(current, rs)) continue;
    if (reads === s.reads) reads = { ...s.reads };
    reads[rs.channel_id] = rs;
  }
  const badges = isObject(answer.thread_badges) ? answer.thread_badges : {};
  let unreadThreads = s.unreadThreads;
  let threadBadges = s.threadBadges;
  for (const root of new Set([...Object.keys(s.unreadThreads), ...Object.keys(badges)])) {
    if (s.threadBadges[root] !== before.threadBadges[root]) continue;
    const badge = badges[root];
    if (isBadge(badge)) {
      if (!unreadThreads[root]) unreadThreads = { ...unreadThreads, [root]: true };
      const old = threadBadges[root];
      if (!old || old[0] !== badge[0] || old[1] !== badge[1]) threadBadges = { ...threadBadges, [root]: badge };
    } else {
      unreadThreads = without(unreadThreads, root);
      threadBadges = without(threadBadges, root);
    }
  }
  if (reads !== s.reads || unreadThreads !== s.unreadThreads || threadBadges !== s.threadBadges) {
    sessionStore.setState({ reads, unreadThreads, threadBadges });
  }
}
