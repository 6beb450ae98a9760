import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { WebSocket } from "ws";
import { startSignedIn } from "./support/fixture.js";
import type { Fixture } from "./support/fixture.js";
import type { Client } from "./support/client.js";
import { Ids } from "../src/seed.js";

let fx: Fixture;
let admin: Client;
let jiwoo: Client;
before(async () => ({ fx, admin, jiwoo } = await startSignedIn()));
after(() => fx.stop());

type Got = { text: boolean; data: Buffer } | { close: number };

class Side {
    readonly got: Got[] = [];
    private waiters: (() => void)[] = [];
    constructor(readonly ws: WebSocket) {
        ws.on("message", (data: Buffer, isBinary: boolean) => this.push({ text: !isBinary, data }));
        ws.on("close", (code) => this.push({ close: code }));
    }
    private push(g: Got): void {
        this.got.push(g);
        for (const w of this.waiters.splice(0)) w();
    }
    async until(n: number): Promise<Got[]> {
        while (this.got.length < n) await new Promise<void>((r) => this.waiters.push(r));
        return this.got;
    }
}

function connect(c: Client, id: string, side: string, token: string | null = c.token): Promise<Side> {
    return new Promise((resolve, reject) => {
        const headers: Record<string, string> = token === null ? {} : { authorization: `Bearer ${token}` };
        const ws = new WebSocket(`wss://localhost:${c.port}/api/v1/p2p/relay/${id}?side=${side}`, { ca: c.ca, headers });
        const s = new Side(ws);
        ws.on("unexpected-response", (_req, res) => reject(new Error(`upgrade answered ${res.statusCode}`)));
        ws.on("error", reject);
        ws.on("open", () => resolve(s));
    });
}

describe("relay", () => {
    test("pairs both sides, then forwards binary messages unchanged both ways", async () => {
        const id = randomUUID();
        const s = await connect(admin, id, "sender");
        // Nothing reaches a side before its peer is there.
        s.ws.send(Buffer.from([9, 9]), { binary: true });
        const r = await connect(jiwoo, id, "receiver");
        const [sp] = await s.until(1);
        const [rp] = await r.until(1);
        for (const p of [sp, rp]) assert.deepEqual(p, { text: true, data: Buffer.from('{"type":"paired"}') });

        const key = Buffer.alloc(33, 7);
        key[0] = 1;
        s.ws.send(key, { binary: true });
        r.ws.send(Buffer.from([0, 1, 2, 255]), { binary: true });
        r.ws.send("text is not relayed");
        r.ws.send(Buffer.from([5]), { binary: true });
        assert.deepEqual((await r.until(2))[1], { text: false, data: key });
        const sent = await s.until(3);
        assert.deepEqual(sent.slice(1), [{ text: false, data: Buffer.from([0, 1, 2, 255]) }, { text: false, data: Buffer.from([5]) }]);

        s.ws.close(1000);
        assert.deepEqual((await r.until(3))[2], { close: 1000 });
    });

    test("refuses a bad token with 401, a taken side with 404, a bad side or id with 400", async () => {
        const id = randomUUID();
        await assert.rejects(connect(admin, id, "sender", "nope"), /upgrade answered 401/);
        await assert.rejects(connect(admin, id, "sender", null), /upgrade answered 401/);
        await assert.rejects(connect(admin, id, "both"), /upgrade answered 400/);
        await assert.rejects(connect(admin, "not-a-uuid", "sender"), /upgrade answered 400/);
        const first = await connect(admin, id, "sender");
        await assert.rejects(connect(jiwoo, id, "sender"), /upgrade answered 404/);
        first.ws.close();
        await first.until(1);
    });

    test("serves its rules: 403 when off, 413 above the offer's limit, 503 past the pairs; lists its pairs", async () => {
        // The transfer's offer is learnt from the "request" the gateway forwards.
        const offer = randomUUID();
        const big = randomUUID();
        await admin.sealed("POST", `/channels/${Ids.general}/messages`, { content: "", p2p_files: [{ offer_id: offer, filename: "big.bin", content_type: "application/octet-stream", size: 2 * 1024 * 1024 + 1 }] });
        const a = await admin.gateway();
        const j = await jiwoo.gateway();
        await a.event("ready");
        await j.event("ready");
        j.sendFrame({ op: "signal", to: Ids.admin, transfer_id: big, signal: { type: "request", offer_id: offer } });
        await a.event("signal");
        try {
            await fx.control("POST", "/relay", { policy: "off" });
            await assert.rejects(connect(admin, randomUUID(), "sender"), /upgrade answered 403/);
            await fx.control("POST", "/relay", { policy: null, max_mb: 2 });
            await assert.rejects(connect(jiwoo, big, "receiver"), /upgrade answered 413/);
            await fx.control("POST", "/relay", { max_mb: 3, max_pairs: 1 });
            const s = await connect(admin, big, "sender");
            const r = await connect(jiwoo, big, "receiver");
            await assert.rejects(connect(admin, randomUUID(), "sender"), /upgrade answered 503/);
            const listed = await fx.control("GET", "/relay");
            assert.deepEqual(listed.pairs, [{ transfer_id: big, sender: true, receiver: true, paired: true }]);
            assert.equal((await fx.control("POST", "/relay", { max_pairs: -1 })).error, "max_pairs must be a count or null");
            s.ws.close();
            await r.until(2);
        } finally {
            await fx.control("POST", "/relay", { policy: null, max_mb: null, max_pairs: null });
            a.close();
            j.close();
        }
    });

    test("a request to a user who is not connected is rejected as offline at once", async () => {
        const j = await jiwoo.gateway();
        await j.event("ready");
        for (const type of ["request", "cloud_request"]) {
            const transfer = randomUUID();
            j.sendFrame({ op: "signal", to: Ids.admin, transfer_id: transfer, signal: { type, offer_id: randomUUID() } });
            const got = await j.next((i) => i.kind === "event" && i.t === "signal" && i.d.transfer_id === transfer);
            assert.deepEqual(got.kind === "event" && got.d, { from: Ids.admin, transfer_id: transfer, signal: { type: "reject", reason: "offline" } });
        }
        j.close();
    });

    test("a relay told to refuse answers its status; one told to hold never answers", async () => {
        await fx.control("POST", "/relay/upgrades", { mode: "refuse", status: 503 });
        try {
            await assert.rejects(connect(admin, randomUUID(), "sender"), /upgrade answered 503/);
            await fx.control("POST", "/relay/upgrades", { mode: "hold" });
            const ws = new WebSocket(`wss://localhost:${admin.port}/api/v1/p2p/relay/${randomUUID()}?side=sender`, { ca: admin.ca, headers: { authorization: `Bearer ${admin.token}` }, handshakeTimeout: 300 });
            const outcome = await new Promise<string>((resolve) => {
                ws.on("open", () => resolve("open"));
                ws.on("unexpected-response", () => resolve("answered"));
                ws.on("error", (e) => resolve(e.message));
            });
            assert.match(outcome, /timed out/);
        } finally {
            await fx.control("POST", "/relay/upgrades", { mode: "accept" });
        }
        const s = await connect(admin, randomUUID(), "sender");
        s.ws.close();
        await s.until(1);
    });
});
