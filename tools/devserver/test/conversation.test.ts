import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startSignedIn } from "./support/fixture.js";
import type { Fixture } from "./support/fixture.js";
import type { Client } from "./support/client.js";
import { Ids } from "../src/seed.js";
import { ladderSlot } from "../src/rest/conversation.js";

let fx: Fixture;
let admin: Client;
let jiwoo: Client;
before(async () => ({ fx, admin, jiwoo } = await startSignedIn()));
after(() => fx.stop());

describe("conversation routes", () => {
    test("ladder slots follow the rungs", () => {
        const cases: [number[][], number, number, number][] = [[[[0], [1]], 3, 0, 2], [[[0], [1]], 3, 2, 1], [[], 2, 1, 1], [[[0, 2], [1]], 4, 3, 1]];
        for (const [rows, lanes, start, end] of cases) assert.equal(ladderSlot(rows, lanes, start), end, JSON.stringify([rows, start]));
    });

    test("a poll counts votes and raises its version; a fixed ladder answers its slot and prize", async () => {
        const poll = await admin.sealed("POST", `/channels/${Ids.general}/chat-tools`, {
            tool: { kind: "poll", title: "점심", options: ["국밥", "냉면"], multiple: false, anonymous: false, deadline: null }, thread_id: null, reply_to: null, also_in_channel: false,
        });
        assert.equal(poll.status, 200);
        const id = (poll.json as { id: string }).id;
        const voted = await jiwoo.sealed("PUT", `/channels/${Ids.general}/messages/${id}/poll`, { choices: [1] });
        assert.deepEqual([(voted.json as { counts: number[] }).counts, (voted.json as { version: number }).version], [[0, 1], 2]);
        const seen = await admin.sealed("GET", `/channels/${Ids.general}/messages/${id}/poll`);
        assert.deepEqual((seen.json as { voters: unknown }).voters, [[Ids.jiwoo, [1]]]);
        assert.equal((await jiwoo.sealed("PUT", `/channels/${Ids.general}/messages/${id}/poll`, { choices: [0, 1] })).status, 400);

        await fx.control("POST", "/ladder/next", { rows: [[0], [1]] });
        const ladder = await admin.sealed("POST", `/channels/${Ids.general}/chat-tools`, {
            tool: { kind: "ladder", title: "", players: ["가", "나", "다"], prizes: ["커피", "통과", "통과"] }, thread_id: null, reply_to: null, also_in_channel: false,
        });
        const lid = (ladder.json as { id: string; chat_tool: { rows: number[][] } }).id;
        assert.deepEqual((ladder.json as { chat_tool: { rows: number[][] } }).chat_tool.rows, [[0], [1]]);
        const slot = await jiwoo.sealed("GET", `/channels/${Ids.general}/messages/${lid}/ladder/2`);
        assert.deepEqual(slot.json, { slot: 1, prize: "통과" });
        assert.equal((await jiwoo.sealed("GET", `/channels/${Ids.general}/messages/${lid}/ladder/3`)).status, 400);
    });

    test("a scheduled message travels as the whole record: created, changed, in the owner's ready payload only", async () => {
        const keys = ["id", "channel_id", "thread_id", "also_in_channel", "content", "send_at", "created_at"];
        const g = await jiwoo.gateway();
        await g.event("ready");
        const sendAt = new Date(Date.now() + 3_600_000).toISOString();
        const made = await jiwoo.sealed("POST", `/channels/${Ids.general}/scheduled`, { content: "내일 회의 알림", send_at: sendAt, thread_id: null });
        assert.equal(made.status, 200);
        const record = made.json as Record<string, unknown>;
        assert.deepEqual(Object.keys(record), keys);
        assert.deepEqual([record.also_in_channel, record.thread_id, record.send_at], [false, null, sendAt]);
        const upsert = await g.event("scheduled_upsert");
        assert.deepEqual(upsert.d, record);
        const from = g.items.length;
        assert.equal((await jiwoo.sealed("PATCH", `/scheduled/${String(record.id)}`, { content: "고친 알림" })).status, 204);
        const changed = await g.event("scheduled_upsert", 3000, from);
        assert.deepEqual(changed.d, { ...record, content: "고친 알림" });
        g.close();
        const again = await jiwoo.gateway();
        assert.deepEqual((await again.event("ready")).d.scheduled, [changed.d]);
        again.close();
        const other = await admin.gateway();
        assert.deepEqual((await other.event("ready")).d.scheduled, []);
        other.close();
        await jiwoo.sealed("DELETE", `/scheduled/${String(record.id)}`);
    });

    test("the seeded command answers only the caller; seeding adds messages", async () => {
        const echo = await jiwoo.sealed("POST", `/channels/${Ids.general}/commands`, { command: "/echo", text: "안녕", thread_id: null, tz_offset_minutes: -540 });
        assert.match((echo.json as { ephemeral: { content: string } }).ephemeral.content, /^안녕 \(\d\d:\d\d\)$/);
        assert.equal((await jiwoo.sealed("POST", `/channels/${Ids.general}/commands`, { command: "/nope", text: "", thread_id: null, tz_offset_minutes: 0 })).status, 404);
        assert.deepEqual(await fx.control("POST", "/seed/messages", { channel_id: Ids.general, count: 10_000 }), { seeded: 10_000 });
        const page = await jiwoo.sealed("GET", `/channels/${Ids.general}/messages?limit=50`);
        assert.equal((page.json as unknown[]).length, 50);
    });
});
