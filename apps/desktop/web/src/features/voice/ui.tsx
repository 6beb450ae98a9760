// Pieces shared by the room page, the participants panel and the status bar.
import { useStore } from "zustand";
import { hasPermission, setModal, useSession, type Id } from "../../state";
import { approvalNeeded, myBlock, voice, voiceStore, type VoiceState } from "./store";
import { T, U } from "./texts";

export const useVoice = <R,>(select: (s: VoiceState) => R): R => useStore(voiceStore, select);

/** The room state that the controls read; `version` makes changes inside the room re-render. */
export function useRoom() {
  useVoice((s) => s.version);
  return useVoice((s) => s.room);
}

export function blockText(block: { mic: boolean; camera: boolean } | undefined): string | null {
  if (!block) return null;
  if (block.mic && block.camera) return T.bothBlocked;
  if (block.mic) return T.micBlocked;
  if (block.camera) return T.cameraBlocked;
  return null;
}

function useMyChannel(channelId: Id | null) {
  const perms = useSession((s) => (channelId ? s.channels[channelId]?.my_permissions : undefined));
  useSession((s) => (channelId ? s.channelMod[channelId] : undefined));
  return { perms, block: myBlock(channelId) };
}

export function MicButton() {
  const room = useRoom();
  const channelId = useVoice((s) => s.channelId);
  const { perms, block } = useMyChannel(channelId);
  const on = room?.local.isMicrophoneEnabled ?? false;
  const approval = approvalNeeded(room);
  const disabled = !room || (!on && (!hasPermission(perms, "SPEAK") || !!block?.mic || approval));
  const title = block?.mic ? T.micBlocked : approval ? U.needApproval : U.mic;
  return (
    <button type="button" className={`voice-btn mic ${on ? "on" : "off"}`} aria-pressed={on} disabled={disabled} title={title} onClick={() => void voice.toggleMic()}>
      {U.mic}
    </button>
  );
}

export function HeadsetButton() {
  const deafened = useVoice((s) => s.deafened);
  return (
    <button type="button" className={`voice-btn headset ${deafened ? "off" : "on"}`} aria-pressed={!deafened} title={deafened ? U.headsetOn : U.headsetOff} onClick={() => void voice.toggleDeafen()}>
      {deafened ? U.headsetOn : U.headsetOff}
    </button>
  );
}

export function CameraButton() {
  const room = useRoom();
  const channelId = useVoice((s) => s.channelId);
  const { perms, block } = useMyChannel(channelId);
  const on = room?.local.isCameraEnabled ?? false;
  return (
    <button type="button" className={`voice-btn camera ${on ? "on" : "off"}`} aria-pressed={on} disabled={!room || !hasPermission(perms, "VIDEO") || !!block?.camera} title={U.camera} onClick={() => void voice.toggleCamera()}>
      {U.camera}
    </button>
  );
}

export function ScreenButton() {
  const room = useRoom();
  const channelId = useVoice((s) => s.channelId);
  const { perms } = useMyChannel(channelId);
  if (typeof navigator === "undefined" || !navigator.mediaDevices || !("getDisplayMedia" in navigator.mediaDevices)) return null;
  const on = room?.local.isScreenShareEnabled ?? false;
  return (
    <button type="button" className={`voice-btn screen ${on ? "on" : "off"}`} aria-pressed={on} disabled={!room || !hasPermission(perms, "SCREEN_SHARE")} title={U.screen} onClick={() => void voice.toggleScreen()}>
      {U.screen}
    </button>
  );
}

export function SettingsButton() {
  return (
    <button type="button" className="voice-btn settings" title={U.settings} onClick={() => setModal({ kind: "voiceDevices" })}>
      {U.settings}
    </button>
  );
}

export function LeaveButton() {
  const callId = useVoice((s) => s.callId);
  const waiting = useVoice((s) => s.waiting);
  const label = waiting ? U.cancelRequest : callId ? U.endCall : U.leave;
  return (
    <button type="button" className="voice-btn leave danger" onClick={() => void voice.leave()}>
      {label}
    </button>
  );
}

/** Shown when speaking needs a moderator's approval, I may speak and I am not blocked. */
export function MicRequestButton() {
  const room = useRoom();
  const channelId = useVoice((s) => s.channelId);
  const micRequest = useVoice((s) => s.micRequest);
  const { perms, block } = useMyChannel(channelId);
  if (!room || !approvalNeeded(room) || !hasPermission(perms, "SPEAK") || block?.mic) return null;
  const label = micRequest === "sending" ? U.micSending : micRequest ? U.micPending : U.micAsk;
  return (
    <button type="button" className="voice-mic-request" disabled={micRequest === "sending"} onClick={() => void voice.requestMic()}>
      {label}
    </button>
  );
}
