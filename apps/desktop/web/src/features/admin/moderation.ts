// The channel moderation record: fetched once per channel when the ready snapshot lacked it,
// and replaced by "channel_moderation" events and by every answer that carries it.
import { applyEvent, getState, restRequest, type ChannelModeration, type Id } from "../../state";
import { idPath } from "./logic";

const inFlight = new Set<Id>();

export function applyModeration(record: unknown): void {
  if (record && typeof record === "object" && typeof (record as ChannelModeration).channel_id === "string") {
    applyEvent({ t: "channel_moderation", d: record });
  }
}

/** Loads the record of a channel once when it is missing (never for direct conversations). */
export async function ensureModeration(channelId: Id): Promise<void> {
  const s = getState();
  const channel = s.channels[channelId];
  if (!channel || channel.kind === "dm" || s.channelMod[channelId] || inFlight.has(channelId)) return;
  inFlight.add(channelId);
  try {
    applyModeration(await restRequest("GET", idPath`/channels/${channelId}/moderation`));
  } catch (error) {
    console.warn("moderation load failed", error instanceof Error ? error.message : String(error));
  } finally {
    inFlight.delete(channelId);
  }
}

/** Appoints or dismisses a moderator; the answer replaces the record. */
export async function setModerator(channelId: Id, userId: Id, on: boolean): Promise<void> {
  applyModeration(await restRequest(on ? "PUT" : "DELETE", idPath`/channels/${channelId}/moderators/${userId}`));
}
