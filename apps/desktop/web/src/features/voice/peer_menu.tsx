// The per-peer menu of a voice room (volume, muting, order, the moderation part) and the
// volume slider it shares with the participants panel.
import { channelLevelLabel, memberChannelRole, useSession, type Id } from "../../state";
import { FloatingLayer } from "../../ui";
import { ParticipantModeration } from "../admin";
import { voice } from "./store";
import { M, U } from "./texts";
import { useVoice } from "./ui";

const percent = (v: number) => `${Math.round(v * 100)}%`;

export function VolumeSlider({ userId }: { userId: Id }) {
  const setting = useVoice((s) => s.peers[userId]);
  const volume = setting?.volume ?? 1;
  return (
    <span className="voice-volume">
      <input type="range" min={0} max={200} step={5} value={Math.round(volume * 100)} aria-label={U.userVolume} onChange={(e) => voice.setPeerVolume(userId, Number(e.target.value) / 100)} />
      <button type="button" title={volume === 1 ? U.defaultVolume : U.backTo100} onClick={() => voice.resetPeer(userId)}>
        {setting?.muted ? U.muted : percent(volume)}
      </button>
    </span>
  );
}

export function PeerMenu({ channelId, userId, at, onClose }: { channelId: Id; userId: Id; at: { x: number; y: number }; onClose: () => void }) {
  const member = useSession((s) => s.members[userId]);
  const role = useSession((s) => memberChannelRole(s, channelId, userId));
  const setting = useVoice((s) => s.peers[userId]);
  const deafened = useVoice((s) => s.deafened);
  const hasOrder = useVoice((s) => (s.order[channelId]?.length ?? 0) > 0);
  const label = channelLevelLabel[role];
  return (
    <FloatingLayer anchor={at} onClose={onClose} className="menu voice-peer-menu">
      {role !== "admin" && (
        <h3>
          {member?.user.display_name ?? M.nameFallback}
          {label && <small> {label}</small>}
        </h3>
      )}
      <label>
        {U.userVolume} <VolumeSlider userId={userId} />
      </label>
      <label title={U.onlyMe}>
        <input type="checkbox" checked={!!setting?.muted} onChange={() => voice.togglePeerMute(userId)} /> {U.mute}
      </label>
      {setting && (
        <button type="button" onClick={() => voice.resetPeer(userId)}>
          {U.resetPeer}
        </button>
      )}
      {deafened && <p className="hint">{U.deafenedHint}</p>}
      <button type="button" disabled={!hasOrder} onClick={() => voice.resetOrder(channelId)}>
        {U.resetOrder}
      </button>
      {!hasOrder && <p className="hint">{U.orderHint}</p>}
      <ParticipantModeration channelId={channelId} userId={userId} onClose={onClose} />
    </FloatingLayer>
  );
}
