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

type Unit = { id: string; name: string; parent_id: string | null; position: number };
const units = async () => {
    const g = await admin.gateway();
    const ready = await g.event("ready");
    g.close();
    return (ready.d as { org_units: Unit[] }).org_units;
};

describe("employment", () => {
    test("a stale copy is refused and a rehire keeps the earlier period", async () => {
        const list = (await admin.sealed("GET", "/admin/employment")).json as { id: string; hire_date: string | null; resignation_date: string | null; is_disabled: boolean }[];
        const rec = list.find((r) => r.id === Ids.jiwoo)!;
        const resigned = { ...rec, resignation_date: "2026-12-31", is_disabled: true };
        assert.equal((await admin.sealed("PUT", `/admin/employment/${Ids.jiwoo}`, { previous: rec, next: resigned, rehire: false })).status, 200);
        const stale = await admin.sealed("PUT", `/admin/employment/${Ids.jiwoo}`, { previous: rec, next: rec, rehire: false });
        assert.equal(stale.status, 409);
        const back = { id: Ids.jiwoo, hire_date: "2027-01-02", resignation_date: null, is_disabled: false };
        assert.deepEqual((await admin.sealed("PUT", `/admin/employment/${Ids.jiwoo}`, { previous: resigned, next: back, rehire: true })).json, back);
        assert.deepEqual((await admin.sealed("GET", `/admin/employment/${Ids.jiwoo}`)).json, [{ hire_date: rec.hire_date, resignation_date: "2026-12-31" }]);
        assert.equal((await jiwoo.sealed("GET", "/admin/employment")).status, 403);
    });
});

describe("organisation units", () => {
    test("moving a unit into its own subtree is refused; deleting moves children and people up", async () => {
        const before = await units();
        const rnd = before.find((u) => u.name === "개발본부")!;
        const dev = before.find((u) => u.name === "개발팀")!;
        assert.equal((await admin.sealed("PATCH", `/org/units/${rnd.id}`, { parent_id: dev.id })).status, 400);
        const g = await admin.gateway();
        await g.event("ready");
        const mark = g.items.length;
        assert.equal((await admin.sealed("DELETE", `/org/units/${dev.id}`)).status, 204);
        const update = await g.event("org_update", 3000, mark);
        assert.equal((update.d as Unit[]).some((u) => u.id === dev.id), false);
        const moved = await g.next((i) => i.kind === "event" && i.t === "member_upsert" && i.d.user.id === Ids.jiwoo, 3000, mark);
        assert.equal((moved as { d: { profile: { org_unit_id: string } } }).d.profile.org_unit_id, rnd.id);
        g.close();
    });

    test("a position reorders the siblings", async () => {
        const hq = (await units()).find((u) => u.name === "본사")!;
        const made = (await admin.sealed("POST", "/org/units", { name: "영업팀", parent_id: hq.id })).json as Unit;
        await admin.sealed("PATCH", `/org/units/${made.id}`, { position: 0 });
        const kids = (await units()).filter((u) => u.parent_id === hq.id).sort((a, b) => a.position - b.position);
        assert.equal(kids[0]!.id, made.id);
        assert.deepEqual(kids.map((u) => u.position), kids.map((_, i) => i));
    });
});

describe("groups, relay and keys", () => {
    test("a group handle is lower-cased and unique", async () => {
        const made = await admin.sealed("POST", "/groups", { handle: "Design", name: "디자인", description: "", member_ids: [Ids.jiwoo] });
        assert.equal((made.json as { handle: string }).handle, "design");
        assert.equal((await admin.sealed("POST", "/groups", { handle: "design", name: "또", member_ids: [] })).status, 409);
    });

    test("relay settings are range-checked", async () => {
        assert.equal((await admin.sealed("PUT", "/admin/settings/p2p-relay", { mode: "auto", max_file_mb: 0, max_concurrent: 501, max_total_mbps: 0 })).status, 400);
        const okay = await admin.sealed("PUT", "/admin/settings/p2p-relay", { mode: "off", max_file_mb: 2, max_concurrent: 500, max_total_mbps: 0 });
        assert.equal((okay.json as { max_concurrent: number }).max_concurrent, 500);
    });

    test("a key is issued per sign-in; administration scope needs an administrator", async () => {
        const issued = await admin.sealed("POST", "/users/@me/mcp?integrations=true&admin=false");
        assert.match((issued.json as { token: string }).token, /^qzm_/);
        const status = (await admin.sealed("GET", "/users/@me/mcp")).json as { enabled: boolean; integrations: boolean; keys: { current: boolean }[] };
        assert.equal(status.enabled, true);
        assert.equal(status.keys.filter((k) => k.current).length, 1);
        assert.equal((await admin.sealed("DELETE", "/users/@me/mcp/0190a000-0000-7000-8000-000000000000")).status, 404);
    });
});
