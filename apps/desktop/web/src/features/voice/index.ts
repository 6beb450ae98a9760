// Voice rooms: the room store, its hooks into the application store, and (lazily) its screens.
import { integrations } from "../../app/integrations";
import { slots } from "../../app/slots";
import { getState as session, hooks, onSessionReset, openPanel, readText, select, StorageKeys, type ServerEvent } from "../../state";
import { watchAudioWake } from "./audio";
import { DevicesDialog, ParticipantsPanel, VoiceHeaderGate, VoiceRoomGate, VoiceSidebarGate, VoiceStatusGate } from "./slots";
import { leave, movedTo, resetVoice, voiceStore, watchVisibility, type VoiceMove } from "./store";

export { voiceStore, voice, myBlock, approvalNeeded, registerWants, sortByOrder, type VoiceState, type WantSet } from "./store";
export { voiceSoundCue, wakeAudio, sharedAudio } from "./audio";
export { voiceExtensions, type VoiceExtensions } from "./extensions";
export { openVoiceChannel } from "./sidebar_actions";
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

/** Entering or leaving a room closes the participants panel; entering selects the channel. */
function watchRoomPanel(): () => void {
  return voiceStore.subscribe((v, before) => {
    if ((v.room === null) === (before.room === null)) return;
    if (session().panel?.kind === "voice") openPanel(null);
    if (v.room && v.channelId && session().activeId !== v.channelId) select(v.channelId);
  });
}

hooks.inVoiceCall = () => voiceStore.getState().room !== null;
hooks.leaveVoice = () => leave();
hooks.voiceCoversChat = coversChat;
// Nothing of a room outlives its user: a room still open is left without its cue.
onSessionReset(() => {
  void leave(true);
  resetVoice();
});
integrations.afterEvent.push(onEvent);
integrations.subscriptions.push(watchAudioWake, watchVisibility, watchRoomPanel);
slots.voiceRoom = VoiceRoomGate;
slots.voiceStatus = VoiceStatusGate;
slots.voiceHeaderButton = VoiceHeaderGate;
slots.voiceSidebarRow = VoiceSidebarGate;
slots.panels.voice = ParticipantsPanel;
slots.modals.voiceDevices = DevicesDialog;
