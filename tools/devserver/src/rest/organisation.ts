// The organisation beyond accounts and roles: employment records, user groups, organisation
// units and placements, the own profile, status and presence, the report queue, the relay
// settings and personal AI-tool keys. Changes are announced as "member_upsert" (or
// "me_update" to the user concerned), "group_upsert"/"group_remove" and "org_update".
import { randomBytes } from "node:crypto";
import { ApiError, badRequest, noContent, notFound, objectBody, ok } from "../http.js";
import type { Ctx, Route } from "../http.js";
import type { Account, OrgUnit, UserGroup } from "../model.js";
import { Perm, has } from "../perms.js";
import { memberRecord, meRecord } from "../records.js";
import type { Json } from "../json.js";
import { uuidv7 } from "../ids.js";
import { announceAccount } from "./admin.js";
import { me, optionalBool, optionalString, optionalUuid, requirePermission, requiredString, uuidList, uuidParam } from "./common.js";
import type { App } from "./common.js";

export interface Report {
    id: string;
    reason: string;
    reporter: string;
    created_at: string;
    details: string;
    author_name: string;
    author_username: string | null;
    source: string;
    sent_at: string;
    content: string;
    filenames: string[];
    decision: string | null;
    reviewer: string | null;
    reviewed_at: string | null;
}

interface McpKey {
    id: string;
    user_id: string;
    client: string;
    admin: boolean;
    integrations: boolean;
    issued_at: string;
    login_at: string | null;
    used_at: string | null;
    /** The sign-in the key belongs to; null for one made by another client. */
    session: string | null;
}

const kReportPage = 30;
const kDate = /^\d{4}-\d{2}-\d{2}$/;

function optionalDate(body: Record<string, unknown>, key: string): string | null {
    const v = optionalString(body, key);
    if (v !== null && !kDate.test(v)) throw badRequest();
    return v;
}

/** The seeded chart: 본사 with 경영지원팀 and 개발본부 › 개발팀; 최서연 stays unplaced. */
export function seedOrganisation(app: App): void {
    const { store } = app;
    const unit = (id: string, name: string, parent: string | null, position: number, leader: string | null = null) =>
        store.orgUnits.set(id, { id, name, parent_id: parent, position, leader_id: leader });
    const hq = "7a1e0c55-3b6d-4f20-9e01-000000000001";
    const ops = "7a1e0c55-3b6d-4f20-9e01-000000000002";
    const rnd = "7a1e0c55-3b6d-4f20-9e01-000000000003";
    const dev = "7a1e0c55-3b6d-4f20-9e01-000000000004";
    unit(hq, "본사", null, 0);
    unit(ops, "경영지원팀", hq, 0, "5f0e3c2a-8b41-4d7e-9a10-000000000001");
    unit(rnd, "개발본부", hq, 1);
    unit(dev, "개발팀", rnd, 0, "5f0e3c2a-8b41-4d7e-9a10-000000000003");
    const place: Record<string, [string, string]> = {
        "5f0e3c2a-8b41-4d7e-9a10-000000000001": [ops, "02-555-0101"],
        "5f0e3c2a-8b41-4d7e-9a10-000000000002": [dev, "010-1234-5678"],
        "5f0e3c2a-8b41-4d7e-9a10-000000000003": [dev, "+82 10-2222-3333"],
    };
    const hires = ["2015-03-02", "2020-03-02", "2021-07-01", "2026-12-01"];
    let i = 0;
    for (const a of store.accounts.values()) {
        if (a.is_bot) continue;
        const p = place[a.id];
        if (p) {
            a.profile.org_unit_id = p[0];
            a.profile.mobile = p[1];
        }
        store.employment.set(a.id, { hire_date: hires[i++ % hires.length] ?? null, resignation_date: null, previous: [] });
    }
    store.groups.set("2c4d6e8f-1a3b-4c5d-8e7f-000000000001", {
        id: "2c4d6e8f-1a3b-4c5d-8e7f-000000000001", handle: "dev-team", name: "개발팀", description: "개발팀 전원",
        member_ids: ["5f0e3c2a-8b41-4d7e-9a10-000000000002", "5f0e3c2a-8b41-4d7e-9a10-000000000003"],
    });
}

function seedReports(): Report[] {
    const base = { reporter: "이지우", details: "", author_name: "박민준", author_username: "minjun", source: "#잡담", filenames: [], decision: null, reviewer: null, reviewed_at: null };
    return [
        { ...base, id: uuidv7(Date.parse("2026-12-30T01:00:00Z")), reason: "spam", created_at: "2026-12-30T01:00:00Z", sent_at: "2026-12-30T00:58:00Z", content: "무료 쿠폰 받으세요 http://example.invalid" },
        { ...base, id: uuidv7(Date.parse("2026-12-30T02:00:00Z")), reason: "harassment", created_at: "2026-12-30T02:00:00Z", sent_at: "2026-12-30T01:59:00Z", details: "반복된 비하 발언", content: "그것도 못 해요?", filenames: ["capture.png"] },
        { ...base, id: uuidv7(Date.parse("2026-12-29T02:00:00Z")), reason: "other", created_at: "2026-12-29T02:00:00Z", sent_at: "2026-12-29T01:00:00Z", content: "(삭제된 메시지)", decision: "dismissed", reviewer: "김하늘", reviewed_at: "2026-12-29T03:00:00Z" },
    ];
}

export function organisationRoutes(app: App): Route[] {
    const { store } = app;
    seedOrganisation(app);
    const reports = seedReports();
    const relay = { mode: "auto", max_file_mb: 0, max_concurrent: 20, max_total_mbps: 0 };
    const relayStarted = new Date().toISOString();
    const keys: McpKey[] = [
        {
            id: uuidv7(Date.parse("2026-12-01T00:00:00Z")), user_id: "5f0e3c2a-8b41-4d7e-9a10-000000000001", client: "web", admin: false, integrations: true,
            issued_at: "2026-12-01T00:00:00Z", login_at: "2026-12-01T00:00:00Z", used_at: null, session: null,
        },
    ];

    const account = (id: string): Account => {
        const a = store.accounts.get(id);
        if (!a || a.is_bot) throw notFound();
        return a;
    };
    const employmentOf = (a: Account) => {
        let e = store.employment.get(a.id);
        if (!e) store.employment.set(a.id, (e = { hire_date: null, resignation_date: null, previous: [] }));
        return e;
    };
    const record = (a: Account): Json => {
        const e = employmentOf(a);
        return { id: a.id, hire_date: e.hire_date, resignation_date: e.resignation_date, is_disabled: a.is_disabled };
    };
    const units = (): Json => [...store.orgUnits.values()].map((u) => ({ ...u }));
    const announceOrg = () => app.gateway.publish(() => ({ t: "org_update", d: units() }));
    const unitParam = (ctx: Ctx): OrgUnit => {
        const u = store.orgUnits.get(uuidParam(ctx, "unit"));
        if (!u) throw notFound();
        return u;
    };
    const groupParam = (ctx: Ctx): UserGroup => {
        const g = store.groups.get(uuidParam(ctx, "group"));
        if (!g) throw notFound();
        return g;
    };
    const below = (id: string): Set<string> => {
        const out = new Set<string>([id]);
        let grew = true;
        while (grew) {
            grew = false;
            for (const u of store.orgUnits.values()) if (u.parent_id && out.has(u.parent_id) && !out.has(u.id)) (out.add(u.id), (grew = true));
        }
        return out;
    };
    /** Puts a unit at an index among its siblings and renumbers them. */
    const reorder = (u: OrgUnit, index: number) => {
        const siblings = [...store.orgUnits.values()].filter((s) => s.parent_id === u.parent_id && s.id !== u.id).sort((a, b) => a.position - b.position);
        siblings.splice(Math.max(0, Math.min(index, siblings.length)), 0, u);
        siblings.forEach((s, i) => (s.position = i));
    };
    const ownAnswer = (a: Account) => {
        announceAccount(app, a);
        return ok(meRecord(store, a));
    };
    const ownMember = (ctx: Ctx) => {
        const a = me(ctx);
        announceAccount(app, a);
        return ok(memberRecord(a, app.gateway.presenceOf(a.id)));
    };
    const mcpStatus = (ctx: Ctx): Json => {
        const mine = keys.filter((k) => k.user_id === me(ctx).id);
        const current = mine.find((k) => k.session === ctx.token);
        return {
            enabled: current !== undefined, admin: current?.admin ?? false, integrations: current?.integrations ?? false,
            keys: mine.map((k) => ({ id: k.id, client: k.client, admin: k.admin, integrations: k.integrations, issued_at: k.issued_at, login_at: k.login_at, used_at: k.used_at, current: k.session === ctx.token })),
        };
    };

    return [
        // Employment -----------------------------------------------------------------------
        {
            method: "GET", pattern: "/admin/employment", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "MANAGE_USERS");
                return ok([...store.accounts.values()].filter((a) => !a.is_bot).map(record));
            },
        },
        {
            method: "GET", pattern: "/admin/employment/{user}", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "MANAGE_USERS");
                return ok(employmentOf(account(uuidParam(ctx, "user"))).previous.map((p) => ({ ...p })));
            },
        },
        {
            method: "PUT", pattern: "/admin/employment/{user}", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "MANAGE_USERS");
                const a = account(uuidParam(ctx, "user"));
                const body = objectBody(ctx);
                const previous = body["previous"] as Record<string, unknown> | undefined;
                const next = body["next"] as Record<string, unknown> | undefined;
                if (!previous || typeof previous !== "object" || !next || typeof next !== "object") throw badRequest();
                const e = employmentOf(a);
                // A stale copy (another admin saved first) is refused rather than overwritten.
                if (optionalDate(previous, "hire_date") !== e.hire_date || optionalDate(previous, "resignation_date") !== e.resignation_date || optionalBool(previous, "is_disabled", false) !== a.is_disabled) {
                    throw new ApiError(409, "conflict", "다른 관리자가 먼저 인사정보를 바꿨습니다. 새로고침한 뒤 다시 저장하세요.");
                }
                const disabled = optionalBool(next, "is_disabled", false);
                if (a.id === me(ctx).id && disabled !== a.is_disabled) throw badRequest("본인의 재직 상태는 변경할 수 없습니다.");
                if (optionalBool(body, "rehire", false)) e.previous.push({ hire_date: e.hire_date, resignation_date: e.resignation_date });
                e.hire_date = optionalDate(next, "hire_date");
                e.resignation_date = optionalDate(next, "resignation_date");
                a.is_disabled = disabled;
                announceAccount(app, a);
                return ok(record(a));
            },
        },
        {
            method: "PUT", pattern: "/admin/employment", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "MANAGE_USERS");
                const list = JSON.parse(ctx.body.toString("utf8") || "null") as unknown;
                if (!Array.isArray(list) || list.length > 500) throw badRequest();
                const changed: Account[] = [];
                for (const entry of list as Record<string, unknown>[]) {
                    const a = account(uuidParam({ ...ctx, params: { id: String(entry?.["id"]) } }, "id"));
                    const value = (key: string) => {
                        const v = entry[key] as { value?: unknown } | undefined;
                        if (v === undefined) return undefined;
                        if (typeof v?.value !== "string") throw badRequest();
                        return v.value.trim();
                    };
                    const hire = value("hire_date");
                    if (hire !== undefined) {
                        if (!kDate.test(hire)) throw badRequest();
                        employmentOf(a).hire_date = hire;
                    }
                    for (const key of ["job_grade", "title", "phone", "mobile", "department"] as const) {
                        const v = value(key);
                        if (v !== undefined) a.profile[key] = v === "" ? null : v;
                    }
                    const name = value("display_name");
                    if (name) a.display_name = name;
                    changed.push(a);
                }
                for (const a of changed) announceAccount(app, a);
                return ok({ updated: changed.length });
            },
        },
        // Groups ---------------------------------------------------------------------------
        ...(["POST", "PATCH"] as const).map((method): Route => ({
            method, pattern: method === "POST" ? "/groups" : "/groups/{group}", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "MANAGE_GROUPS");
                const body = objectBody(ctx);
                const handle = requiredString(body, "handle").trim().toLowerCase();
                const name = requiredString(body, "name").trim();
                if (!/^[a-z0-9][a-z0-9._-]{0,31}$/.test(handle) || name === "") throw badRequest();
                const g: UserGroup = method === "POST" ? { id: uuidv7(), handle, name, description: "", member_ids: [] } : groupParam(ctx);
                for (const other of store.groups.values()) if (other.id !== g.id && other.handle === handle) throw new ApiError(409, "conflict", "이미 쓰고 있는 핸들입니다.");
                g.handle = handle;
                g.name = name;
                g.description = (optionalString(body, "description") ?? "").trim();
                g.member_ids = uuidList(body["member_ids"]).filter((id) => store.accounts.has(id));
                store.groups.set(g.id, g);
                app.gateway.publish(() => ({ t: "group_upsert", d: { ...g, member_ids: [...g.member_ids] } }));
                return ok({ ...g, member_ids: [...g.member_ids] });
            },
        })),
        {
            method: "DELETE", pattern: "/groups/{group}", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "MANAGE_GROUPS");
                const g = groupParam(ctx);
                store.groups.delete(g.id);
                app.gateway.publish(() => ({ t: "group_remove", d: { group_id: g.id } }));
                return noContent();
            },
        },
        // Organisation units ---------------------------------------------------------------
        {
            method: "POST", pattern: "/org/units", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "MANAGE_ORG");
                const body = objectBody(ctx);
                const name = requiredString(body, "name").trim();
                const parent = optionalUuid(body["parent_id"]);
                if (name === "" || [...name].length > 64 || (parent !== null && !store.orgUnits.has(parent))) throw badRequest();
                const siblings = [...store.orgUnits.values()].filter((u) => u.parent_id === parent);
                const u: OrgUnit = { id: uuidv7(), name, parent_id: parent, position: siblings.length, leader_id: null };
                store.orgUnits.set(u.id, u);
                announceOrg();
                return ok({ ...u });
            },
        },
        {
            method: "PATCH", pattern: "/org/units/{unit}", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "MANAGE_ORG");
                const u = unitParam(ctx);
                const body = objectBody(ctx);
                const name = optionalString(body, "name");
                if (name !== null) {
                    if (name.trim() === "" || [...name.trim()].length > 64) throw badRequest();
                    u.name = name.trim();
                }
                if ("parent_id" in body) {
                    const parent = optionalUuid(body["parent_id"]);
                    if (parent !== null && (!store.orgUnits.has(parent) || below(u.id).has(parent))) throw badRequest("하위 조직 안으로는 옮길 수 없습니다.");
                    if (parent !== u.parent_id) {
                        u.parent_id = parent;
                        if (body["position"] === undefined) reorder(u, Number.MAX_SAFE_INTEGER);
                    }
                }
                if (body["position"] !== undefined) {
                    if (!Number.isInteger(body["position"])) throw badRequest();
                    reorder(u, body["position"] as number);
                }
                if ("leader_id" in body) {
                    const leader = optionalUuid(body["leader_id"]);
                    if (leader !== null && !store.accounts.has(leader)) throw badRequest();
                    u.leader_id = leader;
                }
                announceOrg();
                return ok({ ...u });
            },
        },
        {
            method: "DELETE", pattern: "/org/units/{unit}", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "MANAGE_ORG");
                const u = unitParam(ctx);
                // Children and people move up to the parent (people to none at the top).
                for (const c of store.orgUnits.values()) if (c.parent_id === u.id) c.parent_id = u.parent_id;
                store.orgUnits.delete(u.id);
                const moved = [...store.accounts.values()].filter((a) => a.profile.org_unit_id === u.id);
                for (const a of moved) a.profile.org_unit_id = u.parent_id;
                announceOrg();
                for (const a of moved) announceAccount(app, a);
                return noContent();
            },
        },
        {
            method: "PUT", pattern: "/org/members", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "MANAGE_ORG");
                const body = objectBody(ctx);
                const unit = optionalUuid(body["org_unit_id"]);
                if (unit !== null && !store.orgUnits.has(unit)) throw badRequest();
                const people = uuidList(body["user_ids"]).map(account);
                for (const a of people) a.profile.org_unit_id = unit;
                for (const a of people) announceAccount(app, a);
                return noContent();
            },
        },
        // The own profile, status and presence ---------------------------------------------
        {
            method: "PATCH", pattern: "/users/@me/profile", mode: "sealed", auth: true,
            handler: (ctx) => {
                const a = me(ctx);
                const body = objectBody(ctx);
                const name = optionalString(body, "display_name");
                if (name !== null) {
                    if (name.trim() === "" || [...name.trim()].length > 64) throw badRequest();
                    a.display_name = name.trim();
                }
                const avatar = optionalString(body, "avatar_url");
                if (avatar !== null) a.avatar_url = avatar === "" ? null : avatar;
                for (const key of ["title", "department", "responsibilities", "work_location", "work_hours", "bio", "phone", "mobile", "timezone"] as const) {
                    const v = optionalString(body, key);
                    if (v !== null) a.profile[key] = v.trim() === "" ? null : v.trim();
                }
                return ownMember(ctx);
            },
        },
        {
            method: "PUT", pattern: "/users/@me/status", mode: "sealed", auth: true,
            handler: (ctx) => {
                const body = objectBody(ctx);
                const expires = optionalString(body, "expires_at");
                const at = expires === null ? null : Date.parse(expires);
                if (at !== null && Number.isNaN(at)) throw badRequest();
                me(ctx).profile.status = { emoji: requiredString(body, "emoji"), text: (optionalString(body, "text") ?? "").slice(0, 100), expires_at: at };
                return ownMember(ctx);
            },
        },
        {
            method: "DELETE", pattern: "/users/@me/status", mode: "sealed", auth: true,
            handler: (ctx) => {
                me(ctx).profile.status = null;
                return ownMember(ctx);
            },
        },
        {
            method: "PATCH", pattern: "/users/@me/presence", mode: "sealed", auth: true,
            handler: (ctx) => {
                const a = me(ctx);
                const body = objectBody(ctx);
                if ("away" in body) a.profile.away = optionalBool(body, "away", a.profile.away);
                if ("dnd_until" in body) {
                    const until = optionalString(body, "dnd_until");
                    const at = until === null ? null : Date.parse(until);
                    if (at !== null && Number.isNaN(at)) throw badRequest();
                    a.profile.dnd_until = at;
                }
                if ("dnd_schedule" in body) {
                    const s = body["dnd_schedule"] as { start?: unknown; end?: unknown } | null;
                    const hhmm = /^\d{2}:\d{2}$/;
                    if (s !== null && (typeof s !== "object" || typeof s.start !== "string" || typeof s.end !== "string" || !hhmm.test(s.start) || !hhmm.test(s.end))) throw badRequest();
                    a.profile.dnd_schedule = s === null ? null : { start: s.start as string, end: s.end as string };
                }
                return ownMember(ctx);
            },
        },
        {
            method: "PUT", pattern: "/users/@me/visibility", mode: "sealed", auth: true,
            handler: (ctx) => {
                const a = me(ctx);
                requirePermission(app, a, null, "APPEAR_OFFLINE");
                a.invisible = optionalBool(objectBody(ctx), "invisible", a.invisible);
                a.visibility_revision += 1;
                return ownAnswer(a);
            },
        },
        // Report queue ---------------------------------------------------------------------
        {
            method: "GET", pattern: "/admin/message-reports", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "ADMINISTRATOR");
                const closed = ctx.query.get("closed") === "true";
                const before = ctx.query.get("before");
                const list = reports.filter((r) => (r.decision !== null) === closed).sort((a, b) => (a.id < b.id ? 1 : -1));
                const start = before ? list.findIndex((r) => r.id === before) + 1 : 0;
                return ok(list.slice(start, start + kReportPage).map((r) => ({ ...r, filenames: [...r.filenames] })));
            },
        },
        {
            method: "PATCH", pattern: "/admin/message-reports/{report}", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "ADMINISTRATOR");
                const r = reports.find((x) => x.id === uuidParam(ctx, "report"));
                if (!r) throw notFound();
                const decision = requiredString(objectBody(ctx), "decision");
                if (decision !== "resolved" && decision !== "dismissed") throw badRequest();
                r.decision = decision;
                r.reviewer = me(ctx).display_name;
                r.reviewed_at = new Date().toISOString();
                return ok({ ...r, filenames: [...r.filenames] });
            },
        },
        // Relay settings -------------------------------------------------------------------
        {
            method: "GET", pattern: "/admin/settings/p2p-relay", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "MANAGE_SERVER");
                return ok({ ...relay, since: relayStarted, active: 0, transfers: 0, bytes: 0 });
            },
        },
        {
            method: "PUT", pattern: "/admin/settings/p2p-relay", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "MANAGE_SERVER");
                const body = objectBody(ctx);
                const int = (key: string, min: number, max: number) => {
                    const v = body[key];
                    if (!Number.isInteger(v) || (v as number) < min || (v as number) > max) throw badRequest();
                    return v as number;
                };
                if (body["mode"] !== "auto" && body["mode"] !== "always" && body["mode"] !== "off") throw badRequest();
                Object.assign(relay, { mode: body["mode"], max_file_mb: int("max_file_mb", 0, 1_000_000), max_concurrent: int("max_concurrent", 1, 500), max_total_mbps: int("max_total_mbps", 0, 1_000_000) });
                return ok({ ...relay, since: relayStarted, active: 0, transfers: 0, bytes: 0 });
            },
        },
        // Personal AI-tool keys ------------------------------------------------------------
        {
            method: "GET", pattern: "/users/@me/mcp", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "USE_MCP");
                return ok(mcpStatus(ctx));
            },
        },
        {
            method: "POST", pattern: "/users/@me/mcp", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                requirePermission(app, who, null, "USE_MCP");
                const admin = ctx.query.get("admin") === "true";
                if (admin && !has(store.basePermissions(who), Perm.ADMINISTRATOR)) throw new ApiError(403, "forbidden", "missing permission: ADMINISTRATOR");
                const i = keys.findIndex((k) => k.user_id === who.id && k.session === ctx.token);
                if (i >= 0) keys.splice(i, 1);
                const now = new Date().toISOString();
                keys.push({ id: uuidv7(), user_id: who.id, client: "desktop", admin, integrations: admin || ctx.query.get("integrations") === "true", issued_at: now, login_at: now, used_at: null, session: ctx.token ?? null });
                return ok({ token: `qzm_${randomBytes(24).toString("base64url")}` });
            },
        },
        {
            method: "DELETE", pattern: "/users/@me/mcp", mode: "sealed", auth: true,
            handler: (ctx) => {
                const i = keys.findIndex((k) => k.user_id === me(ctx).id && k.session === ctx.token);
                if (i >= 0) keys.splice(i, 1);
                return noContent();
            },
        },
        {
            method: "DELETE", pattern: "/users/@me/mcp/{key}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const id = uuidParam(ctx, "key");
                const i = keys.findIndex((k) => k.user_id === me(ctx).id && k.id === id);
                if (i < 0) throw new ApiError(404, "not_found", "key not found");
                keys.splice(i, 1);
                return noContent();
            },
        },
    ];
}
