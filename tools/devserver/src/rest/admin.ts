// Organisation administration: users, their roles, bots and roles. Every change is announced
// on the gateway: "member_upsert" to everyone, "me_update" to the user concerned,
// "role_upsert"/"role_remove" to everyone.
import { ApiError, badRequest, noContent, objectBody, ok } from "../http.js";
import type { Ctx, Route } from "../http.js";
import type { Account, Role } from "../model.js";
import { assigned } from "../perms.js";
import type { ExactJson } from "../exactjson.js";
import { meRecord, memberRecord, roleRecord, userRecord } from "../records.js";
import { Text } from "../texts.js";
import { exactObjectBody, me, optionalBool, optionalString, requiredString, requirePermission, u64, uuidList, uuidParam } from "./common.js";
import type { App } from "./common.js";
import { uuidv7 } from "../ids.js";

export function announceAccount(app: App, a: Account): void {
    const member = memberRecord(a, app.gateway.presenceOf(a.id));
    app.gateway.publish((viewer) => (viewer.id === a.id ? { t: "me_update", d: meRecord(app.store, a) } : { t: "member_upsert", d: member }));
}

function member(app: App, a: Account) {
    return ok(memberRecord(a, app.gateway.presenceOf(a.id)));
}

/** Usernames and e-mail addresses are unique without regard to case. */
export function checkUnique(app: App, username: string | null, email: string | null, except: string | null = null): void {
    for (const a of app.store.accounts.values()) {
        if (a.id === except) continue;
        if (username !== null && a.username.toLowerCase() === username.toLowerCase()) throw new ApiError(409, "conflict", Text.usernameTaken);
        if (email !== null && a.email?.toLowerCase() === email.toLowerCase()) throw new ApiError(409, "conflict", Text.emailTaken);
    }
}

function knownRoles(app: App, ids: string[]): string[] {
    for (const id of ids) if (!app.store.roles.has(id) || app.store.roles.get(id)!.is_default) throw new ApiError(400, "bad_request", Text.noSuchRole);
    return [...new Set(ids)];
}

export function newAccount(username: string, display_name: string, email: string | null, password: string, is_bot: boolean, role_ids: string[]): Account {
    return {
        id: uuidv7(), username, display_name, avatar_url: null, is_bot, email, password, otp: null, must_change_password: false,
        role_ids, is_disabled: false, invisible: false, visibility_revision: 0,
        profile: { job_grade: null, title: null, department: null, phone: null, email, timezone: null, status: null, away: false },
    };
}

function account(app: App, ctx: Ctx): Account {
    const a = app.store.accounts.get(uuidParam(ctx, "user"));
    if (!a) throw new ApiError(404, "not_found", Text.noSuchUser);
    return a;
}

function role(app: App, ctx: Ctx): Role {
    const r = app.store.roles.get(uuidParam(ctx, "role"));
    if (!r) throw new ApiError(404, "not_found", Text.noSuchRole);
    return r;
}

function optionalInt(value: ExactJson | undefined): number | null {
    if (value === undefined || value === null) return null;
    if (typeof value !== "bigint" || value < -(2n ** 31n) || value >= 2n ** 31n) throw badRequest();
    return Number(value);
}

/** Everyone who holds a role (all accounts for the default one) hears of their new permissions. */
function announceHolders(app: App, r: Role): void {
    for (const a of app.store.accounts.values()) if (r.is_default || a.role_ids.includes(r.id)) announceAccount(app, a);
}

export function adminRoutes(app: App): Route[] {
    const { store } = app;
    return [
        {
            method: "POST", pattern: "/users", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "MANAGE_USERS");
                const body = objectBody(ctx);
                const username = requiredString(body, "username").trim();
                const email = requiredString(body, "email").trim();
                const displayName = requiredString(body, "display_name").trim();
                const password = requiredString(body, "password");
                if (username === "" || email === "" || displayName === "" || password === "") throw badRequest();
                checkUnique(app, username, email);
                const a = newAccount(username, displayName, email, password, false, knownRoles(app, uuidList(body["role_ids"])));
                a.must_change_password = optionalBool(body, "temporary_password", false);
                a.profile.job_grade = optionalString(body, "job_grade");
                a.profile.phone = optionalString(body, "phone");
                a.profile.mobile = optionalString(body, "mobile");
                store.employment.set(a.id, { hire_date: optionalString(body, "hire_date"), resignation_date: null, previous: [] });
                store.accounts.set(a.id, a);
                announceAccount(app, a);
                return member(app, a);
            },
        },
        {
            method: "PATCH", pattern: "/users/{user}", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "MANAGE_USERS");
                const a = account(app, ctx);
                const body = objectBody(ctx);
                const displayName = optionalString(body, "display_name");
                if (displayName !== null) {
                    if (displayName.trim() === "") throw badRequest();
                    a.display_name = displayName.trim();
                }
                const avatar = optionalString(body, "avatar_url");
                if (avatar !== null) a.avatar_url = avatar === "" ? null : avatar;
                const password = optionalString(body, "password");
                if (password !== null) a.password = password;
                if (body["is_disabled"] !== undefined && body["is_disabled"] !== null) a.is_disabled = optionalBool(body, "is_disabled", a.is_disabled);
                for (const key of ["job_grade", "title", "phone", "mobile"] as const) {
                    const v = optionalString(body, key);
                    if (v !== null) a.profile[key] = v === "" ? null : v;
                }
                announceAccount(app, a);
                return member(app, a);
            },
        },
        {
            method: "PUT", pattern: "/users/{user}/roles", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "MANAGE_USERS");
                const a = account(app, ctx);
                const ids = objectBody(ctx)["role_ids"];
                if (!Array.isArray(ids)) throw badRequest();
                a.role_ids = knownRoles(app, uuidList(ids));
                announceAccount(app, a);
                return member(app, a);
            },
        },
        {
            method: "POST", pattern: "/bots", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "MANAGE_APPS");
                const body = objectBody(ctx);
                const username = requiredString(body, "username").trim();
                const displayName = requiredString(body, "display_name").trim();
                if (username === "" || displayName === "") throw badRequest();
                checkUnique(app, username, null);
                const bot = newAccount(username, displayName, null, "", true, []);
                store.accounts.set(bot.id, bot);
                announceAccount(app, bot);
                return ok({ user: userRecord(bot), token: store.openSession(bot.id).token });
            },
        },
        {
            method: "POST", pattern: "/roles", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "MANAGE_ROLES");
                const body = exactObjectBody(ctx);
                const name = body["name"];
                if (typeof name !== "string" || name.trim() === "") throw badRequest();
                const position = Math.max(0, ...[...store.roles.values()].map((r) => r.position)) + 1;
                const r: Role = {
                    id: uuidv7(), name: name.trim(), color: optionalInt(body["color"]), position,
                    permissions: assigned(u64(body["permissions"])), is_default: false,
                };
                store.roles.set(r.id, r);
                app.gateway.publish(() => ({ t: "role_upsert", d: roleRecord(r) }));
                return ok(roleRecord(r));
            },
        },
        {
            method: "PATCH", pattern: "/roles/{role}", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "MANAGE_ROLES");
                const r = role(app, ctx);
                const body = exactObjectBody(ctx);
                const name = body["name"];
                if (name !== undefined && name !== null) {
                    if (typeof name !== "string" || name.trim() === "") throw badRequest();
                    r.name = name.trim();
                }
                // An explicit null takes the colour away.
                if ("color" in body) r.color = optionalInt(body["color"]);
                const position = optionalInt(body["position"]);
                if (position !== null) r.position = position;
                if (body["permissions"] !== undefined && body["permissions"] !== null) r.permissions = assigned(u64(body["permissions"]));
                app.gateway.publish(() => ({ t: "role_upsert", d: roleRecord(r) }));
                announceHolders(app, r);
                return ok(roleRecord(r));
            },
        },
        {
            method: "DELETE", pattern: "/roles/{role}", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "MANAGE_ROLES");
                const r = role(app, ctx);
                if (r.is_default) throw new ApiError(400, "bad_request", Text.defaultRoleFixed);
                const holders = [...store.accounts.values()].filter((a) => a.role_ids.includes(r.id));
                store.roles.delete(r.id);
                for (const a of holders) a.role_ids = a.role_ids.filter((id) => id !== r.id);
                for (const c of store.channels.values()) c.overwrites = c.overwrites.filter((o) => !(o.kind === "role" && o.target_id === r.id));
                app.gateway.publish(() => ({ t: "role_remove", d: { role_id: r.id } }));
                for (const a of holders) announceAccount(app, a);
                return noContent();
            },
        },
    ];
}
