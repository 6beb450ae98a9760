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

describe("attachment retention", () => {
    test("seeded attachments carry their retention, and only the sender extends it with the current count", async () => {
        const seeded = (await fx.control("POST", "/seed/attachments", { channel_id: Ids.general, count: 2, kind: "photo", expires_at: "2030-01-01T00:00:00+09:00", author_id: Ids.admin })) as { attachment_ids: string[] };
        const [id] = seeded.attachment_ids;
        const list = await admin.sealed("GET", `/channels/${Ids.general}/messages`);
        const att = (list.json as { attachments: { id: string; retention?: unknown }[] }[]).flatMap((m) => m.attachments).find((a) => a.id === id);
        assert.deepEqual(att?.retention, { expires_at: "2029-12-31T15:00:00Z", extensions: 0 });
        assert.equal((await jiwoo.sealed("POST", `/attachments/${id}/extend`, { extensions: 0 })).status, 403);
        assert.equal((await admin.sealed("POST", `/attachments/${id}/extend`, { extensions: 1 })).status, 409);
        const counts: number[] = [];
        for (let n = 0; n < 3; n++) counts.push(((await admin.sealed("POST", `/attachments/${id}/extend`, { extensions: n })).json as { extensions: number }).extensions);
        assert.deepEqual(counts, [1, 2, 3]);
        assert.equal((await admin.sealed("POST", `/attachments/${id}/extend`, { extensions: 3 })).status, 400);
        const bad = (await fx.control("POST", "/seed/attachments", { channel_id: Ids.general, count: 1, expires_at: "언젠가" })) as { attachment_ids?: unknown };
        assert.equal(bad.attachment_ids, undefined);
    });
});

describe("threads and activity", () => {
    test("a reply shows as thread activity to the root's author; seen answers the previous visit", async () => {
        const root = (await admin.sealed("POST", `/channels/${Ids.general}/messages`, { content: "주제 글" })).json as { id: string };
        await jiwoo.sealed("POST", `/channels/${Ids.general}/messages`, { content: "답글", thread_id: root.id });
        const threads = (await admin.sealed("GET", "/users/@me/threads")).json as { root: { id: string }; replies: unknown[] }[];
        assert.equal(threads.find((t) => t.root.id === root.id)?.replies.length, 1);
        const activity = (await admin.sealed("GET", "/users/@me/activity")).json as { kind: string; message: { thread_id: string } }[];
        assert.ok(activity.some((e) => e.kind === "thread_reply" && e.message.thread_id === root.id));
        assert.deepEqual((await admin.sealed("POST", "/users/@me/activity/seen")).json, { previous: null });
        const again = (await admin.sealed("POST", "/users/@me/activity/seen")).json as { previous: string };
        assert.ok(Date.parse(again.previous) > 0);
        assert.equal((await admin.sealed("DELETE", `/channels/${Ids.general}/messages/${root.id}/follow`)).status, 204);
        const after = (await admin.sealed("GET", "/users/@me/threads")).json as { root: { id: string } }[];
        assert.ok(!after.some((t) => t.root.id === root.id));
        assert.equal((await admin.sealed("GET", `/users/@me/activity?before=${encodeURIComponent("어제")}`)).status, 400);
    });
});
