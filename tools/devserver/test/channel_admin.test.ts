import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startSignedIn } from "./support/fixture.js";
import type { Fixture } from "./support/fixture.js";
import type { Client } from "./support/client.js";
import { Ids } from "../src/seed.js";
import { Perm } from "../src/perms.js";

let fx: Fixture;
let admin: Client;
let jiwoo: Client;
before(async () => ({ fx, admin, jiwoo } = await startSignedIn()));
after(() => fx.stop());

describe("categories", () => {
    test("create, overwrite, synchronise a channel, and changes reach synchronised channels", async () => {
        const made = await admin.sealed("POST", "/categories", { name: "  외부 협력 " });
        assert.equal(made.status, 200);
        const cat = made.json as { id: string; name: string };
        assert.equal(cat.name, "외부 협력");
        assert.equal((await admin.sealed("POST", "/categories", { name: "가".repeat(41) })).status, 400);
        const ow = `/categories/${cat.id}/overwrites/user/${Ids.jiwoo}`;
        assert.equal((await admin.sealed("PUT", ow, { allow: 0, deny: Perm.SEND_MESSAGES })).status, 204);
        const moved = await admin.sealed("PATCH", `/channels/${Ids.general}`, { category_id: cat.id, sync_permissions: true });
        assert.equal(moved.status, 200);
        const list = await admin.sealed("GET", `/channels/${Ids.general}/overwrites`);
        assert.deepEqual(list.json, [{ kind: "user", target_id: Ids.jiwoo, allow: 0, deny: Perm.SEND_MESSAGES }]);
        await admin.sealed("DELETE", ow);
        assert.deepEqual((await admin.sealed("GET", `/channels/${Ids.general}/overwrites`)).json, []);
        assert.equal((await jiwoo.sealed("POST", "/categories", { name: "x" })).status, 403);
        assert.equal((await admin.sealed("DELETE", `/categories/${cat.id}`)).status, 204);
    });
});

describe("moderation", () => {
    test("the seeded owner appoints; a moderator may not appoint; invitations stop at 100", async () => {
        const rec = (await admin.sealed("GET", `/channels/${Ids.random}/moderation`)).json as { owner_id: string; moderators: string[] };
        assert.equal(rec.owner_id, Ids.admin);
        assert.deepEqual(rec.moderators, [Ids.jiwoo]);
        assert.equal((await jiwoo.sealed("PUT", `/channels/${Ids.random}/moderators/${Ids.minjun}`)).status, 403);
        const ids = Array.from({ length: 101 }, () => Ids.minjun);
        assert.equal((await admin.sealed("POST", `/channels/${Ids.general}/members`, { user_ids: ids })).status, 400);
    });

    test("admission keeps the microphone settings, and the control switch answers as an older server", async () => {
        const path = `/channels/${Ids.voice}/voice/admission`;
        const saved = await admin.sealed("PUT", path, { enabled: true, exempt: [Ids.jiwoo], mute_on_join: true, mic_approval: false });
        assert.equal((saved.json as { voice_approval: boolean }).voice_approval, true);
        assert.equal((((await admin.sealed("GET", path)).json) as { mute_on_join: boolean }).mute_on_join, true);
        await fx.control("POST", "/voice/legacy-admission", { on: true });
        assert.deepEqual(Object.keys((await admin.sealed("GET", path)).json as object).sort(), ["approved", "enabled", "exempt", "waiting"]);
        await fx.control("POST", "/voice/legacy-admission", { on: false });
    });
});

describe("webhooks and integrations", () => {
    test("a pending webhook gets its address from its creator only; outgoing hooks need https and show the key once", async () => {
        await fx.control("POST", "/webhooks/pending-url", { on: true });
        const made = (await admin.sealed("POST", `/channels/${Ids.general}/webhooks`, { name: "배치" })).json as { id: string; url: string | null; pending_url: boolean };
        await fx.control("POST", "/webhooks/pending-url", { on: false });
        assert.equal(made.url, null);
        assert.equal(made.pending_url, true);
        const issued = (await admin.sealed("POST", `/channels/${Ids.general}/webhooks/${made.id}/activate`)).json as { url: string };
        assert.match(issued.url, /^https:\/\/.+\/api\/v1\/webhooks\//);
        const base = `/channels/${Ids.general}/outgoing-webhooks`;
        assert.equal((await admin.sealed("POST", base, { name: "접수", url: "http://hooks.example.com/a" })).status, 400);
        const hook = (await admin.sealed("POST", base, { name: "접수", url: "https://hooks.example.com/a?x=1" })).json as { origin: string; signing_secret: string };
        assert.equal(hook.origin, "https://hooks.example.com");
        assert.ok(hook.signing_secret.length > 20);
        assert.ok(!JSON.stringify((await admin.sealed("GET", base)).json).includes("signing_secret"));
    });

    test("an origin is unknown, then pending, then approved by an administrator; only then can it connect", async () => {
        const base = `/channels/${Ids.general}/integrations`;
        const ask = async () => ((await admin.sealed("POST", `${base}/server`, { provider: "gitlab", base_url: "https://git.example.com" })).json as { status: string; id?: string });
        assert.equal((await ask()).status, "unknown");
        const connect = () => admin.sealed("POST", `${base}/connections`, { provider: "gitlab", base_url: "https://git.example.com", token: "t", username: null, password: null, revision_url: null });
        assert.equal((await connect()).status, 403);
        await admin.sealed("POST", `${base}/server-requests`, { provider: "gitlab", base_url: "https://git.example.com/group" });
        const pending = await ask();
        assert.equal(pending.status, "pending");
        assert.equal((await jiwoo.sealed("PATCH", `/admin/scm-requests/${pending.id}`, { action: "approve", private_ip: null })).status, 403);
        assert.equal((await admin.sealed("PATCH", `/admin/scm-requests/${pending.id}`, { action: "approve", private_ip: null })).status, 200);
        assert.equal((await ask()).status, "approved");
        assert.equal((await connect()).status, 200);
    });
});

describe("apps", () => {
    test("the seeded app awaits review; a reviewer grants only what was asked; 26 commands are refused", async () => {
        const list = (await admin.sealed("GET", "/apps")).json as { bot: { id: string; username: string }; request: string }[];
        const deploy = list.find((a) => a.bot.username === "deploybot");
        assert.equal(deploy?.request, "pending");
        const review = (permissions: number) => admin.sealed("POST", `/apps/${deploy!.bot.id}/review`, { approve: true, permissions });
        assert.equal((await review(Perm.VIEW_CHANNEL + Perm.MANAGE_MESSAGES)).status, 403);
        const approved = (await review(Perm.VIEW_CHANNEL)).json as { installed: boolean; granted_permissions: number };
        assert.deepEqual([approved.installed, approved.granted_permissions], [true, Perm.VIEW_CHANNEL]);
        const commands = Array.from({ length: 26 }, (_, i) => ({ command: `/c${i}`, description: "", options: [], channel_ids: [] }));
        assert.equal((await admin.sealed("PUT", `/bots/${deploy!.bot.id}/app`, { interaction_url: "", commands })).status, 400);
        const made = (await admin.sealed("POST", "/apps", { username: "newbot", display_name: "새 봇" })).json as { token: string; app: { request: null } };
        assert.ok(made.token.length > 20);
        assert.equal((await jiwoo.sealed("POST", `/apps/${deploy!.bot.id}/review`, { approve: false })).status, 403);
    });
});
