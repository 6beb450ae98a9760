// Voice rooms: the room store, its hooks into the application store, and (lazily) its screens.
import { integrations } from "../../app/integrations";
import { hooks, readText, StorageKeys, type ServerEvent } from "../../state";
import { watchAudioWake } from "./audio";
import { leave, movedTo, voiceStore, watchVisibility, type VoiceMove } from "./store";

export { voiceStore, voice, myBlock, approvalNeeded, registerWants, sortByOrder, type VoiceState, type WantSet } from "./store";
export { voiceSoundCue, wakeAudio, sharedAudio } from "./audio";
export type { MediaRoom, RemotePeer, TrackSource } from "./room";

function onEvent(event: ServerEvent): void {
  if (event.t === "voice_move" && event.d && typeof event.d === "object") {
    const move = event.d as Partial<VoiceMove>;
    if (typeof move.from_channel_id === "string" && typeof move.channel_id === "string") movedTo(move as VoiceMove);
  }
}

// A room whose chat is hidden takes the whole main area; a direct call starts without its chat.
function coversChat(channelId: string): boolean {
  const v = voiceStore.getState();
  if (v.channelId !== channelId) return false;
  return v.callId !== null || readText(StorageKeys.voiceChat) === "off";
}

hooks.inVoiceCall = () => voiceStore.getState().room !== null;
hooks.leaveVoice = () => leave();
hooks.voiceCoversChat = coversChat;
integrations.afterEvent.push(onEvent);
integrations.subscriptions.push(watchAudioWake, watchVisibility);
