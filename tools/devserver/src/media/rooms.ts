// The dev server's media room: a loopback stand-in for the media service. It speaks the room
// client's signalling over its own plain WebSocket port (two peer connections per member: one
// the member publishes on, one the room sends subscribed tracks on) and forwards RTP between
// members without decoding it.
import { createServer } from "node:http";
import type { IncomingMessage, Server, ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import type { Duplex } from "node:stream";
import { WebSocketServer, WebSocket } from "ws";
import {
    DisconnectReason,
    JoinResponse,
    LeaveRequest,
    LeaveRequest_Action,
    ParticipantInfo,
    ParticipantInfo_State,
    Pong,
    Room,
    ServerInfo,
    SessionDescription,
    SignalRequest,
    SignalTarget,
    SpeakerInfo,
    TrackInfo,
    TrackType,
} from "@livekit/protocol";
import type { AddTrackRequest, SubscriptionPermission } from "@livekit/protocol";
import {
    MediaStream,
    MediaStreamTrack,
    RTCPeerConnection,
    useAudioLevelIndication,
    useOPUS,
    useRepairedRtpStreamId,
    useSdesMid,
    useSdesRTPStreamId,
    useVP8,
} from "werift";
import type { RTCRtpTransceiver, RTCTrackEvent } from "werift";
import { RoomKeys, disconnectedInfo, newSid, permission, response } from "./signal.js";
import type { Grant, SourceName } from "./signal.js";

/** Loudness in -dBov at or under which a packet counts as speech. */
const kSpeechLevel = 50;
/** How long after its last loud packet a speaker stays active. */
const kSpeakerHoldMs = 700;
const kTickMs = 150;
const kKeyFrameEveryMs = 1500;

function peerConnection(): RTCPeerConnection {
    return new RTCPeerConnection({
        // As a media server: the browser runs the checks, so its hidden (mDNS) host addresses need no resolving here.
        iceLite: true,
        iceUseIpv6: false,
        codecs: { audio: [useOPUS()], video: [useVP8()] },
        headerExtensions: { audio: [useSdesMid(), useAudioLevelIndication()], video: [useSdesMid(), useSdesRTPStreamId(), useRepairedRtpStreamId()] },
    });
}

async function gathered(pc: RTCPeerConnection): Promise<void> {
    if (pc.iceGatheringState === "complete") return;
    await new Promise<void>((resolve) => {
        const check = () => {
            if (pc.iceGatheringState !== "complete") return;
            pc.removeEventListener("icegatheringstatechange", check);
            resolve();
        };
        pc.addEventListener("icegatheringstatechange", check);
    });
}

/** One-at-a-time work on a peer connection's signalling. */
class Queue {
    private tail: Promise<void> = Promise.resolve();
    run(job: () => Promise<void>): void {
        this.tail = this.tail.then(job).catch((e: unknown) => console.error("media room:", e instanceof Error ? e.message : e));
    }
}

interface Published {
    info: TrackInfo;
    owner: Member;
    relay: MediaStreamTrack;
    /** The first RTP stream bound to the track (simulcast layers after it are not forwarded). */
    bound: { ssrc: number; pli: (ssrc: number) => Promise<void> } | null;
    lastLoud: number;
    level: number;
    /** The publisher's m-section carrying it, once media arrived. */
    mid: string | null;
}

interface Subscription {
    transceiver: RTCRtpTransceiver;
}

class Member {
    readonly sid = newSid("PA");
    readonly joinedAt = Date.now();
    version = 1;
    sources: SourceName[];
    readonly published = new Map<string, Published>();
    readonly pendingByCid = new Map<string, Published>();
    readonly wants = new Set<string>();
    readonly subscribed = new Map<string, Subscription>();
    /** Null: everyone may subscribe; otherwise who may, by member sid, with which tracks. */
    allowed: Map<string, Set<string> | "all"> | null = null;
    readonly pub = peerConnection();
    sub: RTCPeerConnection | null = null;
    readonly pubQueue = new Queue();
    readonly subQueue = new Queue();
    subDirty = false;
    subOfferId = 0;
    answerWaiter: ((sdp: SessionDescription) => void) | null = null;
    speaking = false;

    constructor(readonly room: MediaRoomState, readonly grant: Grant, readonly ws: WebSocket) {
        this.sources = grant.sources;
    }

    info(): ParticipantInfo {
        return new ParticipantInfo({
            sid: this.sid,
            identity: this.grant.identity,
            name: this.grant.name,
            state: ParticipantInfo_State.ACTIVE,
            tracks: [...this.published.values()].map((p) => p.info),
            joinedAt: BigInt(Math.floor(this.joinedAt / 1000)),
            joinedAtMs: BigInt(this.joinedAt),
            version: this.version,
            permission: permission(this.sources),
            isPublisher: this.published.size > 0,
        });
    }

    send(message: Parameters<typeof response>[0]): void {
        if (this.ws.readyState === WebSocket.OPEN) this.ws.send(response(message));
    }

    mayReceive(from: Member, trackSid: string): boolean {
        if (!from.allowed) return true;
        const a = from.allowed.get(this.sid);
        return a === "all" || (a?.has(trackSid) ?? false);
    }
}

class MediaRoomState {
    readonly sid = newSid("RM");
    readonly created = Date.now();
    readonly members = new Map<string, Member>();
    constructor(readonly name: string) {}

    others(m: Member): Member[] {
        return [...this.members.values()].filter((o) => o !== m);
    }

    track(sid: string): Published | undefined {
        for (const m of this.members.values()) {
            const p = m.published.get(sid);
            if (p) return p;
        }
        return undefined;
    }
}

export class MediaRooms {
    private readonly keys = new RoomKeys();
    private readonly http: Server;
    private readonly wss = new WebSocketServer({ noServer: true, perMessageDeflate: false });
    private readonly rooms = new Map<string, MediaRoomState>();
    private timer: NodeJS.Timeout | null = null;
    private keyFrames: NodeJS.Timeout | null = null;
    private address = "";

    constructor() {
        this.http = createServer((req, res) => void this.validate(req, res));
        this.http.on("upgrade", (req, socket, head) => void this.upgrade(req, socket, head));
    }

    /** Listens on loopback; returns the `ws:` address clients connect to. */
    async listen(): Promise<string> {
        await new Promise<void>((resolve) => this.http.listen(0, "127.0.0.1", resolve));
        this.address = `ws://127.0.0.1:${(this.http.address() as AddressInfo).port}`;
        this.timer = setInterval(() => this.tickSpeakers(), kTickMs);
        this.keyFrames = setInterval(() => this.requestKeyFrames(), kKeyFrameEveryMs);
        this.timer.unref();
        this.keyFrames.unref();
        return this.address;
    }

    get url(): string {
        return this.address;
    }

    /** The paths of refused signalling upgrades, oldest first (for tests; never the token). */
    readonly refused: string[] = [];

    /** Told when a member's session ends, unless the same person's newer session replaced it. */
    onLeave: (room: string, identity: string) => void = () => undefined;

    token(grant: Grant): Promise<string> {
        return this.keys.mint(grant);
    }

    /** Ends a member's session as the server's removal; false when not in the room. */
    remove(room: string, identity: string): boolean {
        const m = this.find(room, identity);
        if (!m) return false;
        m.send({ case: "leave", value: new LeaveRequest({ canReconnect: false, reason: DisconnectReason.PARTICIPANT_REMOVED, action: LeaveRequest_Action.DISCONNECT }) });
        this.drop(m);
        return true;
    }

    /** Changes which sources a member may publish; their own and the others' records follow. */
    setSources(room: string, identity: string, sources: SourceName[]): void {
        const m = this.find(room, identity);
        if (!m) return;
        m.sources = sources;
        m.version++;
        this.broadcast(m.room, m, true);
    }

    /** Who is in a room, what they publish and whether they speak (for tests). */
    describe(room: string): { identity: string; speaking: boolean; tracks: { source: number; muted: boolean; receiving: boolean }[] }[] {
        return [...(this.rooms.get(room)?.members.values() ?? [])].map((m) => ({
            identity: m.grant.identity,
            speaking: m.speaking,
            tracks: [...m.published.values()].map((p) => ({ source: p.info.source, muted: p.info.muted, receiving: p.bound !== null })),
        }));
    }

    close(): void {
        this.onLeave = () => undefined;
        if (this.timer) clearInterval(this.timer);
        if (this.keyFrames) clearInterval(this.keyFrames);
        for (const r of this.rooms.values()) for (const m of r.members.values()) this.drop(m);
        this.wss.close();
        this.http.close();
        this.http.closeAllConnections();
    }

    private find(room: string, identity: string): Member | undefined {
        return [...(this.rooms.get(room)?.members.values() ?? [])].find((m) => m.grant.identity === identity);
    }

    private async validate(req: IncomingMessage, res: ServerResponse): Promise<void> {
        const url = new URL(req.url ?? "/", "http://localhost");
        const headers = { "access-control-allow-origin": "*", "content-type": "text/plain" };
        // Only the two-connection signalling is served: its single-connection successor
        // answers "not found", which makes the client fall back.
        if (url.pathname !== "/rtc/validate") return void res.writeHead(404, headers).end("not found");
        const grant = await this.keys.verify(url.searchParams.get("access_token") ?? "");
        if (!grant) return void res.writeHead(401, headers).end("invalid token");
        res.writeHead(200, headers).end("success");
    }

    private async upgrade(req: IncomingMessage, socket: Duplex, head: Buffer): Promise<void> {
        const url = new URL(req.url ?? "/", "http://localhost");
        const refuse = (status: string) => {
            this.refused.push(url.pathname);
            socket.end(`HTTP/1.1 ${status}\r\nconnection: close\r\ncontent-length: 0\r\n\r\n`);
        };
        if (url.pathname !== "/rtc") return refuse("404 Not Found");
        const grant = await this.keys.verify(url.searchParams.get("access_token") ?? "");
        if (!grant) return refuse("401 Unauthorized");
        this.wss.handleUpgrade(req, socket, head, (ws) => this.join(grant, ws, url.searchParams.get("auto_subscribe") !== "0"));
    }

    private join(grant: Grant, ws: WebSocket, autoSubscribe: boolean): void {
        let room = this.rooms.get(grant.room);
        if (!room) this.rooms.set(grant.room, (room = new MediaRoomState(grant.room)));
        // The same person joining again replaces their older session.
        const old = [...room.members.values()].find((o) => o.grant.identity === grant.identity);
        if (old) {
            old.send({ case: "leave", value: new LeaveRequest({ canReconnect: false, reason: DisconnectReason.DUPLICATE_IDENTITY, action: LeaveRequest_Action.DISCONNECT }) });
            this.drop(old, true);
        }
        const m = new Member(room, grant, ws);
        room.members.set(m.sid, m);
        this.wirePublisher(m);
        ws.on("message", (data, binary) => {
            if (!binary) return;
            let req: SignalRequest;
            try {
                req = SignalRequest.fromBinary(new Uint8Array(data as Buffer));
            } catch {
                return;
            }
            this.onRequest(m, req);
        });
        ws.on("close", () => this.drop(m));
        m.send({
            case: "join",
            value: new JoinResponse({
                room: new Room({ sid: room.sid, name: room.name, creationTime: BigInt(Math.floor(room.created / 1000)), creationTimeMs: BigInt(room.created), numParticipants: room.members.size }),
                participant: m.info(),
                otherParticipants: room.others(m).map((o) => o.info()),
                serverVersion: "1.9.0",
                serverInfo: new ServerInfo({ version: "1.9.0", protocol: 16, nodeId: "devserver" }),
                subscriberPrimary: false,
                pingTimeout: 15,
                pingInterval: 5,
            }),
        });
        this.broadcast(room, m, false);
        if (autoSubscribe) for (const o of room.others(m)) for (const sid of o.published.keys()) m.wants.add(sid);
        this.refreshSubscriptions(m);
    }

    private onRequest(m: Member, req: SignalRequest): void {
        const msg = req.message;
        switch (msg.case) {
            case "offer":
                return this.answerPublisher(m, msg.value);
            case "answer":
                m.answerWaiter?.(msg.value);
                return;
            case "trickle": {
                const pc = msg.value.target === SignalTarget.SUBSCRIBER ? m.sub : m.pub;
                if (!pc || !msg.value.candidateInit) return;
                let init: { candidate?: string; sdpMid?: string; sdpMLineIndex?: number };
                try {
                    init = JSON.parse(msg.value.candidateInit) as typeof init;
                } catch {
                    return;
                }
                if (init.candidate) pc.addIceCandidate({ candidate: init.candidate, sdpMid: init.sdpMid ?? "0", sdpMLineIndex: init.sdpMLineIndex ?? 0 }).catch(() => undefined);
                return;
            }
            case "addTrack":
                return this.addTrack(m, msg.value);
            case "mute": {
                const p = m.published.get(msg.value.sid);
                if (!p || p.info.muted === msg.value.muted) return;
                p.info.muted = msg.value.muted;
                m.version++;
                this.broadcast(m.room, m, true);
                return;
            }
            case "subscription": {
                const sids = [...msg.value.trackSids, ...msg.value.participantTracks.flatMap((t) => t.trackSids)];
                for (const sid of sids) {
                    if (msg.value.subscribe) m.wants.add(sid);
                    else m.wants.delete(sid);
                }
                this.refreshSubscriptions(m);
                return;
            }
            case "subscriptionPermission":
                return this.setPermissions(m, msg.value);
            case "leave":
                this.drop(m);
                m.ws.close();
                return;
            case "ping":
                m.send({ case: "pong", value: BigInt(Date.now()) });
                return;
            case "pingReq":
                m.send({ case: "pongResp", value: new Pong({ lastPingTimestamp: msg.value.timestamp, timestamp: BigInt(Date.now()) }) });
                return;
            default:
                // Layers, track settings, metadata and the rest change nothing here.
                return;
        }
    }

    private wirePublisher(m: Member): void {
        m.pub.addEventListener("track", (ev: RTCTrackEvent) => {
            const track = ev.track;
            const streamId = ev.streams[0]?.id ?? "";
            const p = m.pendingByCid.get(track.id) ?? m.pendingByCid.get(streamId)
                ?? [...m.pendingByCid.values()].find((x) => x.bound === null && (x.info.type === TrackType.AUDIO) === (track.kind === "audio"));
            if (!p) return;
            p.mid ??= ev.transceiver.mid ?? null;
            const receiver = ev.receiver;
            track.onReceiveRtp.subscribe((rtp, ext) => {
                if (!p.bound) p.bound = { ssrc: rtp.header.ssrc, pli: (ssrc) => receiver.sendRtcpPLI(ssrc) };
                if (p.bound.ssrc !== rtp.header.ssrc) return;
                const level = ext?.["urn:ietf:params:rtp-hdrext:ssrc-audio-level"] as { level: number } | undefined;
                if (level && level.level <= kSpeechLevel) {
                    p.lastLoud = Date.now();
                    p.level = Math.max(0, 1 - level.level / 127);
                }
                // The publisher's extension ids (its mid among them) mean nothing on the subscriber's connection.
                rtp.header.extensions = [];
                rtp.header.extension = false;
                p.relay.writeRtp(rtp);
            });
        });
    }

    private answerPublisher(m: Member, offer: SessionDescription): void {
        m.pubQueue.run(async () => {
            await m.pub.setRemoteDescription({ type: "offer", sdp: offer.sdp });
            await m.pub.setLocalDescription(await m.pub.createAnswer());
            await gathered(m.pub);
            const sdp = m.pub.localDescription?.sdp ?? "";
            m.send({ case: "answer", value: new SessionDescription({ type: "answer", sdp, id: offer.id }) });
            this.unpublishStopped(m, offer.sdp);
        });
    }

    /** Unpublishing has no request of its own: the publisher's offer stops sending on the track's m-section. */
    private unpublishStopped(m: Member, sdp: string): void {
        const sending = new Set<string>();
        for (const section of sdp.split(/\r?\nm=/).slice(1)) {
            const mid = /\na=mid:(\S+)/.exec(section)?.[1];
            const stopped = section.startsWith("video 0 ") || section.startsWith("audio 0 ") || /\na=(inactive|recvonly)/.test(section);
            if (mid && !stopped) sending.add(mid);
        }
        let changed = false;
        for (const [sid, p] of m.published) {
            if (p.mid === null || sending.has(p.mid)) continue;
            m.published.delete(sid);
            for (const [cid, q] of m.pendingByCid) if (q === p) m.pendingByCid.delete(cid);
            p.relay.stop();
            changed = true;
        }
        if (!changed) return;
        m.version++;
        this.broadcast(m.room, m, false);
        for (const o of m.room.others(m)) this.refreshSubscriptions(o);
    }

    private addTrack(m: Member, req: AddTrackRequest): void {
        const kind = req.type === TrackType.AUDIO ? "audio" : "video";
        const info = new TrackInfo({
            sid: newSid("TR"),
            type: req.type,
            name: req.name,
            muted: req.muted,
            width: req.width,
            height: req.height,
            source: req.source,
            layers: req.layers,
            simulcast: req.layers.length > 1,
            mimeType: kind === "audio" ? "audio/opus" : "video/VP8",
            stereo: req.stereo,
            disableDtx: req.disableDtx,
            stream: req.stream,
        });
        const p: Published = { info, owner: m, relay: new MediaStreamTrack({ kind, id: info.sid }), bound: null, lastLoud: 0, level: 0, mid: null };
        m.published.set(info.sid, p);
        m.pendingByCid.set(req.cid, p);
        m.version++;
        m.send({ case: "trackPublished", value: { cid: req.cid, track: info } as never });
        this.broadcast(m.room, m, false);
    }

    private setPermissions(m: Member, perm: SubscriptionPermission): void {
        if (perm.allParticipants) m.allowed = null;
        else {
            const allowed = new Map<string, Set<string> | "all">();
            for (const t of perm.trackPermissions) {
                const who = t.participantSid || [...m.room.members.values()].find((o) => o.grant.identity === t.participantIdentity)?.sid;
                if (who) allowed.set(who, t.allTracks ? "all" : new Set(t.trackSids));
            }
            m.allowed = allowed;
        }
        for (const o of m.room.others(m)) this.refreshSubscriptions(o);
    }

    /** Brings a member's subscriber connection in line with what they want and may receive. */
    private refreshSubscriptions(m: Member): void {
        let changed = false;
        for (const [sid, s] of m.subscribed) {
            const p = m.room.track(sid);
            if (p && m.wants.has(sid) && m.mayReceive(p.owner, sid)) continue;
            m.sub?.removeTrack(s.transceiver.sender);
            m.subscribed.delete(sid);
            changed = true;
            if (p && m.wants.has(sid)) m.send({ case: "subscriptionPermissionUpdate", value: { participantSid: p.owner.sid, trackSid: sid, allowed: false } as never });
        }
        for (const sid of m.wants) {
            if (m.subscribed.has(sid)) continue;
            const p = m.room.track(sid);
            if (!p || p.owner === m) continue;
            if (!m.mayReceive(p.owner, sid)) {
                m.send({ case: "subscriptionPermissionUpdate", value: { participantSid: p.owner.sid, trackSid: sid, allowed: false } as never });
                continue;
            }
            m.sub ??= peerConnection();
            const transceiver = m.sub.addTransceiver(p.relay, { direction: "sendonly", streams: [new MediaStream({ id: `${p.owner.sid}|${sid}` })] });
            m.subscribed.set(sid, { transceiver });
            changed = true;
        }
        if (changed) this.negotiateSubscriber(m);
    }

    private negotiateSubscriber(m: Member): void {
        if (m.subDirty) return;
        m.subDirty = true;
        m.subQueue.run(async () => {
            m.subDirty = false;
            const pc = m.sub;
            if (!pc || !m.room.members.has(m.sid)) return;
            await pc.setLocalDescription(await pc.createOffer());
            await gathered(pc);
            const id = ++m.subOfferId;
            const answered = new Promise<SessionDescription>((resolve) => (m.answerWaiter = resolve));
            m.send({ case: "offer", value: new SessionDescription({ type: "offer", sdp: pc.localDescription?.sdp ?? "", id }) });
            const answer = await answered;
            m.answerWaiter = null;
            await pc.setRemoteDescription({ type: "answer", sdp: answer.sdp });
            for (const sid of m.subscribed.keys()) m.send({ case: "trackSubscribed", value: { trackSid: sid } as never });
            this.requestKeyFrames();
        });
    }

    /** Tells the others (and, for a change of their own record, the member) the member's record. */
    private broadcast(room: MediaRoomState, m: Member, includeSelf: boolean): void {
        const info = m.info();
        for (const o of room.members.values()) {
            if (o === m && !includeSelf) continue;
            o.send({ case: "update", value: { participants: [info] } as never });
        }
    }

    private drop(m: Member, replaced = false): void {
        const room = m.room;
        if (room.members.get(m.sid) !== m) return;
        room.members.delete(m.sid);
        if (!replaced) this.onLeave(room.name, m.grant.identity);
        m.answerWaiter = null;
        const gone = disconnectedInfo(m.info());
        for (const o of room.members.values()) {
            o.send({ case: "update", value: { participants: [gone] } as never });
            this.refreshSubscriptions(o);
        }
        for (const p of m.published.values()) p.relay.stop();
        m.pub.close().catch(() => undefined);
        m.sub?.close().catch(() => undefined);
        if (m.ws.readyState === WebSocket.OPEN) m.ws.close();
        if (room.members.size === 0) this.rooms.delete(room.name);
    }

    private tickSpeakers(): void {
        const now = Date.now();
        for (const room of this.rooms.values()) {
            const changes: SpeakerInfo[] = [];
            for (const m of room.members.values()) {
                const loud = [...m.published.values()].filter((p) => p.info.type === TrackType.AUDIO && !p.info.muted && now - p.lastLoud < kSpeakerHoldMs);
                const speaking = loud.length > 0;
                if (speaking === m.speaking) continue;
                m.speaking = speaking;
                changes.push(new SpeakerInfo({ sid: m.sid, active: speaking, level: speaking ? Math.max(...loud.map((p) => p.level)) : 0 }));
            }
            if (changes.length === 0) continue;
            for (const m of room.members.values()) m.send({ case: "speakersChanged", value: { speakers: changes } as never });
        }
    }

    private requestKeyFrames(): void {
        for (const room of this.rooms.values()) {
            for (const m of room.members.values()) {
                for (const p of m.published.values()) {
                    if (p.info.type !== TrackType.VIDEO || !p.bound) continue;
                    if (!room.others(m).some((o) => o.subscribed.has(p.info.sid))) continue;
                    p.bound.pli(p.bound.ssrc).catch(() => undefined);
                }
            }
        }
    }
}
