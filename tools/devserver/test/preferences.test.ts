import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { startSignedIn } from "./support/fixture.js";
import type { Fixture } from "./support/fixture.js";
import type { Client } from "./support/client.js";
import { Ids } from "../src/seed.js";

let fx: Fixture;
let jiwoo: Client;
let admin: Client;
before(async () => ({ fx, admin, jiwoo } = await startSignedIn()));
after(() => fx.stop());

test("a consent record starts unanswered, is saved per user and can be set through the control API", async () => {
    const first = (await jiwoo.sealed("GET", "/users/@me/transfer-consent")).json as Record<string, unknown>;
    assert.deepEqual([first["terms_accepted"], first["push"], first["ai"], first["push_version"]], [false, null, null, "push-2026-12-15-1"]);
    const saved = await jiwoo.sealed("PUT", "/users/@me/transfer-consent", { ...first, terms_accepted: true, push: false, ai: true });
    assert.equal(saved.status, 200);
    assert.deepEqual((await jiwoo.sealed("GET", "/users/@me/transfer-consent")).json, { ...first, terms_accepted: true, push: false, ai: true });
    assert.equal(((await admin.sealed("GET", "/users/@me/transfer-consent")).json as { push: unknown }).push, null, "per user");
    assert.equal((await jiwoo.sealed("PUT", "/users/@me/transfer-consent", { ...first, terms_accepted: true, push: true, ai: true, ai_version: "ai-old" })).status, 400);
    await fx.control("POST", "/consent", { login: "jiwoo", record: { push_version: "push-2099-01-01-1" } });
    assert.equal(((await jiwoo.sealed("GET", "/users/@me/transfer-consent")).json as { push_version: string }).push_version, "push-2099-01-01-1");
});

test("the version answer follows the control call; service pages are plain HTML", async () => {
    assert.deepEqual((await jiwoo.sealed("GET", "/version")).json, { min_app_version: null, latest_app_version: null });
    await fx.control("POST", "/version", { min_app_version: "9.0.0", latest_app_version: "9.1.0" });
    assert.deepEqual((await jiwoo.sealed("GET", "/version")).json, { min_app_version: "9.0.0", latest_app_version: "9.1.0" });
    for (const page of ["/terms", "/privacy", "/support", "/download"]) {
        const a = await jiwoo.raw("GET", page);
        assert.equal(a.status, 200);
        assert.match(String(a.headers["content-type"]), /^text\/html/);
    }
});

test("a membership change sets muted and notify_all, unless the switch drops notify_all", async () => {
    const path = `/channels/${Ids.general}/members/@me`;
    const on = (await jiwoo.sealed("PATCH", path, { muted: false, notify_all: true })).json as { membership: Record<string, unknown> };
    assert.deepEqual([on.membership["muted"], on.membership["notify_all"]], [false, true]);
    await fx.control("POST", "/members/notify-all", { ignore: true });
    const off = (await jiwoo.sealed("PATCH", path, { muted: false, notify_all: false })).json as { membership: Record<string, unknown> };
    assert.equal(off.membership["notify_all"], true);
    await fx.control("POST", "/members/notify-all", { ignore: false });
    const muted = (await jiwoo.sealed("PATCH", path, { muted: true })).json as { membership: Record<string, unknown> };
    assert.deepEqual([muted.membership["muted"], muted.membership["notify_all"]], [true, true]);
    assert.equal((await jiwoo.sealed("PATCH", path, { muted: "yes" })).status, 400);
});
