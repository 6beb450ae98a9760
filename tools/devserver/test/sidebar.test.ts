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

type Ch = { id: string; position: number; category_id?: string; membership: { starred: boolean; section_id: string | null } | null };
const channel = async (c: Client, id: string) => ((await c.sealed("GET", "/channels")).json as Ch[]).find((x) => x.id === id);

describe("sidebar routes", () => {
    test("a section holds a channel until it is deleted; names are checked", async () => {
        for (const name of ["", "   ", "가".repeat(51)]) assert.equal((await jiwoo.sealed("POST", "/users/@me/sections", { name })).status, 400, JSON.stringify(name));
        const made = await jiwoo.sealed("POST", "/users/@me/sections", { name: " 프로젝트 " });
        const section = made.json as { id: string; name: string };
        assert.equal(section.name, "프로젝트");
        const moved = await jiwoo.sealed("PATCH", `/channels/${Ids.general}/members/@me`, { section_id: section.id, starred: true });
        assert.deepEqual([(moved.json as Ch).membership?.section_id, (moved.json as Ch).membership?.starred], [section.id, true]);
        // Another user's sections are not one's own.
        assert.equal((await admin.sealed("PATCH", `/channels/${Ids.general}/members/@me`, { section_id: section.id })).status, 400);
        assert.equal((await admin.sealed("PATCH", `/users/@me/sections/${section.id}`, { name: "x" })).status, 400);
        assert.equal(((await jiwoo.sealed("PATCH", `/users/@me/sections/${section.id}`, { name: "팀" })).json as { name: string }).name, "팀");
        assert.equal((await jiwoo.sealed("DELETE", `/users/@me/sections/${section.id}`)).status, 204);
        assert.equal((await channel(jiwoo, Ids.general))?.membership?.section_id, null);
    });

    test("placement needs MANAGE_CHANNELS and renumbers the target area", async () => {
        const body = { category_id: Ids.categoryProjects, anchor_id: null, after: true };
        assert.equal((await jiwoo.sealed("PUT", `/channels/${Ids.random}/placement`, body)).status, 403);
        assert.equal((await admin.sealed("PUT", `/channels/${Ids.general}/placement`, body)).status, 200);
        assert.equal((await admin.sealed("PUT", `/channels/${Ids.notice}/placement`, { ...body, anchor_id: Ids.general, after: false })).status, 200);
        const [g, n] = [await channel(admin, Ids.general), await channel(admin, Ids.notice)];
        assert.deepEqual([n?.category_id, g?.category_id], [Ids.categoryProjects, Ids.categoryProjects]);
        assert.ok(n!.position < g!.position);
        assert.equal((await admin.sealed("PUT", `/channels/${Ids.dmAdminJiwoo}/placement`, body)).status, 400);
    });

    test("leaving, the browser list and seeded channels", async () => {
        assert.equal((await jiwoo.sealed("DELETE", `/channels/${Ids.random}/members/@me`)).status, 204);
        assert.equal((await jiwoo.sealed("DELETE", `/channels/${Ids.random}/members/@me`)).status, 400);
        assert.equal((await jiwoo.sealed("DELETE", `/channels/${Ids.dmAdminJiwoo}/members/@me`)).status, 400);
        const browse = (await jiwoo.sealed("GET", "/channels/browse")).json as { channel: Ch; member_count: number }[];
        const random = browse.find((e) => e.channel.id === Ids.random);
        assert.deepEqual([random?.channel.membership, random?.member_count], [null, 1]);
        assert.ok(!browse.some((e) => e.channel.id === Ids.dmAdminJiwoo));
        assert.deepEqual(await fx.control("POST", "/seed/channels", { count: 1000 }), { seeded: 1000 });
        assert.equal(((await admin.sealed("GET", "/channels")).json as Ch[]).length >= 1000, true);
        assert.equal((await fx.control("POST", "/seed/channels", { count: 0 })).error !== undefined, true);
    });
});
