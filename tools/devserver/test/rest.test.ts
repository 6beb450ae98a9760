import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startSignedIn } from "./support/fixture.js";
import type { Fixture } from "./support/fixture.js";
import type { Client } from "./support/client.js";
import { Ids } from "../src/seed.js";
import { httpContext, kSealedContentType, open, seal } from "../src/seal.js";

let fx: Fixture;
let admin: Client;
let jiwoo: Client;
before(async () => ({ fx, admin, jiwoo } = await startSignedIn()));
after(() => fx.stop());

const kDateTime = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{3}|\.\d{6}|\.\d{9})?Z$/;
const login = (body: Record<string, unknown>) => fx.client.plain("POST", "/auth/login", { client: "desktop", otp: null, email_code: null, new_password: null, ...body });

describe("sign-in", () => {
    test("password, second factor and password change, step by step", async () => {
        const cases: [Record<string, unknown>, number, string | null][] = [
            [{ login: "admin", password: "wrong" }, 401, "invalid_credentials"],
            [{ login: "nobody", password: "x" }, 401, "invalid_credentials"],
            [{ login: "minjun", password: "kelvo-demo" }, 401, "otp_required"],
            [{ login: "minjun", password: "kelvo-demo", otp: "000000" }, 401, "otp_invalid"],
            [{ login: "minjun", password: "kelvo-demo", otp: "123456" }, 200, null],
            [{ login: "MINJUN@kelvo.test", password: "kelvo-demo", otp: "123456" }, 200, null],
            [{ login: "seoyeon", password: "kelvo-temp" }, 403, "password_change_required"],
            [{ login: "seoyeon", password: "kelvo-temp", new_password: "short" }, 400, "weak_password"],
            [{ login: "seoyeon", password: "kelvo-temp", new_password: "새-비밀번호-2027" }, 200, null],
            [{ login: "seoyeon", password: "kelvo-temp" }, 401, "invalid_credentials"],
            [{ login: "seoyeon", password: "새-비밀번호-2027" }, 200, null],
            [{ login: "kelvo-bot", password: "" }, 401, "invalid_credentials"],
        ];
        for (const [body, status, code] of cases) {
            const a = await login(body);
            assert.equal(a.status, status, JSON.stringify(body));
            if (code) assert.deepEqual(Object.keys(a.json as object), ["code", "message"]);
            if (code) assert.equal((a.json as { code: string }).code, code);
            else assert.deepEqual(Object.keys(a.json as object), ["token", "me"]);
        }
    });

    test("the answer carries the user's own record in its declared form", async () => {
        const a = await login({ login: "admin", password: "kelvo-admin" });
        assert.equal(a.headers["content-type"], "application/json");
        const me = (a.json as { me: Record<string, unknown> }).me;
        assert.deepEqual(Object.keys(me), ["invisible", "visibility_revision", "user", "email", "role_ids", "permissions"]);
        assert.deepEqual(me["user"], { id: Ids.admin, username: "admin", display_name: "김하늘", avatar_url: null, is_bot: false });
        assert.equal(me["permissions"], 2 ** 35 - 1);
    });

    test("QR sign-in: pending until approved, then a session once", async () => {
        const start = await fx.client.plain("POST", "/auth/qr/start");
        const qr = start.json as { image: string; poll_key: string; number: string };
        assert.deepEqual(Object.keys(qr), ["image", "poll_key", "number"]);
        assert.match(qr.image, /^data:image\/svg\+xml;base64,/);
        const poll = () => fx.client.plain("POST", "/auth/qr/poll", { poll_key: qr.poll_key });
        const pending = await poll();
        assert.equal(pending.status, 200);
        assert.equal(pending.body.toString(), "null");
        assert.deepEqual(await fx.control("POST", "/qr/approve", { poll_key: qr.poll_key, login: "jiwoo" }), { ok: true });
        const done = await poll();
        assert.equal((done.json as { me: { user: { id: string } } }).me.user.id, Ids.jiwoo);
        assert.equal((await poll()).status, 404);
    });

    test("sign-out ends the token", async () => {
        const c = await fx.signIn("jiwoo");
        assert.equal((await c.sealed("POST", "/auth/logout")).status, 204);
        const again = await c.sealed("GET", "/users/@me");
        assert.equal(again.status, 401);
        assert.equal((again.json as { code: string }).code, "unauthorized");
    });
});

describe("sealed exchange", () => {
    test("a sealed GET answers the sealed record; the context binds the status", async () => {
        const a = await admin.sealed("GET", "/users/@me");
        assert.equal(a.status, 200);
        assert.equal(a.headers["content-type"], kSealedContentType);
        assert.equal(a.body.length, a.plain.length + 64);
        assert.equal((a.json as { user: { id: string } }).user.id, Ids.admin);
    });

    test("refusals: no seal, a body sealed under another context, a bad token, an unknown path", async () => {
        const unsealed = await admin.plain("GET", "/users/@me");
        assert.equal(unsealed.status, 400);
        assert.equal((unsealed.json as { code: string }).code, "seal_required");

        const nonce = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b";
        const secret = Buffer.from(admin.token!, "utf8");
        const wrong = seal(secret, httpContext("GET", "/api/v1/channels", nonce), Buffer.alloc(0))!;
        const a = await admin.raw("GET", "/api/v1/users/@me", { authorization: `Bearer ${admin.token}`, "x-norvale-seal": nonce, "x-norvale-empty": wrong.toString("hex") });
        assert.equal(a.status, 400);
        const opened = open(secret, `reply/400/${httpContext("GET", "/api/v1/users/@me", nonce)}`, a.body);
        assert.equal(JSON.parse(opened!.toString()).code, "bad_seal");

        const bad = await admin.sealed("GET", "/users/@me", undefined, "not-a-token");
        assert.equal(bad.status, 401);
        for (const path of ["/channels/%E0%A4%A/messages", "//api/v1/users/@me", "/channels/not-a-uuid/messages"]) {
            const odd = await admin.sealed("GET", path);
            assert.equal(odd.status, 404, path);
        }
        const missing = await admin.sealed("GET", "/nothing/here");
        assert.deepEqual([missing.status, (missing.json as { code: string }).code], [404, "not_found"]);
    });

    test("an unsealed call to a sealed route: the token is checked first, then the seal", async () => {
        const cases: [string, Client, number, string][] = [
            ["no token", fx.client, 401, "unauthorized"],
            ["unknown token", admin.withToken("not-a-token"), 401, "unauthorized"],
            ["valid token", admin, 400, "seal_required"],
        ];
        for (const [name, c, status, code] of cases) {
            const a = await c.plain("GET", "/users/@me");
            // Nothing to seal with on an unsealed request: the refusal is plain JSON.
            assert.deepEqual([a.status, a.headers["content-type"], (a.json as { code: string }).code], [status, "application/json", code], name);
        }
    });

    test("client configuration in its declared key order", async () => {
        const a = await admin.sealed("GET", "/client-config");
        assert.equal(a.plain.toString(), '{"max_upload_bytes":52428800,"ice_servers":[],"p2p_relay":"auto","p2p_relay_max_mb":0,"p2p_restart":false}');
    });
});

describe("channels", () => {
    test("each user sees the channels open to them, with their permissions", async () => {
        const mine = (await jiwoo.sealed("GET", "/channels")).json as Record<string, unknown>[];
        assert.deepEqual(mine.map((c) => c["name"]), ["일반", "공지사항", "개발팀", "잡담", "회의실", ""]);
        assert.deepEqual(Object.keys(mine[0]!), ["id", "kind", "name", "topic", "position", "is_private", "org_unit_id", "recipients", "my_permissions", "membership"]);
        const dm = mine.find((c) => c["kind"] === "dm")!;
        assert.deepEqual((dm["recipients"] as { username: string }[]).map((u) => u.username), ["admin", "jiwoo"]);
    });

    test("create, update and delete; refused without the permission", async () => {
        const created = await admin.sealed("POST", "/channels", { name: "디자인", kind: "text", topic: null, is_private: false, member_ids: [], org_unit_id: null, auto_join: false, voice_approval: false, voice_mute_on_join: false, voice_mic_approval: false, voice_exempt: [], category_id: null });
        assert.equal(created.status, 200);
        const id = (created.json as { id: string }).id;
        const refused = await jiwoo.sealed("PATCH", `/channels/${id}`, { name: "x", topic: null, position: null, sync_permissions: false });
        assert.equal(refused.status, 403);
        assert.deepEqual(refused.json, { code: "forbidden", message: "missing permission: MANAGE_CHANNELS" });
        const updated = await admin.sealed("PATCH", `/channels/${id}`, { name: "디자인팀", topic: "시안 공유", position: null, category_id: "C3D1A7F0-2E58-4B9A-8D20-000000000009", sync_permissions: false });
        assert.deepEqual([(updated.json as any).name, (updated.json as any).topic, (updated.json as any).category_id], ["디자인팀", "시안 공유", "c3d1a7f0-2e58-4b9a-8d20-000000000009"]);
        assert.equal((await admin.sealed("DELETE", `/channels/${id}`)).status, 204);
        assert.equal((await admin.sealed("DELETE", `/channels/${id}`)).status, 404);
    });

    test("a private channel is invisible to outsiders (404, not 403)", async () => {
        const seoyeon = fx.client.withToken(fx.server.app.store.openSession(Ids.seoyeon).token);
        for (const path of [`/channels/${Ids.dev}/messages`, `/channels/${Ids.dev}`]) {
            const a = await seoyeon.sealed(path.endsWith("messages") ? "GET" : "DELETE", path);
            assert.deepEqual([a.status, (a.json as { code: string }).code], [404, "not_found"]);
        }
        assert.equal((await jiwoo.sealed("GET", `/channels/${Ids.dev}/messages`)).status, 200);
    });

    test("opening a direct conversation returns the existing one", async () => {
        const a = await jiwoo.sealed("POST", "/dms", { user_id: Ids.admin });
        assert.equal((a.json as { id: string }).id, Ids.dmAdminJiwoo);
        const b = await jiwoo.sealed("POST", "/dms", { user_id: Ids.seoyeon });
        const c = await jiwoo.sealed("POST", "/dms", { user_id: Ids.seoyeon });
        assert.equal((b.json as { id: string }).id, (c.json as { id: string }).id);
        assert.notEqual((b.json as { id: string }).id, Ids.dmAdminJiwoo);
    });
});

describe("messages", () => {
    test("records: declared keys, thread summary, reactions, attachment, UTC instants", async () => {
        const list = (await jiwoo.sealed("GET", `/channels/${Ids.general}/messages`)).json as Record<string, any>[];
        assert.ok(list.length >= 5);
        assert.deepEqual(Object.keys(list[0]!), ["id", "channel_id", "author", "content", "embeds", "mentions", "mention_everyone", "reply_to", "attachments", "p2p_files", "created_at", "edited_at", "thread_id", "also_in_channel", "thread", "reactions", "mention_here", "buttons", "command", "deleted", "reply_preview", "chat_tool"]);
        const ids = list.map((m) => m["id"] as string);
        assert.deepEqual(ids, [...ids].sort(), "oldest first, ids time-ordered");
        for (const m of list) assert.match(m["created_at"], kDateTime);
        const root = list.find((m) => m["thread"] !== null)!;
        assert.equal(root["thread"].reply_count, 2);
        assert.ok(list.some((m) => m["also_in_channel"] === true && m["thread_id"] === root["id"]), "a reply also in the channel");
        const hello = list.find((m) => m["reactions"].length === 2)!;
        assert.deepEqual(hello["reactions"][0], { emoji: "👍", count: 2, user_ids: [Ids.jiwoo, Ids.minjun] });
        const reply = list.find((m) => m["reply_to"] === hello["id"])!;
        assert.deepEqual(Object.keys(reply["reply_preview"]), ["author_id", "author_name", "excerpt", "thread_id"]);
        const photo = list.find((m) => m["attachments"].length === 1)!;
        assert.deepEqual(Object.keys(photo["attachments"][0]), ["id", "filename", "content_type", "size"]);
        const thread = (await jiwoo.sealed("GET", `/channels/${Ids.general}/messages/${root["id"]}/thread`)).json as any[];
        assert.deepEqual(thread.map((m) => m["thread_id"]), [null, root["id"], root["id"]]);
    });

    test("paging: before, after, around and limit", async () => {
        for (let i = 0; i < 12; i++) await admin.sealed("POST", `/channels/${Ids.random}/messages`, { content: `#${i}`, embeds: [], reply_to: null, attachment_ids: [], p2p_files: [], thread_id: null, also_in_channel: false, buttons: [] });
        const all = ((await admin.sealed("GET", `/channels/${Ids.random}/messages?limit=100`)).json as any[]).map((m) => m.id as string);
        const page = async (q: string) => ((await admin.sealed("GET", `/channels/${Ids.random}/messages?${q}`)).json as any[]).map((m) => m.id as string);
        assert.equal(all.length, 13);
        assert.deepEqual(await page("limit=3"), all.slice(-3));
        assert.deepEqual(await page(`before=${all[5]}&limit=2`), all.slice(3, 5));
        assert.deepEqual(await page(`after=${all[5]}&limit=2`), all.slice(6, 8));
        assert.deepEqual(await page(`around=${all[6]}&limit=4`), all.slice(4, 8));
        assert.deepEqual(await page(`around=${all[0]}&limit=4`), all.slice(0, 4));
        assert.equal((await admin.sealed("GET", `/channels/${Ids.random}/messages?before=nope`)).status, 400);
    });

    test("send, edit and delete, with the permission checks", async () => {
        const sent = await jiwoo.sealed("POST", `/channels/${Ids.general}/messages`, { content: "@admin 확인 부탁드립니다", embeds: [], reply_to: null, attachment_ids: [], p2p_files: [], thread_id: null, also_in_channel: false, buttons: [] });
        const m = sent.json as any;
        assert.deepEqual([m.mentions, m.author.user_id, m.edited_at], [[Ids.admin], Ids.jiwoo, null]);
        const notice = await jiwoo.sealed("POST", `/channels/${Ids.notice}/messages`, { content: "x", embeds: [], reply_to: null, attachment_ids: [], p2p_files: [], thread_id: null, also_in_channel: false, buttons: [] });
        assert.deepEqual(notice.json, { code: "forbidden", message: "missing permission: SEND_MESSAGES" });
        assert.equal((await admin.sealed("PATCH", `/channels/${Ids.general}/messages/${m.id}`, { content: "x", embeds: null, buttons: null })).status, 403);
        const edited = await jiwoo.sealed("PATCH", `/channels/${Ids.general}/messages/${m.id}`, { content: "수정했습니다", embeds: null, buttons: null });
        assert.equal((edited.json as any).content, "수정했습니다");
        assert.match((edited.json as any).edited_at, kDateTime);
        const other = await admin.sealed("POST", `/channels/${Ids.general}/messages`, { content: "관리자 글" });
        assert.deepEqual((await jiwoo.sealed("DELETE", `/channels/${Ids.general}/messages/${(other.json as any).id}`)).json, { code: "forbidden", message: "missing permission: MANAGE_MESSAGES" });
        assert.equal((await jiwoo.sealed("DELETE", `/channels/${Ids.general}/messages/${m.id}`)).status, 204);
        assert.equal((await jiwoo.sealed("DELETE", `/channels/${Ids.general}/messages/${m.id}`)).status, 404);
        assert.equal((await jiwoo.sealed("POST", `/channels/${Ids.general}/messages`, { content: "  " })).status, 400);
    });

    test("upload and download travel unsealed; the upload can then be attached once", async () => {
        const data = Buffer.from("회의록 내용\n", "utf8");
        const up = await jiwoo.raw("POST", `/api/v1/channels/${Ids.general}/attachments?filename=${encodeURIComponent("회의록.txt")}`, { authorization: `Bearer ${jiwoo.token}`, "content-type": "text/plain", "content-length": String(data.length) }, data);
        assert.equal(up.status, 200);
        const att = JSON.parse(up.body.toString());
        assert.deepEqual(att, { id: att.id, filename: "회의록.txt", content_type: "text/plain", size: data.length });
        const down = await jiwoo.raw("GET", `/api/v1/attachments/${att.id}`, { authorization: `Bearer ${jiwoo.token}` });
        assert.deepEqual([down.status, down.headers["content-type"], down.body], [200, "text/plain", data]);
        assert.equal((await jiwoo.raw("GET", `/api/v1/attachments/${att.id}`)).status, 401);
        const send = () => jiwoo.sealed("POST", `/channels/${Ids.general}/messages`, { content: "", attachment_ids: [att.id] });
        assert.equal(((await send()).json as any).attachments[0].id, att.id);
        assert.equal((await send()).status, 400);
    });

    test("knowledge and notice downloads: a bad token is refused, and this server has none", async () => {
        for (const path of [`/api/v1/ai/knowledge/${Ids.general}/original`, `/api/v1/notices/${Ids.general}/files/${Ids.random}`]) {
            assert.equal((await jiwoo.raw("GET", path)).status, 401, path);
            const a = await jiwoo.raw("GET", path, { authorization: `Bearer ${jiwoo.token}` });
            assert.deepEqual([a.status, JSON.parse(a.body.toString()).code], [404, "not_found"], path);
        }
    });

    test("a P2P offer is withdrawn by its owner, once", async () => {
        const offer = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a00";
        const sent = await jiwoo.sealed("POST", `/channels/${Ids.general}/messages`, { content: "", p2p_files: [{ offer_id: offer.toUpperCase(), filename: "big.iso", content_type: "application/octet-stream", size: 5 }] });
        assert.equal(sent.status, 200);
        const withdraw = (c: Client, id = offer) => c.sealed("DELETE", `/p2p-offers/${id}`).then((a) => a.status);
        assert.equal(await withdraw(admin), 404, "not the owner");
        assert.equal(await withdraw(jiwoo, "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a01"), 404, "unknown offer");
        assert.equal(await withdraw(jiwoo), 204);
        assert.equal(await withdraw(jiwoo), 404, "already withdrawn");
    });

    test("a withdrawn P2P offer is restarted by its owner under a new id in its message", async () => {
        const offer = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4b00";
        const fresh = "0190a1b2-c3d4-4e5f-8a9b-0c1d2e3f4b01";
        const file = { offer_id: offer, filename: "보고서.pdf", content_type: "application/pdf", size: 7, withdrawn: false };
        const sent = (await jiwoo.sealed("POST", `/channels/${Ids.general}/messages`, { content: "", p2p_files: [file] })).json as { id: string };
        assert.equal((await jiwoo.sealed("DELETE", `/p2p-offers/${offer}`)).status, 204);
        const body = (over: Record<string, unknown> = {}) => ({ channel_id: Ids.general, filename: "보고서.pdf", message_id: sent.id, new_offer_id: fresh, size: 7, ...over });
        const restart = (c: Client, b: unknown, id = offer) => c.sealed("POST", `/p2p-offers/${id}/restart`, b).then((a) => a.status);
        assert.equal(await restart(admin, body()), 404, "not the owner");
        assert.equal(await restart(jiwoo, body(), fresh), 404, "not in that message");
        assert.equal(await restart(jiwoo, body({ size: 8 })), 400, "another file");
        assert.equal(await restart(jiwoo, body({ new_offer_id: "nope" })), 400);
        const g = await admin.gateway();
        await g.event("ready");
        const answer = await jiwoo.sealed("POST", `/p2p-offers/${offer}/restart`, body());
        assert.equal(answer.status, 200);
        const update = await g.event("message_update");
        g.close();
        assert.equal(update.d.id, sent.id);
        assert.deepEqual(update.d.p2p_files, [{ ...file, offer_id: fresh }]);
        assert.equal(await restart(jiwoo, body()), 404, "the old id is gone");
        assert.equal((await jiwoo.sealed("DELETE", `/p2p-offers/${fresh}`)).status, 204, "the new id is offered");
    });

    test("an offer's server copy is the owner's own unlinked upload in its channel", async () => {
        const offer = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4c00";
        const file = { offer_id: offer, filename: "설계.pdf", content_type: "application/pdf", size: 3, withdrawn: false };
        const sent = (await jiwoo.sealed("POST", `/channels/${Ids.general}/messages`, { content: "", p2p_files: [file] })).json as { id: string };
        const upload = async (c: Client, channel: string = Ids.general) => {
            const data = Buffer.from("pdf");
            const up = await c.raw("POST", `/api/v1/channels/${channel}/attachments?filename=x.pdf`, { authorization: `Bearer ${c.token}`, "content-type": "application/pdf", "content-length": "3" }, data);
            return (JSON.parse(up.body.toString()) as { id: string }).id;
        };
        const link = (c: Client, attachment: unknown, id = offer) => c.sealed("POST", `/p2p-offers/${id}/cloud`, { attachment_id: attachment });
        const mine = await upload(jiwoo);
        assert.equal((await link(admin, await upload(admin))).status, 404, "not the owner");
        assert.equal((await link(jiwoo, mine, "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4c01")).status, 404, "unknown offer");
        for (const bad of [await upload(admin), await upload(jiwoo, Ids.random), "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4c02", "nope"]) {
            const a = await link(jiwoo, bad);
            assert.deepEqual([a.status, (a.json as any).code], [400, "bad_attachment"], String(bad));
        }
        const g = await admin.gateway();
        await g.event("ready");
        const answer = await link(jiwoo, mine);
        assert.equal(answer.status, 200);
        const update = await g.event("message_update");
        g.close();
        for (const m of [answer.json as any, update.d]) {
            assert.equal(m.id, sent.id);
            assert.deepEqual(m.attachments.map((a: { id: string }) => a.id), [mine]);
            assert.equal(m.p2p_files[0].cloud_attachment_id, mine);
        }
        assert.equal((await link(jiwoo, mine)).status, 400, "already linked");
        assert.equal((await jiwoo.sealed("DELETE", `/p2p-offers/${offer}`)).status, 204);
        assert.equal((await link(jiwoo, await upload(jiwoo))).status, 404, "withdrawn");
    });

    test("the client configuration's peer-to-peer keys are set through the control API", async () => {
        const ice = [{ urls: ["stun:127.0.0.1:3478"] }, { urls: ["turn:127.0.0.1:3478"], username: "u", credential: "c" }];
        await fx.control("POST", "/client-config", { ice_servers: ice, p2p_relay: "always", p2p_relay_max_mb: 100, p2p_restart: true });
        try {
            const got = (await jiwoo.sealed("GET", "/client-config")).json as Record<string, unknown>;
            assert.deepEqual({ ...got, max_upload_bytes: 0 }, { max_upload_bytes: 0, ice_servers: ice, p2p_relay: "always", p2p_relay_max_mb: 100, p2p_restart: true });
            for (const bad of [{ p2p_relay: "sometimes" }, { ice_servers: [{ urls: "stun:x" }] }, { p2p_restart: 1 }, { unknown: 1 }, {}]) {
                assert.match((await fx.control("POST", "/client-config", bad)).error, /must/, JSON.stringify(bad));
            }
        } finally {
            await fx.control("POST", "/client-config", { ice_servers: [], p2p_relay: "auto", p2p_relay_max_mb: 0, p2p_restart: false });
        }
    });

    test("an upload above the limit (set through the control API) is refused", async () => {
        await fx.control("POST", "/client-config", { max_upload_bytes: 10 });
        try {
            assert.equal(((await jiwoo.sealed("GET", "/client-config")).json as { max_upload_bytes: number }).max_upload_bytes, 10);
            const declared = await jiwoo.raw("POST", `/api/v1/channels/${Ids.general}/attachments?filename=a.bin`, { authorization: `Bearer ${jiwoo.token}`, "content-length": "11" }, Buffer.alloc(11));
            assert.equal(declared.status, 413);
            const fits = await jiwoo.raw("POST", `/api/v1/channels/${Ids.general}/attachments?filename=a.bin`, { authorization: `Bearer ${jiwoo.token}`, "content-length": "10" }, Buffer.alloc(10));
            assert.equal(fits.status, 200);
        } finally {
            await fx.control("POST", "/client-config", { max_upload_bytes: 50 * 1024 * 1024 });
        }
    });
});

describe("control API", () => {
    test("records opened bodies with secrets masked", async () => {
        await fx.control("POST", "/requests/clear");
        await login({ login: "minjun", password: "kelvo-demo", otp: "123456" });
        await admin.sealed("POST", `/channels/${Ids.general}/read`, { message_id: null, force: false });
        const list = await fx.control("GET", "/requests");
        assert.equal(list.length, 2);
        assert.deepEqual(list[0].body, { login: "minjun", password: "<redacted>", client: "desktop", otp: "<redacted>", email_code: null, new_password: null });
        assert.equal(list[0].sealed, false);
        assert.deepEqual([list[1].sealed, list[1].body, list[1].headers.authorization], [true, { message_id: null, force: false }, "Bearer <redacted>"]);
    });

    test("forces the next matching answer, sealed, or raw like a proxy page", async () => {
        await fx.control("POST", "/fail", { status: 503, body: { code: "maintenance", message: "점검 중" }, path: "/api/v1/users/@me" });
        const forced = await admin.sealed("GET", "/users/@me");
        assert.deepEqual([forced.status, forced.json], [503, { code: "maintenance", message: "점검 중" }]);
        assert.equal((await admin.sealed("GET", "/users/@me")).status, 200);
        await fx.control("POST", "/fail", { status: 502, raw: "<html>bad gateway</html>" });
        const page = await admin.raw("GET", "/api/v1/users/@me", { authorization: `Bearer ${admin.token}` });
        assert.deepEqual([page.status, page.body.toString()], [502, "<html>bad gateway</html>"]);
    });

    test("refuses calls without the token", async () => {
        const res = await fetch(fx.server.control.replace(/\/[^/]+$/, "/wrong") + "/requests");
        assert.equal(res.status, 403);
    });
});
