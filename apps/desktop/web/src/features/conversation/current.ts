// Whether a message shown in a dialog is still the one the store holds.
import type { Message, SessionState } from "../../state";

/** The message as the store holds it now: undefined when it is not loaded, null when gone. */
export function currentOf(s: Pick<SessionState, "messages" | "threads">, m: Message): Message | null | undefined {
  const lists = [s.messages[m.channel_id], ...(m.thread_id ? [s.threads[m.thread_id]?.messages] : [])].filter((l): l is Message[] => !!l);
  if (!lists.length) return undefined;
  const found = lists.map((l) => l.find((x) => x.id === m.id)).find((x) => !!x);
  return found && !found.deleted ? found : null;
}

/** Deleted, or edited since it was shown. */
export function isStale(current: Message | null | undefined, seen: Message): boolean {
  return current === null || (current !== undefined && (current.edited_at ?? null) !== (seen.edited_at ?? null));
}
