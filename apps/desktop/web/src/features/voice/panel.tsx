// The participants panel with per-peer volume.
import { channelLevelLabel, moderationAbilities, sessionStore, useSession } from "../../state";
import { Avatar, conversationName } from "../../ui";
import { VolumeSlider } from "./peer_menu";
import { Lobby } from "./room_page";
import { voice } from "./store";
import { M, U } from "./texts";
import { HeadsetButton, MicButton, blockText, useRoom, useVoice } from "./ui";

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
