// The conversation header's room button, and the participant rows under voice channels.
import { useRef, useState, type PointerEvent } from "react";
import { integrations } from "../../app/integrations";
import { canMoveVoiceMember, getState as session, hasPermission, openPanel, select, useSession, type Id } from "../../state";
import { Avatar } from "../../ui";
import { moveParticipant } from "../admin";
import { isDirectPair } from "./room_page";
import { setOrder, sortByOrder, voice } from "./store";
import { U } from "./texts";
import { blockText, useRoom, useVoice } from "./ui";

export function HeaderButton({ channelId }: { channelId: Id }) {
  const channel = useSession((s) => s.channels[channelId]);
  const members = useSession((s) => s.members);
  const roomMap = useSession((s) => s.voice[channelId]);
  const people = Object.keys(roomMap ?? {});
  if (!channel) return null;
  if (isDirectPair(channel)) {
    return (
      <button type="button" className="voice-header-button" title={U.callTitle} onClick={() => integrations.startCall(channelId)}>
        {U.call}
      </button>
    );
  }
  if (!hasPermission(channel.my_permissions, "CONNECT")) return null;
  const inUse = people.length > 0;
  return (
    <button
      type="button"
      className="voice-header-button"
      title={inUse ? U.joinTitle : U.startTitle}
      onClick={() => {
        openPanel(null);
        void voice.join(channelId);
      }}
    >
      {inUse && people.slice(0, 3).map((id) => <Avatar key={id} userId={id} name={members[id]?.user.display_name ?? ""} size={18} />)}
      {inUse ? U.inUse(people.length) : U.start}
    </button>
  );
}

const kDragPx = 6;

/** Where a participant row was dropped: another row of the same list, or a voice channel row. */
function dropTarget(x: number, y: number): { channelId: Id; userId: Id | null } | null {
  const el = document.elementFromPoint(x, y)?.closest<HTMLElement>("[data-voice-user], [data-voice-channel]");
  if (!el) return null;
  const channelId = el.dataset.voiceChannel ?? el.closest<HTMLElement>("[data-voice-channel]")?.dataset.voiceChannel;
  return channelId ? { channelId, userId: el.dataset.voiceUser ?? null } : null;
}

export function SidebarRow({ channelId }: { channelId: Id }) {
  const channel = useSession((s) => s.channels[channelId]);
  const map = useSession((s) => s.voice[channelId]);
  const members = useSession((s) => s.members);
  const meId = useSession((s) => s.me?.user.id);
  useSession((s) => s.channelMod[channelId]);
  const inThis = useVoice((s) => s.channelId === channelId && s.room !== null);
  const peers = useVoice((s) => s.peers);
  useVoice((s) => s.order[channelId]);
  const room = useRoom();
  const drag = useRef<{ userId: Id; x: number; y: number; moving: boolean } | null>(null);
  const [hover, setHover] = useState<{ channelId: Id; ok: boolean } | null>(null);
  if (!channel) return null;
  const people = sortByOrder(channelId, Object.values(map ?? {}));
  if (channel.kind === "text") {
    return people.length > 0 ? <span className="voice-room-mark">{U.roomMark(people.length)}</span> : null;
  }
  if (channel.kind !== "voice") return null;

  const down = (userId: Id) => (e: PointerEvent) => {
    if ((e.target as HTMLElement).closest("button, input")) return;
    drag.current = { userId, x: e.clientX, y: e.clientY, moving: false };
    (e.currentTarget as HTMLElement).setPointerCapture?.(e.pointerId);
  };
  const move = (e: PointerEvent) => {
    const d = drag.current;
    if (!d) return;
    if (!d.moving && Math.hypot(e.clientX - d.x, e.clientY - d.y) < kDragPx) return;
    d.moving = true;
    const t = dropTarget(e.clientX, e.clientY);
    setHover(t && t.channelId !== channelId ? { channelId: t.channelId, ok: canMoveVoiceMember(session(), channelId, d.userId, t.channelId) } : null);
  };
  const up = (e: PointerEvent) => {
    const d = drag.current;
    drag.current = null;
    setHover(null);
    if (!d?.moving) return;
    const t = dropTarget(e.clientX, e.clientY);
    if (!t) return;
    if (t.channelId === channelId && t.userId && t.userId !== d.userId) {
      const ids = people.map((p) => p.user_id).filter((id) => id !== d.userId);
      ids.splice(ids.indexOf(t.userId), 0, d.userId);
      setOrder(channelId, ids);
    } else if (t.channelId !== channelId && canMoveVoiceMember(session(), channelId, d.userId, t.channelId)) {
      void moveParticipant(channelId, d.userId, t.channelId, (id) => void voice.join(id)).then((text) => text && voice.setNotice(text));
    }
  };

  return (
    <ul className="voice-sidebar-people" data-voice-channel={channelId} data-drop={hover ? (hover.ok ? "allowed" : "refused") : undefined}>
      {people.map((p) => {
        const me = p.user_id === meId;
        const peer = inThis ? room?.remotes().find((r) => r.identity === p.user_id) : undefined;
        const speaking = me ? (inThis && room?.local.isSpeaking) : peer?.isSpeaking;
        const block = blockText(session().channelMod[channelId]?.blocks?.find((b) => b.user_id === p.user_id));
        return (
          <li
            key={p.user_id}
            data-voice-user={p.user_id}
            className={speaking ? "speaking" : undefined}
            title={people.length > 1 ? U.dragHint : U.dragHintOne}
            onPointerDown={down(p.user_id)}
            onPointerMove={move}
            onPointerUp={up}
            onClick={() => select(channelId)}
          >
            <Avatar userId={p.user_id} name={members[p.user_id]?.user.display_name ?? ""} size={20} />
            <span>
              {members[p.user_id]?.user.display_name ?? U.memberFallback}
              {me && U.me}
            </span>
            {block && <small className="voice-mic-off">{block}</small>}
            {inThis && !me && (
              <button type="button" onClick={() => voice.togglePeerMute(p.user_id)}>
                {peers[p.user_id]?.muted ? U.unmutePeer : U.mutePeer}
              </button>
            )}
          </li>
        );
      })}
    </ul>
  );
}
