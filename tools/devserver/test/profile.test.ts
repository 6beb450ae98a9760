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

describe("control: POST /profile", () => {
    test("stores do-not-disturb and announces the member to everyone", async () => {
        const a = await admin.gateway();
        await a.event("ready");
        const j = await jiwoo.gateway();
        await j.event("ready");
        const body = { user_id: Ids.jiwoo, dnd_until: "2027-01-01T09:00:00+09:00", dnd_schedule: { start: "22:00", end: "07:00" } };
        assert.deepEqual(await fx.control("POST", "/profile", body), { ok: true });
        for (const g of [a, j]) {
            const e = await g.event("member_upsert");
            assert.equal(e.d.user.id, Ids.jiwoo);
            assert.equal(e.d.profile.dnd_until, "2027-01-01T00:00:00Z");
            assert.deepEqual(e.d.profile.dnd_schedule, { start: "22:00", end: "07:00" });
        }
        // Absent keys clear.
        const seen = j.items.length;
        await fx.control("POST", "/profile", { user_id: Ids.jiwoo });
        const cleared = await j.event("member_upsert", undefined, seen);
        assert.equal(cleared.d.profile.dnd_until, null);
        assert.equal(cleared.d.profile.dnd_schedule, null);
    });

    test("refuses unknown users and unreadable values", async () => {
        assert.deepEqual(await fx.control("POST", "/profile", { user_id: "nope" }), { error: "no such user" });
        assert.match((await fx.control("POST", "/profile", { user_id: Ids.jiwoo, dnd_until: "tomorrow" })).error, /dnd_until/);
        assert.match((await fx.control("POST", "/profile", { user_id: Ids.jiwoo, dnd_schedule: { start: 9 } })).error, /dnd_schedule/);
    });
});
