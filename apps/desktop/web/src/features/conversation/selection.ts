// Several messages of a direct conversation chosen for deletion.
import { createStore } from "zustand/vanilla";
import { CommandBridge } from "../../bridge";
import { onSessionReset, path, restRequest, type Id } from "../../state";

export interface Selection {
  channelId: Id | null;
  ids: Id[];
}

export const selectionStore = createStore<Selection>(() => ({ channelId: null, ids: [] }));

/** Largest number of ids one hide request may carry. */
export const kHideChunk = 100;

export const startSelection = (channelId: Id, messageId: Id) => selectionStore.setState({ channelId, ids: [messageId] });
export const endSelection = () => selectionStore.setState({ channelId: null, ids: [] });
onSessionReset(endSelection);

export function toggleSelected(id: Id): void {
  const { ids } = selectionStore.getState();
  selectionStore.setState({ ids: ids.includes(id) ? ids.filter((x) => x !== id) : [...ids, id] });
}

// Each id leaves the selection as soon as its deletion is done, so a retry after a partial
// failure starts with the messages that remain.
const dropDone = (done: Id[]) => {
  const gone = new Set(done);
  selectionStore.setState((s) => ({ ids: s.ids.filter((id) => !gone.has(id)) }));
};

/** Hides the selected messages for this user, in chunks of at most 100. */
export async function hideSelected(channelId: Id, ids: readonly Id[]): Promise<void> {
  for (let i = 0; i < ids.length; i += kHideChunk) {
    const chunk = ids.slice(i, i + kHideChunk);
    await restRequest("POST", path`/channels/${channelId}/messages/hide`, { body: { message_ids: chunk } });
    dropDone(chunk);
  }
}

/** Deletes the selected messages for everyone, one after another, in order. */
export async function deleteSelected(channelId: Id, ids: readonly Id[]): Promise<void> {
  for (const id of ids) {
    await CommandBridge.deleteMessage(channelId, id);
    dropDone([id]);
  }
}
