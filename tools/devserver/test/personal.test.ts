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

const kUuidLike = "00000000-0000-7000-8000-0000000000ff";

describe("the user's own lists", () => {
    test("hiding a direct conversation keeps the newer message and tells only that user", async () => {
        const g = await admin.gateway("");
        await g.event("ready");
        const other = await jiwoo.gateway("");
        await other.event("ready");
        const older = "01900000-0000-7000-8000-000000000001";
        const newer = "01900000-0000-7000-8000-000000000002";
        assert.equal((await admin.sealed("PUT", `/dms/${Ids.dmAdminJiwoo}/hide`, { message_id: newer })).status, 204);
        assert.deepEqual((await g.event("dm_hidden")).d, { channel_id: Ids.dmAdminJiwoo, message_id: newer });
        await admin.sealed("PUT", `/dms/${Ids.dmAdminJiwoo}/hide`, { message_id: older });
        assert.deepEqual((await admin.sealed("GET", "/dms/hidden")).json, { [Ids.dmAdminJiwoo]: newer });
        assert.deepEqual((await jiwoo.sealed("GET", "/dms/hidden")).json, {});
        assert.ok(!other.items.some((i) => i.kind === "event" && i.t === "dm_hidden"));
        assert.equal((await admin.sealed("PUT", `/dms/${Ids.general}/hide`, { message_id: newer })).status, 404, "only direct conversations");
        g.close();
        other.close();
    });

    test("blocking and unblocking a user", async () => {
        const cases: [string, string, number, string[]][] = [
            ["PUT", Ids.minjun, 204, [Ids.minjun]],
            ["PUT", Ids.minjun, 204, [Ids.minjun]],
            ["PUT", kUuidLike, 404, [Ids.minjun]],
            ["DELETE", Ids.minjun, 204, []],
        ];
        for (const [method, user, status, blocked] of cases) {
            assert.equal((await admin.sealed(method, `/users/@me/blocks/${user}`)).status, status, `${method} ${user}`);
            assert.deepEqual((await admin.sealed("GET", "/users/@me/blocks")).json, blocked);
        }
    });

    test("reading a thread and a channel announces the new state to the reader", async () => {
        const g = await admin.gateway("");
        const ready = await g.event("ready");
        const root = ready.d.reads.find((r: { channel_id: string }) => r.channel_id === Ids.general).last_message_id as string;
        assert.equal((await admin.sealed("POST", `/channels/${Ids.general}/messages/${root}/read?through=${root}`)).status, 204);
        assert.deepEqual((await g.event("thread_update")).d, { thread_id: root, channel_id: Ids.general, following: true, unread: false, unread_count: 0 });
        const read = await admin.sealed("POST", `/channels/${Ids.general}/read`, { message_id: root, force: false });
        assert.deepEqual((await g.event("read_update")).d, read.json);
        g.close();
    });

    test("a profile picture is a data address; unknown users are not found", async () => {
        const a = await admin.sealed("GET", `/users/${Ids.jiwoo}/avatar/${kUuidLike}`);
        assert.match(a.json as string, /^data:image\/svg\+xml;base64,/);
        assert.equal((await admin.sealed("GET", `/users/${kUuidLike}/avatar/${kUuidLike}`)).status, 404);
    });
});
