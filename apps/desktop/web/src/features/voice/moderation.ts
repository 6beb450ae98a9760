// The moderation requests a voice room needs (block, appoint, disconnect, move), each answer
// stored as the channel's moderation record.
import { applyEvent, errorText, getState as session, path, restRequest, type Id } from "../../state";
import { join, setNotice } from "./store";
import { M } from "./texts";

async function moderate(method: "PUT" | "DELETE" | "POST", target: string, body?: unknown): Promise<void> {
  const record: unknown = await restRequest(method, target, body === undefined ? {} : { body });
  if (record && typeof record === "object" && typeof (record as { channel_id?: unknown }).channel_id === "string") {
    applyEvent({ t: "channel_moderation", d: record });
  }
}

/** The text for a failed moderation request. */
export function moderationErrorText(error: unknown, kick = false): string {
  const text = errorText(error);
  if (/voice server/i.test(text)) return M.voiceServer;
  if (kick && /forbidden|cannot disconnect/i.test(text)) return M.noKick;
  if (/forbidden|cannot moderate|only the channel/i.test(text)) return M.noRight;
  return text;
}

export const setBlock = (channelId: Id, userId: Id, change: { mic: boolean } | { camera: boolean }) =>
  moderate("PUT", path`/channels/${channelId}/voice/blocks/${userId}`, change);

export const setModerator = (channelId: Id, userId: Id, on: boolean) =>
  moderate(on ? "PUT" : "DELETE", path`/channels/${channelId}/moderators/${userId}`);

export const disconnectParticipant = (channelId: Id, userId: Id) => moderate("DELETE", path`/channels/${channelId}/voice/participants/${userId}`);

/** Moves a participant to another voice room; moving myself simply joins it. */
export async function moveParticipant(fromId: Id, userId: Id, targetId: Id): Promise<void> {
  const s = session();
  if (s.me?.user.id === userId) {
    await join(targetId);
    return;
  }
  const name = s.members[userId]?.user.display_name || M.nameFallback;
  try {
    await moderate("POST", path`/channels/${fromId}/voice/move`, { user_id: userId, channel_id: targetId });
    setNotice(M.moved(name, s.channels[targetId]?.name || M.targetFallback));
  } catch (e) {
    const text = errorText(e);
    if (/cannot move|forbidden/i.test(text)) setNotice(M.moveNoRight(name));
    else if (/cannot join the destination/i.test(text)) setNotice(M.moveCannotJoin(name));
    else if (/not in this voice channel/i.test(text)) setNotice(M.moveGone(name));
    else setNotice(M.moveFailed(text));
  }
}
