import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { WebSocket } from "ws";
import { startSignedIn } from "./support/fixture.js";
import type { Fixture } from "./support/fixture.js";
import type { Client, GatewayClient, Item } from "./support/client.js";
import { Ids } from "../src/seed.js";

let fx: Fixture;
let admin: Client;
let jiwoo: Client;
before(async () => ({ fx, admin, jiwoo } = await startSignedIn()));
after(() => fx.stop());

const kReadyKeys = ["me", "channels", "members", "online_devices", "roles", "voice", "channel_moderation", "reads", "dm_receipts", "sections", "categories", "groups", "org_units", "commands", "saved", "scheduled", "unread_threads", "activity_unseen", "thread_badges"];

async function open(c: Client, query?: string): Promise<GatewayClient> {
    const g = await c.gateway(query);
    await g.event("ready");
    return g;
}

describe("gateway", () => {
    test("an unknown token is refused with 401 at the upgrade", async () => {
        await assert.rejects(admin.gateway(undefined, "nope"), /upgrade answered 401/);
        await assert.rejects(admin.gateway(undefined, ""), /upgrade answered 401/);
    });

    test("the roster comes first, compressed, then ready with the snapshot", async () => {
        const g = await open(admin);
        const [roster, ready] = g.items as [Extract<Item, { kind: "roster" }>, Extract<Item, { kind: "event" }>];
        assert.equal(roster.kind, "roster");
        assert.equal(roster.members.length, roster.states.length);
        assert.deepEqual(Object.keys(roster.members[0]), ["user", "role_ids", "online", "auto_away", "is_disabled", "profile"]);
        assert.equal(Object.keys(roster.members[0].profile).length, 16);
        const self = roster.members.findIndex((m) => m.user.id === Ids.admin);
        assert.deepEqual([roster.states[self], roster.members[self].online], [1, true], "the user sees itself online");
        assert.ok(roster.states.every((st) => st <= 2));
        assert.deepEqual(Object.keys(ready.d), kReadyKeys);
        assert.deepEqual(ready.d.members, [], "members travel in the roster");
        assert.equal(ready.d.me.user.id, Ids.admin);
        assert.equal(ready.d.reads.length, ready.d.channels.length);
        g.close();
    });

    test("without the roster extension the members are in ready", async () => {
        const g = await open(jiwoo, "");
        assert.equal(g.items[0]!.kind, "event");
        const ready = await g.event("ready");
        assert.ok(ready.d.members.length >= 5);
        g.close();
    });

    test("signals reach the named user; with candidates dropped, candidates and their SDP lines are gone", async () => {
        const a = await open(admin);
        const j = await open(jiwoo);
        const transfer = "0190a1b2-c3d4-4e5f-8a9b-0c1d2e3f4a99";
        const sdp = "v=0\r\na=candidate:1 1 UDP 1 127.0.0.1 5000 typ host\r\nm=application 9\r\na=end-of-candidates\r\n";
        const signals = [
            { type: "candidate", candidate: "candidate:1 1 UDP 1 127.0.0.1 5000 typ host", sdp_mid: "0", sdp_mline_index: 0 },
            { type: "offer", sdp },
            { type: "request", offer_id: transfer },
        ];
        const got = async (n: number) => {
            await j.next(() => j.items.filter((i) => i.kind === "event" && i.t === "signal").length >= n);
            return j.items.filter((i) => i.kind === "event" && i.t === "signal").map((i) => (i as { d: any }).d.signal);
        };
        for (const signal of signals) a.sendFrame({ op: "signal", to: Ids.jiwoo, transfer_id: transfer, signal });
        assert.deepEqual(await got(3), signals);
        await fx.control("POST", "/signals/candidates", { drop: true });
        try {
            for (const signal of signals) a.sendFrame({ op: "signal", to: Ids.jiwoo, transfer_id: transfer, signal });
            assert.deepEqual((await got(5)).slice(3), [{ type: "offer", sdp: "v=0\r\nm=application 9\r\n" }, signals[2]]);
        } finally {
            await fx.control("POST", "/signals/candidates", { drop: false });
        }
        a.close();
        j.close();
    });

    test("heartbeat is acknowledged; typing reaches the others; frames are numbered", async () => {
        const a = await open(admin);
        const j = await open(jiwoo);
        // Several frames in a row only open when both ends count them alike.
        for (let i = 0; i < 3; i++) a.sendFrame({ op: "heartbeat" });
        await a.next(() => a.items.filter((i) => i.kind === "event" && i.t === "heartbeat_ack").length === 3);
        a.sendFrame({ op: "typing", channel_id: Ids.general });
        const typing = await j.event("typing_start");
        assert.deepEqual(typing.d, { channel_id: Ids.general, user_id: Ids.admin });
        assert.ok(!a.items.some((i) => i.kind === "event" && i.t === "typing_start"), "not echoed to the typist");
        a.close();
        j.close();
    });

    test("messages sent over REST are broadcast to those who can see the channel", async () => {
        const a = await open(admin);
        const seoyeon = fx.client.withToken(fx.server.app.store.openSession(Ids.seoyeon).token);
        const s = await open(seoyeon);
        const sent = (await jiwoo.sealed("POST", `/channels/${Ids.dev}/messages`, { content: "비공개 알림" })).json as { id: string };
        const created = await a.event("message_create");
        assert.equal(created.d.id, sent.id);
        await jiwoo.sealed("PATCH", `/channels/${Ids.dev}/messages/${sent.id}`, { content: "수정", embeds: null, buttons: null });
        assert.equal((await a.event("message_update")).d.content, "수정");
        await jiwoo.sealed("DELETE", `/channels/${Ids.dev}/messages/${sent.id}`);
        assert.deepEqual((await a.event("message_delete")).d, { channel_id: Ids.dev, message_id: sent.id });
        await jiwoo.sealed("PUT", `/channels/${Ids.general}/messages/${(await a.event("ready")).d.reads[0].last_message_id}/reactions/${encodeURIComponent("🎉")}`);
        const reaction = await s.event("reaction_update");
        assert.deepEqual(reaction.d.reactions.at(-1), { emoji: "🎉", count: 1, user_ids: [Ids.jiwoo] });
        assert.ok(!s.items.some((i) => i.kind === "event" && i.t.startsWith("message_")), "the private channel stays private");
        a.close();
        s.close();
    });

    test("presence: a batch when a user comes online, an event when idle", async () => {
        const a = await open(admin);
        const mark = a.items.length;
        const j = await open(jiwoo);
        const batch = await a.next((i) => i.kind === "presence", 3000, mark);
        assert.deepEqual(batch, { kind: "presence", pairs: [[Ids.jiwoo, true]] });
        j.sendFrame({ op: "idle", idle: true });
        const away = await a.event("presence_update", 3000, mark);
        assert.deepEqual(away.d, { user_id: Ids.jiwoo, online: true, auto_away: true });
        j.close();
        const offline = await a.next((i) => i.kind === "presence" && i.pairs[0]![1] === false, 3000, mark);
        assert.deepEqual(offline, { kind: "presence", pairs: [[Ids.jiwoo, false]] });
        a.close();
    });

    test("control: inject an event, close with a code, drop", async () => {
        const a = await open(admin);
        assert.deepEqual(await fx.control("POST", "/events", { user_id: Ids.admin, event: { t: "client_config_changed" } }), { sent: 1 });
        await a.event("client_config_changed");
        assert.deepEqual(await fx.control("POST", "/gateway/close", { user_id: Ids.admin, code: 4003 }), { closed: 1 });
        assert.deepEqual(await a.next((i) => i.kind === "close"), { kind: "close", code: 4003 });
        const b = await open(admin);
        await fx.control("POST", "/gateway/drop", { user_id: Ids.admin });
        assert.deepEqual(await b.next((i) => i.kind === "close"), { kind: "close", code: 1006 });
    });

    test("upgrades can be held unanswered or refused, and are recorded", async () => {
        await fx.control("POST", "/requests/clear");
        await fx.control("POST", "/gateway/upgrades", { mode: "refuse", status: 503 });
        await assert.rejects(admin.gateway(), /upgrade answered 503/);
        await fx.control("POST", "/gateway/upgrades", { mode: "hold" });
        const pending = admin.gateway();
        const outcome = await Promise.race([pending.then(() => "open", () => "failed"), new Promise((r) => setTimeout(() => r("waiting"), 300))]);
        assert.equal(outcome, "waiting");
        await fx.control("POST", "/gateway/upgrades", { mode: "accept" });
        (await open(admin)).close();
        const upgrades = (await fx.control("GET", "/requests")).filter((r: { mode: string }) => r.mode === "gateway");
        assert.deepEqual(upgrades.map((r: { status: number }) => r.status), [503, 0, 101]);
        assert.equal(upgrades[2].target, "/api/v1/gateway?roster=gzip-v1&presence=batch-v1&devices=v1&idle=v1");
        assert.deepEqual([upgrades[2].headers["x-norvale-seal"], upgrades[2].headers.authorization], ["v1", "Bearer <redacted>"]);
        pending.catch(() => undefined);
    });

    test("a stalled connection stays silent until released", async () => {
        const a = await open(admin);
        await fx.control("POST", "/gateway/stall", { user_id: Ids.admin });
        a.sendFrame({ op: "heartbeat" });
        await assert.rejects(a.event("heartbeat_ack", 300));
        await fx.control("POST", "/gateway/stall", { user_id: Ids.admin, stalled: false });
        a.sendFrame({ op: "heartbeat" });
        await a.event("heartbeat_ack");
        a.close();
    });

    test("an unsealed text frame or a frame out of step ends the connection", async () => {
        for (const misbehave of [(g: GatewayClient) => g.ws.send("{\"op\":\"heartbeat\"}"), (g: GatewayClient) => g.ws.send(Buffer.alloc(80), { binary: true })]) {
            const g = await open(admin);
            misbehave(g);
            const closed = await g.next((i) => i.kind === "close");
            assert.equal(closed.kind, "close");
            assert.equal(g.ws.readyState, WebSocket.CLOSED);
        }
    });

    test("sign-out closes the token's connections with 4001", async () => {
        const c = await fx.signIn("jiwoo");
        const g = await open(c);
        await c.sealed("POST", "/auth/logout");
        assert.deepEqual(await g.next((i) => i.kind === "close"), { kind: "close", code: 4001 });
    });
});
