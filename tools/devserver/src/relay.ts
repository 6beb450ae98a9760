// The transfer relay: pairs the sender's and the receiver's WebSocket of one transfer id, tells
// both once they are there, then passes binary messages from one to the other unchanged. The
// two clients agree their own keys through it; the server never sees a plaintext frame.
import type { IncomingMessage } from "node:http";
import type { Duplex } from "node:stream";
import { WebSocketServer, WebSocket } from "ws";
import { bearer, kApiPrefix, splitTarget } from "./http.js";
import type { Store } from "./model.js";
import type { UpgradePolicy } from "./gateway.js";
import { parseUuid } from "./ids.js";

export const kRelayPath = `${kApiPrefix}/p2p/relay`;
/** The exact text each side gets once both sides are connected. */
export const kPairedNotice = '{"type":"paired"}';

type Side = "sender" | "receiver";

interface Pair {
    sender?: WebSocket;
    receiver?: WebSocket;
    paired: boolean;
}

const kRefusalReason: Record<number, string> = { 403: "Forbidden", 413: "Payload Too Large", 503: "Service Unavailable" };

function rejectUpgrade(socket: Duplex, status: number, reason: string): void {
    socket.end(`HTTP/1.1 ${status} ${reason}\r\ncontent-length: 0\r\nconnection: close\r\n\r\n`);
}

/** Rules the socket serves; unset ones follow the server's configuration. */
export interface RelayRules {
    policy: "auto" | "always" | "off" | null;
    max_mb: number | null;
    max_pairs: number | null;
}

export class Relay {
    private readonly wss = new WebSocketServer({ noServer: true, perMessageDeflate: false });
    /** Transfer id (lower-case hyphenated) to its connected sides. */
    readonly pairs = new Map<string, Pair>();
    /** How new relay connections are met: served, left unanswered, or refused with a status. */
    upgrades: UpgradePolicy = { mode: "accept" };
    private readonly held = new Set<Duplex>();
    rules: RelayRules = { policy: null, max_mb: null, max_pairs: null };

    constructor(private readonly store: Store) {}

    /** The offered size of the transfer's offer, as its message gives it; null when unknown. */
    private offeredSize(transfer: string): number | null {
        const offer = this.store.transferOffers.get(transfer);
        if (offer === undefined) return null;
        for (const m of this.store.messages.values()) {
            for (const f of m.p2p_files) {
                if (typeof f !== "object" || f === null) continue;
                const entry = f as Record<string, unknown>;
                if (parseUuid(entry["offer_id"]) === offer && typeof entry["size"] === "number") return entry["size"];
            }
        }
        return null;
    }

    /** The status refusing a new relay connection of `id`, or null to serve it. */
    private refusal(id: string): number | null {
        const policy = this.rules.policy ?? this.store.p2pRelay;
        if (policy === "off") return 403;
        const maxMb = this.rules.max_mb ?? this.store.p2pRelayMaxMb;
        const size = this.offeredSize(id);
        if (maxMb > 0 && size !== null && size > maxMb * 1024 * 1024) return 413;
        if (this.rules.max_pairs !== null && !this.pairs.has(id) && this.pairs.size >= this.rules.max_pairs) return 503;
        return null;
    }

    /** The pairs now, for the control API. */
    list(): { transfer_id: string; sender: boolean; receiver: boolean; paired: boolean }[] {
        return [...this.pairs].map(([id, p]) => ({
            transfer_id: id, sender: p.sender !== undefined, receiver: p.receiver !== undefined, paired: p.paired,
        }));
    }

    /** Whether an upgrade request is for the relay rather than the gateway. */
    handles(req: IncomingMessage): boolean {
        return splitTarget(req.url ?? "/").pathname.startsWith(`${kRelayPath}/`);
    }

    handleUpgrade(req: IncomingMessage, socket: Duplex, head: Buffer): void {
        if (this.upgrades.mode === "hold") {
            this.held.add(socket);
            socket.on("close", () => this.held.delete(socket));
            return;
        }
        if (this.upgrades.mode === "refuse") return rejectUpgrade(socket, this.upgrades.status, "Refused");
        const url = splitTarget(req.url ?? "/");
        const token = bearer(req);
        if (token === null || !this.store.accountByToken(token)) return rejectUpgrade(socket, 401, "Unauthorized");
        const id = parseUuid(url.pathname.slice(kRelayPath.length + 1));
        const side = url.searchParams.get("side");
        if (id === null || (side !== "sender" && side !== "receiver")) return rejectUpgrade(socket, 400, "Bad Request");
        const pair = this.pairs.get(id) ?? { paired: false };
        // One connection per side; a second one is a session that is already taken or over.
        if (pair[side] !== undefined || pair.paired) return rejectUpgrade(socket, 404, "Not Found");
        const refused = this.refusal(id);
        if (refused !== null) return rejectUpgrade(socket, refused, kRefusalReason[refused] ?? "Refused");
        this.wss.handleUpgrade(req, socket, head, (ws) => this.join(id, side, pair, ws));
    }

    private join(id: string, side: Side, pair: Pair, ws: WebSocket): void {
        // Another upgrade of the same side may have finished first.
        if (pair[side] !== undefined || pair.paired) return ws.terminate();
        pair[side] = ws;
        this.pairs.set(id, pair);
        const other = (): WebSocket | undefined => (side === "sender" ? pair.receiver : pair.sender);
        ws.on("message", (data: Buffer, isBinary: boolean) => {
            // Only binary messages travel, and only between paired sides.
            const to = other();
            if (isBinary && pair.paired && to?.readyState === WebSocket.OPEN) to.send(data, { binary: true });
        });
        ws.on("close", () => {
            if (pair[side] === ws) delete pair[side];
            const to = other();
            if (to !== undefined) to.close(1000);
            else if (this.pairs.get(id) === pair) this.pairs.delete(id);
        });
        ws.on("error", () => ws.terminate());
        if (pair.sender !== undefined && pair.receiver !== undefined) {
            pair.paired = true;
            pair.sender.send(kPairedNotice);
            pair.receiver.send(kPairedNotice);
        }
    }

    close(): void {
        for (const socket of this.held) socket.destroy();
        this.held.clear();
        for (const p of this.pairs.values()) for (const ws of [p.sender, p.receiver]) ws?.terminate();
        this.pairs.clear();
        this.wss.close();
    }
}
