import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startSignedIn } from "./support/fixture.js";
import type { Fixture } from "./support/fixture.js";
import type { Client } from "./support/client.js";
import { Ids } from "../src/seed.js";
import { Perm, kAllPermissions } from "../src/perms.js";
import { parseExact } from "../src/exactjson.js";

let fx: Fixture;
let admin: Client;
let jiwoo: Client;
before(async () => ({ fx, admin, jiwoo } = await startSignedIn()));
after(() => fx.stop());

const code = (a: { json: unknown }) => (a.json as { code: string }).code;
const lastRecorded = async (prefix: string) => {
    const all = (await fx.control("GET", "/requests")) as { target: string; body: unknown; body_text: string | null }[];
    return all.filter((r) => r.target.startsWith(prefix)).at(-1)!;
};

describe("permission bits and exact sets", () => {
    test("all 35 bits are named, each once, and an administrator holds them all", () => {
        const bits = Object.values(Perm).map((v) => Math.log2(v));
        assert.deepEqual([...bits].sort((a, b) => a - b), [...Array(35).keys()]);
        assert.equal(kAllPermissions, 2 ** 35 - 1);
    });

    test("the exact reader keeps u64 integers and refuses malformed or deep text", () => {
        assert.deepEqual(parseExact('{"allow":18446744073709551615,"x":[1.5,"a\\"b",null,true]}'),
            { allow: 18446744073709551615n, x: [1.5, 'a"b', null, true] });
        for (const bad of ["", "{", '{"a":1,}', "[1 2]", "01", "[".repeat(200) + "]".repeat(200)]) {
            assert.throws(() => parseExact(bad), SyntaxError, bad.slice(0, 20));
        }
    });
});

describe("overwrites", () => {
    const path = (kind: string, target: string) => `/channels/${Ids.general}/overwrites/${kind}/${target}`;

    test("a user overwrite is stored with bits 0-34, changes my_permissions and is announced", async () => {
        const g = await jiwoo.gateway("");
        await g.event("ready");
        const mark = g.items.length;
        const body = Buffer.from(`{"allow":18446744073709551615,"deny":${Perm.SEND_MESSAGES}}`);
        const put = await admin.sealed("PUT", path("user", Ids.jiwoo), body);
        assert.equal(put.status, 204);
        // The record shows the body exactly as sent.
        assert.equal((await lastRecorded(`/api/v1${path("user", Ids.jiwoo)}`)).body_text, body.toString());
        const list = await admin.sealed("GET", `/channels/${Ids.general}/overwrites`);
        assert.deepEqual(list.json, [{ kind: "user", target_id: Ids.jiwoo, allow: kAllPermissions, deny: Perm.SEND_MESSAGES }]);
        const upsert = await g.next((i) => i.kind === "event" && i.t === "channel_upsert" && i.d.id === Ids.general, 3000, mark);
        assert.equal((upsert as { d: { my_permissions: number } }).d.my_permissions, kAllPermissions, "allow is added after deny");
        g.close();

        // Deny applies after the roles' allow; deleting restores the role's set.
        await admin.sealed("PUT", path("user", Ids.jiwoo), { allow: 0, deny: Perm.VIEW_CHANNEL });
        assert.equal(code(await jiwoo.sealed("GET", `/channels/${Ids.general}/messages`)), "not_found");
        assert.equal((await admin.sealed("DELETE", path("user", Ids.jiwoo))).status, 204);
        assert.equal((await jiwoo.sealed("GET", `/channels/${Ids.general}/messages`)).status, 200);
    });

    test("role overwrites: the default role first, then the others; refusals", async () => {
        await admin.sealed("PUT", path("role", Ids.roleEveryone), { allow: 0, deny: Perm.ADD_REACTIONS });
        await admin.sealed("PUT", path("role", Ids.roleLead), { allow: Perm.ADD_REACTIONS, deny: 0 });
        const perms = async (c: Client) => ((await c.sealed("GET", "/channels")).json as { id: string; my_permissions: number }[])
            .find((ch) => ch.id === Ids.general)!.my_permissions;
        assert.equal(await perms(jiwoo) & Perm.ADD_REACTIONS, 0);
        await admin.sealed("PUT", `/users/${Ids.jiwoo}/roles`, { role_ids: [Ids.roleLead] });
        assert.equal(await perms(jiwoo) & Perm.ADD_REACTIONS, Perm.ADD_REACTIONS, "another role's allow wins over the default role's deny");
        await admin.sealed("PUT", `/users/${Ids.jiwoo}/roles`, { role_ids: [] });
        for (const [c, p, b, status] of [
            [jiwoo, path("user", Ids.jiwoo), { allow: 1, deny: 0 }, 403],
            [admin, path("User", Ids.jiwoo), { allow: 1, deny: 0 }, 400],
            [admin, path("user", "x"), { allow: 1, deny: 0 }, 400],
            [admin, path("user", Ids.jiwoo), { allow: -1, deny: 0 }, 400],
            [admin, path("user", Ids.jiwoo), { allow: 1.5, deny: 0 }, 400],
            [admin, path("user", Ids.jiwoo), { allow: 1 }, 400],
        ] as const) {
            assert.equal((await c.sealed("PUT", p, b)).status, status, `${p} ${JSON.stringify(b)}`);
        }
        assert.equal((await admin.sealed("PUT", path("user", Ids.jiwoo), Buffer.from('{"allow":18446744073709551616,"deny":0}'))).status, 400);
        await admin.sealed("DELETE", path("role", Ids.roleEveryone));
        await admin.sealed("DELETE", path("role", Ids.roleLead));
    });
});

describe("webhooks and voice", () => {
    test("create answers the address once; list and delete need MANAGE_WEBHOOKS", async () => {
        const made = await admin.sealed("POST", `/channels/${Ids.general}/webhooks`, { name: "배포 알림", avatar_url: null });
        const w = made.json as Record<string, unknown>;
        assert.deepEqual(Object.keys(w), ["id", "channel_id", "name", "avatar_url", "created_by", "created_at", "url", "pending_url"]);
        assert.match(String(w["url"]), /^https:\/\/localhost:\d+\/api\/v1\/webhooks\//);
        const listed = (await admin.sealed("GET", `/channels/${Ids.general}/webhooks`)).json as Record<string, unknown>[];
        assert.deepEqual(listed, [{ ...w, url: null }]);
        assert.equal(code(await jiwoo.sealed("GET", `/channels/${Ids.general}/webhooks`)), "forbidden");
        assert.equal(code(await jiwoo.sealed("DELETE", `/webhooks/${String(w["id"])}`)), "forbidden");
        assert.equal((await admin.sealed("DELETE", `/webhooks/${String(w["id"])}`)).status, 204);
        assert.equal(code(await admin.sealed("DELETE", `/webhooks/${String(w["id"])}`)), "not_found");
        assert.deepEqual((await admin.sealed("GET", `/channels/${Ids.general}/webhooks`)).json, []);
    });

    test("voice join: a fresh token each time, mute_on_join only when set, voice channels only", async () => {
        const a = (await jiwoo.sealed("POST", `/channels/${Ids.voice}/voice/join`)).json as Record<string, string>;
        const b = (await jiwoo.sealed("POST", `/channels/${Ids.voice}/voice/join`)).json as Record<string, string>;
        assert.deepEqual(Object.keys(a), ["url", "token"]);
        assert.notEqual(a["token"], b["token"]);
        assert.equal(code(await jiwoo.sealed("POST", `/channels/${Ids.general}/voice/join`)), "bad_request");
        const muted = (await admin.sealed("POST", "/channels", { name: "조용한 방", kind: "voice", voice_mute_on_join: true })).json as { id: string };
        assert.equal(((await admin.sealed("POST", `/channels/${muted.id}/voice/join`)).json as Record<string, unknown>)["mute_on_join"], true);
        await admin.sealed("PUT", `/channels/${Ids.voice}/overwrites/user/${Ids.jiwoo}`, { allow: 0, deny: Perm.CONNECT });
        assert.equal(code(await jiwoo.sealed("POST", `/channels/${Ids.voice}/voice/join`)), "forbidden");
    });
});

describe("users, bots and roles", () => {
    test("create, change and re-role a user; taken names are 409; announced to the user", async () => {
        const made = await admin.sealed("POST", "/users", { email: "nari@kelvo.test", username: "nari", display_name: "한나리", password: "처음-비밀번호" });
        const m = made.json as { user: { id: string }; role_ids: string[] };
        assert.deepEqual(Object.keys(m), ["user", "role_ids", "online", "auto_away", "is_disabled", "profile"]);
        assert.equal((await lastRecorded("/api/v1/users")).body_text, '{"email":"nari@kelvo.test","username":"nari","display_name":"한나리","password":"<redacted>"}');
        for (const dup of [{ username: "NARI", email: "x@kelvo.test" }, { username: "x2", email: "Nari@kelvo.test" }]) {
            const again = await admin.sealed("POST", "/users", { ...dup, display_name: "x", password: "p" });
            assert.equal(again.status, 409);
            assert.equal(code(again), "conflict");
        }
        assert.equal(code(await jiwoo.sealed("POST", "/users", { email: "y@kelvo.test", username: "y", display_name: "y", password: "p" })), "forbidden");

        const g = await jiwoo.gateway("");
        await g.event("ready");
        const roles = await admin.sealed("PUT", `/users/${Ids.jiwoo}/roles`, { role_ids: [Ids.roleLead] });
        assert.deepEqual((roles.json as { role_ids: string[] }).role_ids, [Ids.roleLead]);
        const update = await g.event("me_update");
        assert.deepEqual(update.d.role_ids, [Ids.roleLead]);
        assert.equal(code(await admin.sealed("PUT", `/users/${Ids.jiwoo}/roles`, { role_ids: ["x"] })), "bad_request");
        await admin.sealed("PUT", `/users/${Ids.jiwoo}/roles`, { role_ids: [] });
        g.close();

        const changed = await admin.sealed("PATCH", `/users/${m.user.id}`, { display_name: "한나리2", avatar_url: null, password: null, is_disabled: null });
        assert.equal((changed.json as { user: { display_name: string } }).user.display_name, "한나리2");
        assert.equal(code(await admin.sealed("PATCH", "/users/0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b", {})), "not_found");
    });

    test("bots get a token that signs them in; roles keep exact sets; the default role stays", async () => {
        const bot = (await admin.sealed("POST", "/bots", { username: "deploy-bot", display_name: "배포봇" })).json as { user: { is_bot: boolean }; token: string };
        assert.equal(bot.user.is_bot, true);
        assert.equal((await admin.withToken(bot.token).sealed("GET", "/users/@me")).status, 200);
        assert.equal((await admin.sealed("POST", "/bots", { username: "deploy-bot", display_name: "x" })).status, 409);

        const made = await admin.sealed("POST", "/roles", Buffer.from('{"name":"검토자","permissions":18446744073709551615,"color":null}'));
        const role = made.json as { id: string; permissions: number; managed_by: null };
        assert.equal(role.permissions, kAllPermissions);
        const patched = (await admin.sealed("PATCH", `/roles/${role.id}`, { name: null, color: 255, position: null, permissions: 3 })).json as Record<string, unknown>;
        assert.deepEqual([patched["name"], patched["color"], patched["permissions"]], ["검토자", 255, 3]);
        assert.equal(code(await jiwoo.sealed("PATCH", `/roles/${role.id}`, {})), "forbidden");
        assert.equal((await admin.sealed("DELETE", `/roles/${Ids.roleEveryone}`)).status, 400);
        assert.equal((await admin.sealed("DELETE", `/roles/${role.id}`)).status, 204);
        assert.equal(code(await admin.sealed("DELETE", `/roles/${role.id}`)), "not_found");
    });
});

describe("control additions", () => {
    test("sealed_raw seals the plaintext as it is", async () => {
        await fx.control("POST", "/fail", { status: 200, sealed_raw: "not json" });
        const a = await jiwoo.sealed("GET", "/users/@me");
        assert.equal(a.plain.toString(), "not json");
        await fx.control("POST", "/fail", { status: 200, sealed_raw_b64: Buffer.from([0x22, 0xff, 0x22]).toString("base64") });
        assert.deepEqual([...(await jiwoo.sealed("GET", "/users/@me")).plain], [0x22, 0xff, 0x22]);
    });
});
