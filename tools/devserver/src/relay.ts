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

function rejectUpgrade(socket: Duplex, status: number, reason: string): void {
    socket.end(`HTTP/1.1 ${status} ${reason}\r\ncontent-length: 0\r\nconnection: close\r\n\r\n`);
}

export class Relay {
    private readonly wss = new WebSocketServer({ noServer: true, perMessageDeflate: false });
    /** Transfer id (lower-case hyphenated) to its connected sides. */
    readonly pairs = new Map<string, Pair>();
    /** How new relay connections are met: served, left unanswered, or refused with a status. */
    upgrades: UpgradePolicy = { mode: "accept" };
    private readonly held = new Set<Duplex>();

    constructor(private readonly store: Store) {}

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
