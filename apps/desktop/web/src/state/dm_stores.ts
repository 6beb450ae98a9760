// Direct conversations hidden up to a message, and blocked users. Both guard late answers
// with a generation counter that `reset` increments.
import { createStore } from "zustand/vanilla";
import { without } from "./maps";
import { path, restRequest } from "./rest";
import type { Id } from "./types";

const newer = (a: Id | undefined, b: Id) => (a !== undefined && a >= b ? a : b);

interface HiddenState {
  hidden: Record<Id, Id>;
  generation: number;
}

export const hiddenDmStore = createStore<HiddenState>(() => ({ hidden: {}, generation: 0 }));

export const hiddenDms = {
  reset(): void {
    hiddenDmStore.setState((s) => ({ hidden: {}, generation: s.generation + 1 }));
  },
  apply(map: Record<Id, Id>): void {
    const current = hiddenDmStore.getState().hidden;
    let next: Record<Id, Id> | null = null;
    for (const [channel, message] of Object.entries(map)) {
      if (typeof message !== "string") continue;
      const kept = newer(current[channel], message);
      if (kept !== current[channel]) (next ??= { ...current })[channel] = kept;
    }
    if (next) hiddenDmStore.setState({ hidden: next });
  },
  async refresh(): Promise<void> {
    const generation = hiddenDmStore.getState().generation;
    const map = await restRequest<Record<Id, Id>>("GET", "/dms/hidden");
    if (hiddenDmStore.getState().generation !== generation) return;
    if (map && typeof map === "object" && !Array.isArray(map)) hiddenDms.apply(map);
  },
  async hide(channelId: Id, messageId: Id): Promise<void> {
    const generation = hiddenDmStore.getState().generation;
    await restRequest("PUT", path`/dms/${channelId}/hide`, { body: { message_id: messageId } });
    if (hiddenDmStore.getState().generation !== generation) return;
    hiddenDms.apply({ [channelId]: messageId });
  },
};

interface BlockState {
  blocked: Record<Id, true>;
  generation: number;
}

export const blockStore = createStore<BlockState>(() => ({ blocked: {}, generation: 0 }));

export const blocks = {
  reset(): void {
    blockStore.setState((s) => ({ blocked: {}, generation: s.generation + 1 }));
  },
  async refresh(): Promise<void> {
    const generation = blockStore.getState().generation;
    const ids = await restRequest<Id[]>("GET", "/users/@me/blocks");
    if (blockStore.getState().generation !== generation || !Array.isArray(ids)) return;
    const blocked: Record<Id, true> = {};
    for (const id of ids) if (typeof id === "string") blocked[id] = true;
    blockStore.setState({ blocked });
  },
  async set(userId: Id, block: boolean): Promise<void> {
    const generation = blockStore.getState().generation;
    await restRequest(block ? "PUT" : "DELETE", path`/users/@me/blocks/${userId}`);
    if (blockStore.getState().generation !== generation) return;
    const current = blockStore.getState().blocked;
    blockStore.setState({ blocked: block ? { ...current, [userId]: true } : without(current, userId) });
  },
};
