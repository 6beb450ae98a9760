// The room page of a channel: header, lobby card or call view, with the chat beside it.
import { useState, type ReactNode } from "react";
import { integrations } from "../../app/integrations";
import { hasPermission, openPanel, readText, StorageKeys, useSession, writeText, type Id } from "../../state";
import { Avatar, conversationName } from "../../ui";
import { blockText, CameraButton, HeadsetButton, LeaveButton, MicButton, MicRequestButton, ScreenButton, SettingsButton, useRoom, useVoice } from "./ui";
import { Gallery } from "./gallery";
import { PeerMenu } from "./peer_menu";
import { myBlock, voice } from "./store";
import { U } from "./texts";
import { voiceExtensions } from "./extensions";

function useParticipants(channelId: Id) {
  const map = useSession((s) => s.voice[channelId]);
  return Object.values(map ?? {}).sort((a, b) => a.joined_at.localeCompare(b.joined_at));
}

function isDirectPair(channel: { kind: string; recipients?: unknown[] } | undefined): boolean {
  return channel?.kind === "dm" && (channel.recipients?.length ?? 0) <= 2;
}

export function Lobby({ channelId }: { channelId: Id }) {
  const channel = useSession((s) => s.channels[channelId]);
  const members = useSession((s) => s.members);
  const people = useParticipants(channelId);
  const waiting = useVoice((s) => s.waiting && s.channelId === channelId);
  const connecting = useVoice((s) => s.connecting && s.channelId === channelId);
  const error = useVoice((s) => s.error);
  const Banner = voiceExtensions.lobbyBanner;
  const direct = isDirectPair(channel);
  const canConnect = hasPermission(channel?.my_permissions, "CONNECT");
  const label = connecting ? U.connecting : !canConnect ? U.noConnect : direct ? U.ring : people.length > 0 ? U.join : U.begin;
  const press = () => (direct ? integrations.startCall(channelId) : void voice.join(channelId));
  return (
    <section className="voice-lobby">
      {direct ? (
        <p>{U.dmLobby}</p>
      ) : people.length > 0 ? (
        <div className="voice-lobby-people">
          <span>{U.present(people.length)}</span>
          {people.slice(0, 8).map((p) => (
            <Avatar key={p.user_id} userId={p.user_id} name={members[p.user_id]?.user.display_name ?? ""} picture={members[p.user_id]?.user.avatar_url} size={28} />
          ))}
        </div>
      ) : (
        <p>{U.nobody}</p>
      )}
      {Banner && <Banner channelId={channelId} />}
      {waiting ? (
        <>
          <p className="voice-waiting">{U.waiting}</p>
          <button type="button" onClick={() => void voice.leave()}>
            {U.cancelRequest}
          </button>
        </>
      ) : (
        <button type="button" className="primary voice-join" disabled={!canConnect || connecting} onClick={press}>
          {label}
        </button>
      )}
      {error && <p className="voice-error" role="alert">{error}</p>}
    </section>
  );
}

export function CallView({ channelId, direct }: { channelId: Id; direct: boolean }) {
  const room = useRoom();
  const error = useVoice((s) => s.error);
  useSession((s) => s.channelMod[channelId]);
  const block = blockText(myBlock(channelId));
  const [menu, setMenu] = useState<{ userId: Id; x: number; y: number } | null>(null);
  const Banner = voiceExtensions.callBanner;
  const Captions = voiceExtensions.captions;
  const Control = voiceExtensions.control;
  return (
    <section className="voice-call">
      {Banner && <Banner channelId={channelId} />}
      <Gallery channelId={channelId} direct={direct} onPeerMenu={(userId, at) => setMenu({ userId, ...at })} />
      {Captions && <Captions channelId={channelId} />}
      {room && !room.canPlaybackAudio && (
        <button type="button" className="voice-start-audio" onClick={() => void voice.startAudio()}>
          {U.startAudio}
        </button>
      )}
      {(block ?? error) && <p className="voice-error" role="alert">{block ?? error}</p>}
      <MicRequestButton />
      <div className="voice-controls">
        <MicButton />
        <HeadsetButton />
        <CameraButton />
        <ScreenButton />
        {Control && <Control channelId={channelId} />}
        <SettingsButton />
        <LeaveButton />
      </div>
      {menu && <PeerMenu channelId={channelId} userId={menu.userId} at={{ x: menu.x, y: menu.y }} onClose={() => setMenu(null)} />}
    </section>
  );
}

function RoomPage({ channelId, chat }: { channelId: Id; chat: ReactNode }) {
  const channel = useSession((s) => s.channels[channelId]);
  const meId = useSession((s) => s.me?.user.id);
  const inRoom = useVoice((s) => s.channelId === channelId && s.room !== null);
  const callId = useVoice((s) => (s.channelId === channelId ? s.callId : null));
  const joiningCall = useVoice((s) => s.channelId === channelId && s.callId !== null && s.room === null);
  const room = useRoom();
  const people = useParticipants(channelId);
  const [chatShown, setChatShown] = useState(() => readText(StorageKeys.voiceChat) !== "off");
  const [shareChat, setShareChat] = useState(false);
  const highlighted = useSession((s) => s.highlight !== null && s.activeId === channelId);
  const sharing = inRoom && !!room && (room.local.isScreenShareEnabled || room.remotes().some((p) => p.publications().some((x) => x.source === "screen_share")));
  if (!channel) return null;
  const direct = callId !== null;
  const name = conversationName(channel, meId);
  const connected = room ? room.remotes().length + 1 : 0;
  // A message to highlight needs the chat, whatever the toggle says.
  const showChat = highlighted || (direct ? false : sharing ? shareChat : chatShown);
  const toggleChat = () => {
    if (sharing) setShareChat(!shareChat);
    else {
      writeText(StorageKeys.voiceChat, chatShown ? "off" : null);
      setChatShown(!chatShown);
    }
  };
  return (
    <div className={`voice-room-page ${showChat ? "with-chat" : ""}`}>
      <div className="voice-room-main">
        <header className="voice-room-header">
          <h2>{name}</h2>
          {direct ? (
            <span>{connected >= 2 ? U.inCall : U.connecting}</span>
          ) : (
            <>
              <button type="button" title={U.rosterTitle} onClick={() => openPanel({ kind: "voice", channelId })}>
                {U.roster(people.length)}
              </button>
              <button type="button" aria-pressed={showChat} title={showChat ? U.hideChat : U.showChat} onClick={toggleChat}>
                {U.chat}
              </button>
            </>
          )}
        </header>
        {inRoom ? (
          <CallView channelId={channelId} direct={direct} />
        ) : joiningCall ? (
          <section className="voice-lobby">
            <p>{U.callConnecting}</p>
            <button type="button" onClick={() => void voice.leave()}>
              {U.callCancel}
            </button>
          </section>
        ) : (
          <Lobby channelId={channelId} />
        )}
      </div>
      {showChat && <div className="voice-room-chat">{chat}</div>}
    </div>
  );
}

/** The room page, with the channel's chat as its children. */
export default function VoiceRoom({ channelId, children }: { channelId: Id; children: ReactNode }) {
  return <RoomPage channelId={channelId} chat={children} />;
}

export { isDirectPair };
