// Actions other screens call without loading the dialogs: category order, the category
// move offer, moving voice participants and the blocked-participant notice.
import { errorText, getState, hasPermission, restRequest, type Id } from "../../state";
import { idPath, moveErrorText, rawMessage, reorderCategory } from "./logic";
import { T } from "./texts";

/** Whether the channel menu offers "카테고리 이동". */
export function canMoveToCategory(channelId: Id): boolean {
  const s = getState();
  const c = s.channels[channelId];
  return !!c && c.kind !== "dm" && !c.org_unit_id && s.categories.length > 0 && hasPermission(s.me?.permissions, "MANAGE_CHANNELS");
}

/** Moves a category one place up (−1) or down (+1); two position changes, the moved one first. */
export async function moveCategory(categoryId: Id, dir: -1 | 1): Promise<void> {
  for (const change of reorderCategory(getState().categories, categoryId, dir)) {
    await restRequest("PATCH", idPath`/categories/${change.id}`, { body: { position: change.position } });
  }
}

/** The notice shown to a participant whose microphone or camera a moderator switched off. */
export function blockNotice(block: { mic: boolean; camera: boolean } | undefined): string | null {
  if (!block) return null;
  if (block.mic && block.camera) return T.voice.blockedBoth;
  if (block.mic) return T.voice.blockedMic;
  if (block.camera) return T.voice.blockedCamera;
  return null;
}

/**
 * Moves a participant to another voice channel. Moving oneself only joins the target room
 * (through `join`); the returned text is the voice room's notice.
 */
export async function moveParticipant(sourceId: Id, userId: Id, targetId: Id, join: (channelId: Id) => void): Promise<string | null> {
  const s = getState();
  if (s.me?.user.id === userId) {
    join(targetId);
    return null;
  }
  const name = s.members[userId]?.user.display_name ?? T.voice.participant;
  try {
    await restRequest("POST", idPath`/channels/${sourceId}/voice/move`, { body: { user_id: userId, channel_id: targetId } });
    return T.voice.moved(name, s.channels[targetId]?.name ?? T.voice.voiceChannel);
  } catch (e) {
    return moveErrorText(rawMessage(e), name, errorText(e));
  }
}
