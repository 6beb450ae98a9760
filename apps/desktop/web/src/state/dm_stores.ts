// Direct conversations hidden up to a message, and blocked users. Both guard late answers
// with a generation counter that `reset` increments.
import { createStore } from "zustand/vanilla";
import { without } from "./maps";
import { path, restRequest } from "./rest";
import type { Id } from "./types";

type Generational<K extends string, V> = Record<K, Record<Id, V>> & { generation: number };

/**
 * A store of one map (under `key`) that `reset` empties; `guard` applies an answer only when
 * no reset came between the request and its answer.
 */
function generational<K extends string, V>(key: K) {
  const empty = () => ({ [key]: {} }) as Record<K, Record<Id, V>>;
  const store = createStore<Generational<K, V>>(() => ({ ...empty(), generation: 0 }));
  return {
    store,
    map: (): Record<Id, V> => store.getState()[key],
    put: (map: Record<Id, V>) => store.setState({ [key]: map } as Partial<Generational<K, V>>),
    reset: () => store.setState((s) => ({ ...empty(), generation: s.generation + 1 })),
    async guard<T>(request: Promise<T>, apply: (answer: T) => void): Promise<void> {
      const generation = store.getState().generation;
      const answer = await request;
      if (store.getState().generation === generation) apply(answer);
    },
  };
}

const newer = (a: Id | undefined, b: Id) => (a !== undefined && a >= b ? a : b);

const hidden = generational<"hidden", Id>("hidden");
export const hiddenDmStore = hidden.store;

export const hiddenDms = {
  reset: hidden.reset,
  apply(map: Record<Id, Id>): void {
    const current = hidden.map();
    let next: Record<Id, Id> | null = null;
    for (const [channel, message] of Object.entries(map)) {
      if (typeof message !== "string") continue;
      const kept = newer(current[channel], message);
      if (kept !== current[channel]) (next ??= { ...current })[channel] = kept;
    }
    if (next) hidden.put(next);
  },
  refresh: () =>
    hidden.guard(restRequest<Record<Id, Id>>("GET", "/dms/hidden"), (map) => {
      if (map && typeof map === "object" && !Array.isArray(map)) hiddenDms.apply(map);
    }),
  hide: (channelId: Id, messageId: Id) =>
    hidden.guard(restRequest("PUT", path`/dms/${channelId}/hide`, { body: { message_id: messageId } }), () =>
      hiddenDms.apply({ [channelId]: messageId }),
    ),
};

const blocked = generational<"blocked", true>("blocked");
export const blockStore = blocked.store;

export const blocks = {
  reset: blocked.reset,
  refresh: () =>
    blocked.guard(restRequest<Id[]>("GET", "/users/@me/blocks"), (ids) => {
      if (!Array.isArray(ids)) return;
      const map: Record<Id, true> = {};
      for (const id of ids) if (typeof id === "string") map[id] = true;
      blocked.put(map);
    }),
  set: (userId: Id, block: boolean) =>
    blocked.guard(restRequest(block ? "PUT" : "DELETE", path`/users/@me/blocks/${userId}`), () => {
      const current = blocked.map();
      blocked.put(block ? { ...current, [userId]: true } : without(current, userId));
    }),
};
