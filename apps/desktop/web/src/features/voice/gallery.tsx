// The call's tiles: people (camera or avatar) and the shown screen share, in pages.
import { useEffect, useMemo, useRef, useState } from "react";
import { useSession, type Id } from "../../state";
import { Avatar, Modal } from "../../ui";
import { columns, keepVisible, kShareSizes, kSizes, moved, pageCount, pageOf, perPage, type PageSize } from "./gallery_layout";
import type { MediaRoom, RemotePeer } from "./room";
import { registerWants, setOrder, sortByOrder } from "./store";
import { U } from "./texts";
import { useRoom, useVoice } from "./ui";
import { voiceExtensions } from "./extensions";

const kFollowMs = 1_000;

function Video({ track, mirrored }: { track: MediaStreamTrack; mirrored?: boolean }) {
  const ref = useRef<HTMLVideoElement>(null);
  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    el.srcObject = new MediaStream([track]);
    return () => {
      el.srcObject = null;
    };
  }, [track]);
  return <video ref={ref} autoPlay playsInline muted className={mirrored ? "mirrored" : undefined} />;
}

interface Tile {
  userId: Id;
  me: boolean;
  camera: MediaStreamTrack | null;
  speaking: boolean;
}

function peerTrack(peer: RemotePeer, source: "camera" | "screen_share"): MediaStreamTrack | null {
  const pub = peer.publications().find((p) => p.source === source && !p.muted);
  return pub?.track ?? null;
}

function shares(room: MediaRoom): { userId: Id; track: MediaStreamTrack | null; remote: boolean }[] {
  const out = room
    .remotes()
    .filter((p) => p.publications().some((pub) => pub.source === "screen_share"))
    .map((p) => ({ userId: p.identity, track: peerTrack(p, "screen_share"), remote: true }));
  const mine = room.local.track("screen_share");
  if (mine) out.push({ userId: room.local.identity, track: mine, remote: false });
  return out;
}

function ScreenTile({ track, name }: { track: MediaStreamTrack | null; name: string }) {
  const ref = useRef<HTMLDivElement>(null);
  const [dialog, setDialog] = useState(false);
  const full = () => {
    const el = ref.current;
    if (el && typeof el.requestFullscreen === "function") el.requestFullscreen().catch(() => setDialog(true));
    else setDialog(true);
  };
  return (
    <div ref={ref} className="voice-tile screen">
      {track && <Video track={track} />}
      <span className="voice-tile-name">{U.shareOf(name)}</span>
      <button type="button" className="voice-tile-full" onClick={full}>
        {U.fullScreen}
      </button>
      {dialog && track && (
        <Modal title={U.sharedScreen} wide className="voice-share-dialog" onClose={() => setDialog(false)}>
          <Video track={track} />
          <button type="button" onClick={() => setDialog(false)}>
            {U.exitFullScreen}
          </button>
        </Modal>
      )}
    </div>
  );
}

export function Gallery({ channelId, direct, onPeerMenu }: { channelId: Id; direct: boolean; onPeerMenu: (userId: Id, at: { x: number; y: number }) => void }) {
  const room = useRoom();
  const order = useVoice((s) => s.order[channelId]);
  // Room events (speakers, tracks) bump the version; the tiles read the room afresh on each.
  const version = useVoice((s) => s.version);
  const members = useSession((s) => s.members);
  const joined = useSession((s) => s.voice[channelId]);
  const [chosenShare, setChosenShare] = useState<Id | null>(null);
  const [size, setSize] = useState<PageSize | null>(null);
  const [page, setPage] = useState(0);
  const [follow, setFollow] = useState(true);
  const [dragging, setDragging] = useState<Id | null>(null);
  const Tile = voiceExtensions.galleryTile;

  const tiles: Tile[] = useMemo(() => {
    if (!room) return [];
    const people = [
      { user_id: room.local.identity, joined_at: "" },
      ...room.remotes().map((p) => ({ user_id: p.identity, joined_at: joined?.[p.identity]?.joined_at ?? "~" })),
    ];
    void order;
    void version;
    return sortByOrder(channelId, people).map(({ user_id }) => {
      const peer = room.remotes().find((p) => p.identity === user_id);
      const me = user_id === room.local.identity;
      return {
        userId: user_id,
        me,
        camera: me ? room.local.track("camera") : peer ? peerTrack(peer, "camera") : null,
        speaking: me ? room.local.isSpeaking : (peer?.isSpeaking ?? false),
      };
    });
  }, [room, channelId, joined, order, version]);

  const allShares = room ? shares(room) : [];
  const shown = allShares.find((s) => s.userId === chosenShare) ?? allShares.find((s) => s.remote) ?? allShares[0] ?? null;
  const withShare = shown !== null;
  const effective: PageSize = direct && withShare ? "share" : (size && (withShare ? kShareSizes : kSizes).includes(size) ? size : withShare ? "share" : 4);
  const pages = pageCount(tiles.length, effective);
  const current = Math.min(page, pages - 1);
  const n = perPage(effective);
  const visible = n === 0 ? [] : tiles.slice(current * n, current * n + n);
  const speakerIndex = tiles.findIndex((t) => !t.me && room?.activeSpeakers[0] === t.userId);

  // What this view shows is what the room subscribes to.
  const cameraKey = visible.filter((t) => !t.me).map((t) => t.userId).join(",");
  const screenKey = shown?.remote ? shown.userId : null;
  useEffect(() => registerWants({ cameras: new Set(cameraKey ? cameraKey.split(",") : []), screen: screenKey }), [cameraKey, screenKey]);

  // Follow the speaker: a remote speaker on another page for a second turns to that page.
  const speakerPage = speakerIndex >= 0 ? pageOf(speakerIndex, effective) : -1;
  useEffect(() => {
    if (!follow || dragging || speakerPage < 0 || speakerPage === current || n === 0) return;
    const timer = setTimeout(() => setPage(speakerPage), kFollowMs);
    return () => clearTimeout(timer);
  }, [follow, dragging, speakerPage, current, n]);

  const choose = (next: PageSize) => {
    const firstIndex = current * Math.max(1, n);
    setSize(next);
    if (next === 1) {
      const target =
        speakerIndex >= 0 ? speakerIndex : tiles.findIndex((t) => !t.me && t.camera) >= 0 ? tiles.findIndex((t) => !t.me && t.camera) : tiles.findIndex((t) => !t.me);
      setPage(Math.max(0, target));
    } else setPage(keepVisible(firstIndex, next));
  };
  const turn = (to: number) => {
    setFollow(false);
    setPage(to);
  };
  const drop = (target: Id) => {
    if (dragging && dragging !== target) setOrder(channelId, moved(tiles.map((t) => t.userId), dragging, target));
    setDragging(null);
  };
  const nameOf = (id: Id) => members[id]?.user.display_name ?? id;

  return (
    <div className="voice-gallery">
      {!direct && (
        <div className="voice-layout-bar">
          {(withShare ? kShareSizes : kSizes).map((s) => (
            <button key={String(s)} type="button" aria-pressed={s === effective} onClick={() => choose(s)}>
              {s === "share" ? U.shareOnly : s === 1 && !withShare ? U.layoutPresent : withShare ? U.sizeWith(s) : String(s)}
            </button>
          ))}
          <label title={U.followHint}>
            <input type="checkbox" checked={follow} onChange={(e) => setFollow(e.target.checked)} /> {U.follow}
          </label>
          {allShares.length > 1 && (
            <select aria-label={U.chooseShare} value={shown?.userId ?? ""} onChange={(e) => setChosenShare(e.target.value)}>
              {allShares.map((s) => (
                <option key={s.userId} value={s.userId}>
                  {U.shareOf(nameOf(s.userId))}
                </option>
              ))}
            </select>
          )}
        </div>
      )}
      <div className="voice-tiles" style={{ gridTemplateColumns: `repeat(${columns(visible.length + (shown ? 1 : 0)) || 1}, 1fr)` }}>
        {shown && <ScreenTile track={shown.track} name={nameOf(shown.userId)} />}
        {visible.map((t) => (
          <div
            key={t.userId}
            className={`voice-tile ${t.speaking ? "speaking" : ""}`}
            data-user={t.userId}
            draggable
            onDragStart={() => setDragging(t.userId)}
            onDragEnd={() => setDragging(null)}
            onDragOver={(e) => e.preventDefault()}
            onDrop={() => drop(t.userId)}
            onContextMenu={(e) => {
              if (t.me) return;
              e.preventDefault();
              onPeerMenu(t.userId, { x: e.clientX, y: e.clientY });
            }}
          >
            {t.camera ? <Video track={t.camera} mirrored={t.me} /> : <Avatar userId={t.userId} name={nameOf(t.userId)} picture={members[t.userId]?.user.avatar_url} size={72} />}
            <span className="voice-tile-name">{nameOf(t.userId)}</span>
            {!t.me && (
              <button type="button" className="voice-tile-menu" onClick={(e) => onPeerMenu(t.userId, { x: e.clientX, y: e.clientY })}>
                {U.peerMenu}
              </button>
            )}
          </div>
        ))}
        {Tile && <Tile channelId={channelId} />}
      </div>
      {pages > 1 && (
        <div className="voice-pages">
          <button type="button" disabled={current === 0} onClick={() => turn(current - 1)}>
            {U.prev}
          </button>
          <span>
            {current + 1} / {pages}
          </span>
          <button type="button" disabled={current >= pages - 1} onClick={() => turn(current + 1)}>
            {U.next}
          </button>
        </div>
      )}
    </div>
  );
}
