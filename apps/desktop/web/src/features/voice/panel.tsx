// The participants panel with per-peer volume, and the per-peer menu with its moderation part.
import { channelLevelLabel, memberChannelRole, moderationAbilities, sessionStore, useSession, type Id } from "../../state";
import { Avatar, FloatingLayer, conversationName } from "../../ui";
import { ParticipantModeration } from "../admin";
import { Lobby } from "./room_page";
import { voice } from "./store";
import { M, U } from "./texts";
import { HeadsetButton, MicButton, blockText, useRoom, useVoice } from "./ui";

const percent = (v: number) => `${Math.round(v * 100)}%`;

function VolumeSlider({ userId }: { userId: Id }) {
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

/** Side panel "음성대화": the room's people and my playback settings for each. */
export default function ParticipantsPanel({ panel }: { panel: Record<string, unknown> }) {
  const channelId = typeof panel.channelId === "string" ? panel.channelId : "";
  const channel = useSession((s) => s.channels[channelId]);
  const meId = useSession((s) => s.me?.user.id);
  const members = useSession((s) => s.members);
  const inRoom = useVoice((s) => s.channelId === channelId && s.room !== null);
  const room = useRoom();
  const peers = useVoice((s) => s.peers);
  useSession((s) => s.channelMod[channelId]);
  if (!channel) return null;
  const name = conversationName(channel, meId);
  const title = channel.kind === "dm" ? name : `# ${name}`;
  const remotes = inRoom && room ? room.remotes() : [];
  const s = sessionStore.getState();
  return (
    <section className="voice-panel">
      <header>
        <h3>{U.panelTitle}</h3>
        <small>{title}</small>
      </header>
      {inRoom ? (
        <>
          <p>{U.participants(remotes.length + 1)}</p>
          <div className="voice-panel-me">
            <Avatar userId={meId ?? ""} name={members[meId ?? ""]?.user.display_name ?? ""} size={28} />
            <MicButton />
            <HeadsetButton />
          </div>
          {remotes.map((p) => {
            const ab = moderationAbilities(s, channelId, p.identity);
            const level = channelLevelLabel[ab.role];
            const micOn = p.publications().some((x) => x.source === "microphone" && !x.muted);
            const blocked = blockText(ab.block);
            const muted = peers[p.identity]?.muted;
            return (
              <div key={p.identity} className="voice-panel-row">
                <Avatar userId={p.identity} name={members[p.identity]?.user.display_name ?? ""} size={28} />
                <span>{members[p.identity]?.user.display_name ?? M.nameFallback}</span>
                {level && <small>{level}</small>}
                {(blocked || !micOn) && <small className="voice-mic-off">{blocked ?? U.micOff}</small>}
                <button type="button" onClick={() => voice.togglePeerMute(p.identity)}>
                  {muted ? U.unmutePeer : U.mutePeer}
                </button>
                <VolumeSlider userId={p.identity} />
              </div>
            );
          })}
          <p className="hint">{U.volumeHint}</p>
        </>
      ) : (
        <>
          <h4>{U.lobbyTitle(name)}</h4>
          <Lobby channelId={channelId} />
        </>
      )}
    </section>
  );
}
