// The live gateway: one sealed WebSocket per signed-in client. Frames are numbered per direction
// from 1 under the upgrade's sec-websocket-key; the server pushes events, presence and the roster.
import type { IncomingMessage } from "node:http";
import type { Duplex } from "node:stream";
import { WebSocketServer, WebSocket } from "ws";
import { Frames } from "./seal.js";
import { bearer, kApiPrefix, recordedHeaders, splitTarget } from "./http.js";
import type { Observer } from "./http.js";
import type { Account, Store } from "./model.js";
import { categoryList, channelRecord, meRecord, memberRecord, moderationList, readStateRecord, roleRecord } from "./records.js";
import type { Json } from "./json.js";
import type { Presence } from "./records.js";
import { encodePresenceBatch, encodeRoster, RosterState } from "./roster.js";
import { parseUuid } from "./ids.js";

export const kGatewayPath = `${kApiPrefix}/gateway`;
/** A client heartbeats every 30 s; one silent for this long is gone without a close. */
const kSilenceLimitMs = 90_000;
const kSweepMs = 15_000;

/** What happens to new upgrade requests: served, left unanswered, or refused with a status. */
export type UpgradePolicy = { mode: "accept" } | { mode: "hold" } | { mode: "refuse"; status: number };

export interface ServerEvent {
    t: string;
    d?: Json;
}

interface Options {
    roster: boolean;
    presenceBatch: boolean;
    devices: boolean;
}

export class Connection {
    readonly outbound: Frames;
    readonly inbound: Frames;
    ready = false;
    idle = false;
    stalled = false;
    lastSeen = Date.now();
    /** Client frames opened on this connection, for the control API. */
    readonly received: Json[] = [];

    constructor(readonly ws: WebSocket, readonly account: Account, readonly token: string, readonly streamId: string, readonly options: Options) {
        const secret = Buffer.from(token, "utf8");
        this.outbound = new Frames(secret, streamId, true);
        this.inbound = new Frames(secret, streamId, false);
    }

    /** Seals and sends one payload; false when the connection is not open or is stalled. */
    sendRaw(payload: Buffer): boolean {
        if (this.stalled || this.ws.readyState !== WebSocket.OPEN) return false;
        const frame = this.outbound.encode(payload);
        if (frame === null) return false;
        this.ws.send(frame, { binary: true });
        return true;
    }

    send(event: ServerEvent): boolean {
        return this.sendRaw(Buffer.from(JSON.stringify(event), "utf8"));
    }
}

function rejectUpgrade(socket: Duplex, status: number, reason: string): void {
    const body = JSON.stringify({ code: status === 401 ? "unauthorized" : "bad_request", message: reason });
    socket.end(`HTTP/1.1 ${status} ${reason}\r\ncontent-type: application/json\r\ncontent-length: ${Buffer.byteLength(body)}\r\nconnection: close\r\n\r\n${body}`);
}

/**
 * A signal as it would pass a network where no direct path opens: candidates are dropped and the
 * candidate lines of descriptions removed. null when nothing is left to forward.
 */
export function withoutCandidates(signal: Json): Json | null {
    if (signal === null || typeof signal !== "object" || Array.isArray(signal)) return signal;
    if (signal["type"] === "candidate") return null;
    const sdp = signal["sdp"];
    if ((signal["type"] === "offer" || signal["type"] === "answer") && typeof sdp === "string") {
        const kept = sdp.split(/(?<=\n)/).filter((line) => !line.startsWith("a=candidate:") && !line.startsWith("a=end-of-candidates"));
        return { ...signal, sdp: kept.join("") };
    }
    return signal;
}

export class Gateway {
    readonly connections = new Set<Connection>();
    private readonly wss = new WebSocketServer({ noServer: true, perMessageDeflate: false });
    private readonly held = new Set<Duplex>();
    private readonly sweep: NodeJS.Timeout;
    upgrades: UpgradePolicy = { mode: "accept" };
    /** Forward signals as if no direct path could open (see `withoutCandidates`). */
    dropCandidates = false;
    /** Sent in place of the roster to new connections (a damaged or oversized payload), when set. */
    rosterOverride: Buffer | null = null;
    /** The signed-in user's own lists of the ready payload that other routes keep (saved, scheduled). */
    ownLists: (me: Account) => { [key: string]: Json[] } = () => ({});

    constructor(private readonly store: Store, private readonly observer: Pick<Observer, "record">) {
        this.sweep = setInterval(() => {
            const limit = Date.now() - kSilenceLimitMs;
            for (const c of this.connections) if (c.lastSeen < limit) c.ws.terminate();
        }, kSweepMs);
        this.sweep.unref();
    }

    private recordUpgrade(req: IncomingMessage, status: number): void {
        this.observer.record({
            method: "GET", target: req.url ?? "/", mode: "gateway", sealed: false,
            headers: recordedHeaders(req), body: null, body_text: null, body_size: 0, status,
        });
    }

    presenceOf(userId: string): Presence {
        const mine = [...this.connections].filter((c) => c.account.id === userId && c.ready);
        const account = this.store.accounts.get(userId);
        if (mine.length === 0 || account?.invisible) return { online: false, auto_away: false };
        return { online: true, auto_away: mine.every((c) => c.idle) };
    }

    handleUpgrade(req: IncomingMessage, socket: Duplex, head: Buffer): void {
        const refuse = (status: number, reason: string) => {
            this.recordUpgrade(req, status);
            rejectUpgrade(socket, status, reason);
        };
        const url = splitTarget(req.url ?? "/");
        if (url.pathname !== kGatewayPath) return refuse(404, "Not Found");
        if (this.upgrades.mode === "hold") {
            this.recordUpgrade(req, 0);
            this.held.add(socket);
            socket.on("close", () => this.held.delete(socket));
            return;
        }
        if (this.upgrades.mode === "refuse") return refuse(this.upgrades.status, "Refused");
        const token = bearer(req);
        const account = token !== null ? this.store.accountByToken(token) : undefined;
        if (!account || token === null) return refuse(401, "Unauthorized");
        if (req.headers["x-norvale-seal"] !== "v1") return refuse(400, "Bad Request");
        const key = req.headers["sec-websocket-key"];
        if (typeof key !== "string") return refuse(400, "Bad Request");
        this.recordUpgrade(req, 101);
        const options: Options = {
            roster: url.searchParams.get("roster") === "gzip-v1",
            presenceBatch: url.searchParams.get("presence") === "batch-v1",
            devices: url.searchParams.get("devices") === "v1",
        };
        this.wss.handleUpgrade(req, socket, head, (ws) => {
            const conn = new Connection(ws, account, token, key, options);
            this.connections.add(conn);
            ws.on("message", (data, isBinary) => this.onMessage(conn, data as Buffer, isBinary));
            ws.on("close", () => this.onGone(conn));
            ws.on("error", () => ws.terminate());
            this.start(conn);
        });
    }

    private start(conn: Connection): void {
        const wasOnline = this.presenceOf(conn.account.id).online;
        // Ready before the snapshot, so that the user sees itself online in it.
        conn.ready = true;
        if (conn.options.roster) {
            const accounts = this.organisation();
            const members = accounts.map((a) => memberRecord(a, this.presenceOf(a.id)));
            const states = accounts.map((a) => {
                const p = this.presenceOf(a.id);
                return p.online ? (p.auto_away ? RosterState.Away : RosterState.Online) : RosterState.Offline;
            });
            conn.sendRaw(this.rosterOverride ?? encodeRoster(members, states));
        }
        conn.send({ t: "ready", d: this.readyPayload(conn) });
        if (!wasOnline) this.announcePresence(conn.account.id);
    }

    private organisation(): Account[] {
        return [...this.store.accounts.values()];
    }

    private onlineDevices(): { [id: string]: Json } {
        const out: { [id: string]: Json } = {};
        for (const a of this.organisation()) if (this.presenceOf(a.id).online) out[a.id] = ["desktop"];
        return out;
    }

    readyPayload(conn: Connection): Json {
        const me = conn.account;
        const channels = this.store.visibleChannels(me);
        return {
            me: meRecord(this.store, me),
            channels: channels.map((c) => channelRecord(this.store, c, me)),
            // With the roster the members travel compressed in the frame before this one.
            members: conn.options.roster ? [] : this.organisation().map((a) => memberRecord(a, this.presenceOf(a.id))),
            online_devices: this.onlineDevices(),
            roles: [...this.store.roles.values()].map(roleRecord),
            voice: channels.flatMap((c) => [...(this.store.voice.participants.get(c.id) ?? [])].map(([user_id, joined_at]) => ({ channel_id: c.id, user_id, joined_at }))),
            channel_moderation: moderationList(this.store, channels),
            reads: channels.map((c) => readStateRecord(this.store, c)),
            dm_receipts: {},
            sections: (this.store.sections.get(me.id) ?? []).map((x) => ({ ...x })),
            categories: categoryList(this.store),
            groups: [...this.store.groups.values()].map((g) => ({ ...g, member_ids: [...g.member_ids] })),
            org_units: [...this.store.orgUnits.values()].map((u) => ({ ...u })),
            commands: [],
            saved: [],
            scheduled: [],
            ...this.ownLists(me),
            unread_threads: [],
            activity_unseen: 0,
            thread_badges: {},
        };
    }

    private onMessage(conn: Connection, data: Buffer, isBinary: boolean): void {
        conn.lastSeen = Date.now();
        // Every client message is a sealed binary frame; anything else ends the connection.
        if (!isBinary) return conn.ws.terminate();
        const plain = conn.inbound.decode(Buffer.from(data));
        if (plain === null) return conn.ws.terminate();
        let frame: unknown;
        try {
            frame = JSON.parse(plain.toString("utf8"));
        } catch {
            return conn.ws.terminate();
        }
        if (frame === null || typeof frame !== "object") return;
        conn.received.push(frame as Json);
        if (conn.stalled) return;
        const f = frame as Record<string, unknown>;
        switch (f["op"]) {
            case "heartbeat":
                conn.send({ t: "heartbeat_ack" });
                break;
            case "typing": {
                const channelId = parseUuid(f["channel_id"]);
                const channel = channelId ? this.store.channels.get(channelId) : undefined;
                if (!channel || !this.store.canSee(conn.account, channel)) break;
                this.publish((viewer) => viewer.id !== conn.account.id && this.store.canSee(viewer, channel)
                    ? { t: "typing_start", d: { channel_id: channel.id, user_id: conn.account.id } } : null);
                break;
            }
            case "idle":
                if (typeof f["idle"] === "boolean" && f["idle"] !== conn.idle) {
                    const before = this.presenceOf(conn.account.id);
                    conn.idle = f["idle"];
                    if (before.auto_away !== this.presenceOf(conn.account.id).auto_away) this.announcePresence(conn.account.id);
                }
                break;
            case "signal": {
                const to = parseUuid(f["to"]);
                const transfer = parseUuid(f["transfer_id"]);
                if (!to || !transfer) break;
                const signal = this.dropCandidates ? withoutCandidates(f["signal"] as Json) : (f["signal"] as Json);
                if (signal === null) break;
                const type = typeof signal === "object" && signal !== null && !Array.isArray(signal) ? signal["type"] : null;
                if (type === "request") {
                    const offer = parseUuid((signal as Record<string, unknown>)["offer_id"]);
                    if (offer !== null) this.store.transferOffers.set(transfer, offer);
                }
                // A request nobody can take is answered at once, as if the owner said so.
                if ((type === "request" || type === "cloud_request") && !this.isReady(to)) {
                    conn.send({ t: "signal", d: { from: to, transfer_id: transfer, signal: { type: "reject", reason: "offline" } } });
                    break;
                }
                this.publish((viewer) => viewer.id === to
                    ? { t: "signal", d: { from: conn.account.id, transfer_id: transfer, signal } } : null);
                break;
            }
            default:
                break;
        }
    }

    private onGone(conn: Connection): void {
        if (!this.connections.delete(conn)) return;
        if (conn.ready && !this.presenceOf(conn.account.id).online) this.announcePresence(conn.account.id);
    }

    /** Whether the user has a connection that got its "ready". */
    isReady(userId: string): boolean {
        for (const c of this.connections) if (c.account.id === userId && c.ready) return true;
        return false;
    }

    /** Sends each ready connection the event built for its user (null: nothing for that user). */
    publish(build: (viewer: Account) => ServerEvent | null): void {
        for (const conn of this.connections) {
            if (!conn.ready) continue;
            const event = build(conn.account);
            if (event) conn.send(event);
        }
    }

    /** Tells everyone a user's presence: as a batch where the client asked for batches. */
    announcePresence(userId: string): void {
        const p = this.presenceOf(userId);
        for (const conn of this.connections) {
            if (!conn.ready) continue;
            if (conn.options.presenceBatch && !p.auto_away) conn.sendRaw(encodePresenceBatch([[userId, p.online]]));
            else conn.send({ t: "presence_update", d: { user_id: userId, online: p.online, auto_away: p.auto_away } });
            if (conn.options.devices) {
                conn.send({ t: "presence_devices", d: { devices: { [userId]: p.online ? ["desktop"] : [] }, auto_away: p.auto_away ? [userId] : [] } });
            }
        }
    }

    /** Presence batch for the given pairs, to every ready connection that asked for batches. */
    sendPresenceBatch(pairs: [string, boolean][]): number {
        let sent = 0;
        for (const conn of this.connections) {
            if (conn.ready && conn.options.presenceBatch && conn.sendRaw(encodePresenceBatch(pairs))) sent++;
        }
        return sent;
    }

    /** Connections of one user, or all when no user is named. */
    select(userId: string | null): Connection[] {
        return [...this.connections].filter((c) => userId === null || c.account.id === userId);
    }

    /** Ends every connection signed in with a token (sign-out), with the close code the client treats as refused. */
    closeToken(token: string): void {
        for (const c of this.connections) if (c.token === token) c.ws.close(4001, "signed out");
    }

    close(): void {
        clearInterval(this.sweep);
        for (const s of this.held) s.destroy();
        for (const c of this.connections) c.ws.terminate();
        this.wss.close();
    }
}
