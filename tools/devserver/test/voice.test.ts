import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startSignedIn } from "./support/fixture.js";
import type { Fixture } from "./support/fixture.js";
import type { Client } from "./support/client.js";
import { Ids } from "../src/seed.js";

let fx: Fixture;
let admin: Client;
let jiwoo: Client;
before(async () => ({ fx, admin, jiwoo } = await startSignedIn()));
after(() => fx.stop());

const json = (a: { json: unknown }) => a.json as Record<string, any>;

function wav(samples: number): string {
    const b = Buffer.alloc(44 + samples * 2);
    b.write("RIFF", 0, "ascii");
    b.writeUInt32LE(36 + samples * 2, 4);
    b.write("WAVEfmt ", 8, "ascii");
    b.writeUInt32LE(16, 16);
    b.writeUInt16LE(1, 20);
    b.writeUInt16LE(1, 22);
    b.writeUInt32LE(16_000, 24);
    b.writeUInt32LE(32_000, 28);
    b.writeUInt16LE(2, 32);
    b.writeUInt16LE(16, 34);
    b.write("data", 36, "ascii");
    b.writeUInt32LE(samples * 2, 40);
    return b.toString("base64");
}

describe("voice rooms", () => {
    test("admission: pending until decided, then one join with the request id", async () => {
        await admin.sealed("PUT", `/channels/${Ids.voice}/voice/admission`, { enabled: true });
        const req = json(await jiwoo.sealed("POST", `/channels/${Ids.voice}/voice/admission`));
        assert.equal(req.status, "pending");
        assert.equal(json(await admin.sealed("GET", `/channels/${Ids.voice}/moderation`)).voice_waiting, true);
        assert.equal((await jiwoo.sealed("POST", `/channels/${Ids.voice}/voice/join`)).status, 403);
        assert.deepEqual(json(await admin.sealed("GET", `/channels/${Ids.voice}/voice/admission`)).waiting, [{ id: req.id, user_id: Ids.jiwoo }]);
        assert.deepEqual(await fx.control("POST", "/voice/decide", { request_id: req.id, approve: true }), { id: req.id, status: "approved" });
        const join = json(await jiwoo.sealed("POST", `/channels/${Ids.voice}/voice/join?request_id=${req.id}`));
        assert.ok(join.url && join.token);
        assert.equal((await jiwoo.sealed("POST", `/channels/${Ids.voice}/voice/join?request_id=${req.id}`)).status, 404);
        assert.equal(json(await admin.sealed("POST", `/channels/${Ids.voice}/voice/admission`)).id, undefined);
        await admin.sealed("PUT", `/channels/${Ids.voice}/voice/admission`, { enabled: false });
    });

    test("moderation: blocks and moves only from a higher level", async () => {
        assert.equal((await jiwoo.sealed("PUT", `/channels/${Ids.voice}/voice/blocks/${Ids.admin}`, { mic: true })).status, 403);
        const rec = json(await admin.sealed("PUT", `/channels/${Ids.voice}/voice/blocks/${Ids.jiwoo}`, { mic: true }));
        assert.deepEqual(rec.blocks, [{ user_id: Ids.jiwoo, mic: true, camera: false }]);
        await admin.sealed("PUT", `/channels/${Ids.voice}/voice/blocks/${Ids.jiwoo}`, { mic: false });
        assert.equal((await admin.sealed("POST", `/channels/${Ids.voice}/voice/move`, { user_id: Ids.jiwoo, channel_id: Ids.general })).status, 400);
    });

    test("moves, disconnects and the queue: who may, and the refusal texts the client matches", async () => {
        const room2 = json(await admin.sealed("POST", "/channels", { name: "회의실 2", kind: "voice" })).id as string;
        const refusal = async (a: Promise<{ status: number; json: unknown }>) => {
            const r = await a;
            return [r.status, JSON.stringify(r.json).match(/cannot \w+( the destination)?|not in this voice channel|only the channel/)?.[0] ?? null];
        };
        const move = (who: Client, user: string) => who.sealed("POST", `/channels/${Ids.voice}/voice/move`, { user_id: user, channel_id: room2 });
        const kick = (who: Client, user: string) => who.sealed("DELETE", `/channels/${Ids.voice}/voice/participants/${user}`);
        await admin.sealed("POST", `/channels/${Ids.voice}/voice/join`);
        await jiwoo.sealed("POST", `/channels/${Ids.voice}/voice/join`);
        assert.deepEqual(await refusal(move(jiwoo, Ids.admin)), [403, "cannot move"]);
        assert.deepEqual(await refusal(kick(jiwoo, Ids.admin)), [403, "cannot disconnect"]);
        assert.deepEqual(await refusal(jiwoo.sealed("GET", `/channels/${Ids.voice}/voice/admission`)), [403, "only the channel"]);
        assert.equal((await move(admin, Ids.jiwoo)).status, 200);
        assert.equal((await kick(admin, Ids.jiwoo)).status, 200);
        assert.deepEqual(await refusal(kick(admin, Ids.jiwoo)), [404, "not in this voice channel"]);
        assert.deepEqual(await refusal(move(admin, Ids.jiwoo)), [404, "not in this voice channel"]);

        await admin.sealed("PUT", `/channels/${Ids.voice}/voice/admission`, { enabled: true, exempt: [Ids.jiwoo], mute_on_join: false, mic_approval: true });
        assert.equal(json(await jiwoo.sealed("POST", `/channels/${Ids.voice}/voice/admission`)).id, undefined);
        const mic = json(await jiwoo.sealed("POST", `/channels/${Ids.voice}/voice/mic`));
        const queue = json(await admin.sealed("GET", `/channels/${Ids.voice}/voice/admission`));
        assert.deepEqual([queue.enabled, queue.exempt, queue.mic_approval, queue.waiting, queue.mic_waiting], [true, [Ids.jiwoo], true, [], [{ id: mic.id, user_id: Ids.jiwoo }]]);
        await admin.sealed("PUT", `/channels/${Ids.voice}/voice/admission`, { enabled: false, exempt: [] });
    });

    test("calls: ring, answer, join with the call id, hang up", async () => {
        const call = json(await admin.sealed("POST", `/channels/${Ids.dmAdminJiwoo}/voice/calls`)).d;
        assert.deepEqual([call.caller_id, call.callee_id, call.status], [Ids.admin, Ids.jiwoo, "ringing"]);
        assert.equal(json(await jiwoo.sealed("GET", "/users/@me/voice/calls/incoming")).d.id, call.id);
        assert.equal((await admin.sealed("PUT", `/channels/${Ids.dmAdminJiwoo}/voice/calls/${call.id}`)).status, 409);
        assert.equal(json(await jiwoo.sealed("PUT", `/channels/${Ids.dmAdminJiwoo}/voice/calls/${call.id}`)).d.status, "accepted");
        assert.ok(json(await jiwoo.sealed("POST", `/channels/${Ids.dmAdminJiwoo}/voice/join?call_id=${call.id}`)).token);
        await admin.sealed("DELETE", `/channels/${Ids.dmAdminJiwoo}/voice/calls/${call.id}?decline=false`);
        assert.equal(json(await admin.sealed("GET", `/channels/${Ids.dmAdminJiwoo}/voice/calls/${call.id}`)).d.status, "ended");
    });

    test("voice notes: segments must be speech WAV, lines come from the control API", async () => {
        const note = json(await admin.sealed("POST", "/ai/voice-notes", { channel_id: Ids.voice }));
        const seg = (audio: string) => admin.sealed("POST", `/ai/voice-notes/${note.id}/segments`, { audio, duration_ms: 500, ago_ms: 0 });
        assert.equal((await seg(wav(8_000))).status, 204);
        assert.equal((await seg(Buffer.from("RIFFjunk").toString("base64"))).status, 400);
        const line = await fx.control("POST", "/voice-notes/line", { user_id: Ids.admin, text: "안녕하세요" });
        assert.equal(line.segments.length, 1);
        const live = json(await jiwoo.sealed("GET", `/ai/voice-notes/live?channel_id=${Ids.voice}`));
        assert.deepEqual(live.lines.map((l: { text: string }) => l.text), ["안녕하세요"]);
        const tr = json(await admin.sealed("POST", `/ai/voice-notes/${note.id}/translate`, { lang: "en", line_ids: [line.id, "x"] })) as unknown as unknown[];
        assert.deepEqual(tr, [{ line_id: line.id, text: "[en] 안녕하세요" }]);
        assert.equal(json(await admin.sealed("POST", `/ai/voice-notes/${note.id}/stop`)).status, "summarizing");
        assert.equal((await seg(wav(10))).status, 409);
    });
});
