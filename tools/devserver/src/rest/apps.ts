// Apps (bot accounts with an owner): creation, review of their installation, profile,
// private channels, tokens, slash commands and the signing key.
import { randomBytes } from "node:crypto";
import { ApiError, badRequest, noContent, notFound, objectBody, ok } from "../http.js";
import type { Ctx, Route } from "../http.js";
import type { Account, BotApp } from "../model.js";
import { has, Perm } from "../perms.js";
import { userRecord } from "../records.js";
import type { Json } from "../json.js";
import { announceAccount, checkUnique, newAccount } from "./admin.js";
import { me, optionalString, requiredString, uuidParam } from "./common.js";
import type { App } from "./common.js";

const kMaxCommands = 25; // what the app editor allows
const kAppBits = Perm.VIEW_CHANNEL + Perm.SEND_MESSAGES + Perm.SEND_IN_THREADS + Perm.ADD_REACTIONS + Perm.ATTACH_FILES
    + Perm.MENTION_EVERYONE + Perm.MANAGE_MESSAGES + Perm.MANAGE_CHANNELS + Perm.MANAGE_WEBHOOKS;

const appBits = (v: unknown): number => {
    if (typeof v !== "number" || !Number.isSafeInteger(v) || v < 0) throw badRequest();
    return Number(BigInt(v) & BigInt(kAppBits));
};

export function appRouteRecord(app: App, a: BotApp): Json {
    const bot = app.store.accounts.get(a.bot_id) as Account;
    return {
        bot: userRecord(bot), owner_id: a.owner_id, description: a.description, requested_permissions: a.requested_permissions,
        granted_permissions: a.granted_permissions, intents: a.intents, installed: a.installed, request: a.request,
        review_note: a.review_note, channel_ids: [...a.channel_ids],
    };
}

export function appRoutes(app: App): Route[] {
    const { store } = app;
    const perms = (ctx: Ctx) => store.basePermissions(me(ctx));
    const canManage = (ctx: Ctx) => has(perms(ctx), Perm.MANAGE_APPS);
    /** An app its owner (with CREATE_APPS) or an app manager may change. */
    const owned = (ctx: Ctx, param = "app"): BotApp => {
        const a = store.apps.get(uuidParam(ctx, param));
        if (!a) throw notFound();
        if (!canManage(ctx) && !(a.owner_id === me(ctx).id && has(perms(ctx), Perm.CREATE_APPS))) throw new ApiError(403, "forbidden", "missing permission: MANAGE_APPS");
        return a;
    };
    const manager = (ctx: Ctx) => {
        if (!canManage(ctx)) throw new ApiError(403, "forbidden", "missing permission: MANAGE_APPS");
    };
    const record = (a: BotApp) => ok(appRouteRecord(app, a));
    const settings = (a: BotApp): Json => ({ interaction_url: a.interaction_url, commands: a.commands as Json[], has_signing_secret: a.has_signing_secret });
    return [
        {
            method: "GET", pattern: "/apps", mode: "sealed", auth: true,
            handler: (ctx) => {
                if (!canManage(ctx) && !has(perms(ctx), Perm.CREATE_APPS)) throw new ApiError(403, "forbidden", "missing permission: CREATE_APPS");
                const mine = [...store.apps.values()].filter((a) => canManage(ctx) || a.owner_id === me(ctx).id);
                return ok(mine.map((a) => appRouteRecord(app, a)));
            },
        },
        {
            method: "POST", pattern: "/apps", mode: "sealed", auth: true,
            handler: (ctx) => {
                if (!has(perms(ctx), Perm.CREATE_APPS)) throw new ApiError(403, "forbidden", "missing permission: CREATE_APPS");
                const body = objectBody(ctx);
                const username = requiredString(body, "username").trim();
                const displayName = requiredString(body, "display_name").trim();
                if (!/^[a-z0-9_-]{1,32}$/i.test(username) || !displayName || [...displayName].length > 64) throw badRequest();
                checkUnique(app, username, null);
                const bot = newAccount(username, displayName, null, "", true, []);
                store.accounts.set(bot.id, bot);
                announceAccount(app, bot);
                const a: BotApp = {
                    bot_id: bot.id, owner_id: me(ctx).id, description: optionalString(body, "description"), requested_permissions: 0, granted_permissions: 0,
                    intents: 0, installed: false, request: null, review_note: null, channel_ids: [], interaction_url: "", commands: [], has_signing_secret: false,
                };
                store.apps.set(bot.id, a);
                return ok({ token: store.openSession(bot.id).token, app: appRouteRecord(app, a) });
            },
        },
        {
            method: "PATCH", pattern: "/apps/{app}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const a = owned(ctx);
                const body = objectBody(ctx);
                const bot = store.accounts.get(a.bot_id) as Account;
                const name = optionalString(body, "display_name");
                if (name !== null) {
                    if (!name.trim() || [...name].length > 64) throw badRequest();
                    bot.display_name = name.trim();
                }
                if ("description" in body) a.description = optionalString(body, "description") || null;
                if ("requested_permissions" in body) a.requested_permissions = appBits(body["requested_permissions"]);
                if ("intents" in body) {
                    const v = body["intents"];
                    if (typeof v !== "number" || !Number.isInteger(v) || v < 0 || v > 127) throw badRequest();
                    a.intents = v;
                }
                if ("avatar_url" in body) bot.avatar_url = optionalString(body, "avatar_url");
                announceAccount(app, bot);
                return record(a);
            },
        },
        {
            method: "DELETE", pattern: "/apps/{app}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const a = owned(ctx);
                store.apps.delete(a.bot_id);
                const bot = store.accounts.get(a.bot_id);
                if (bot) bot.is_disabled = true;
                return noContent();
            },
        },
        {
            method: "POST", pattern: "/apps/{app}/token", mode: "sealed", auth: true,
            handler: (ctx) => {
                const a = owned(ctx);
                for (const [token, s] of store.sessions) if (s.user_id === a.bot_id) store.sessions.delete(token);
                return ok({ token: store.openSession(a.bot_id).token });
            },
        },
        {
            method: "POST", pattern: "/apps/{app}/install-request", mode: "sealed", auth: true,
            handler: (ctx) => {
                const a = owned(ctx);
                a.request = "pending";
                return record(a);
            },
        },
        {
            method: "POST", pattern: "/apps/{app}/review", mode: "sealed", auth: true,
            handler: (ctx) => {
                manager(ctx);
                const a = store.apps.get(uuidParam(ctx, "app"));
                if (!a) throw notFound();
                if (a.request !== "pending") throw badRequest("no pending request");
                const body = objectBody(ctx);
                a.review_note = optionalString(body, "note");
                if (body["approve"] === true) {
                    const granted = appBits(body["permissions"]);
                    // A reviewer grants only what the app asked for and what he holds himself.
                    if (Number(BigInt(granted) & ~BigInt(a.requested_permissions)) !== 0 || Number(BigInt(granted) & ~BigInt(perms(ctx))) !== 0) throw new ApiError(403, "forbidden", "cannot grant permissions you lack");
                    a.granted_permissions = granted;
                    a.installed = true;
                    a.request = "approved";
                } else a.request = "rejected";
                return record(a);
            },
        },
        {
            method: "DELETE", pattern: "/apps/{app}/install", mode: "sealed", auth: true,
            handler: (ctx) => {
                manager(ctx);
                const a = store.apps.get(uuidParam(ctx, "app"));
                if (!a) throw notFound();
                Object.assign(a, { installed: false, granted_permissions: 0, request: null, channel_ids: [] });
                return record(a);
            },
        },
        {
            method: "POST", pattern: "/apps/{app}/channels", mode: "sealed", auth: true,
            handler: (ctx) => {
                const a = owned(ctx);
                const c = store.channels.get(String(objectBody(ctx)["channel_id"] ?? ""));
                if (!c || c.kind !== "text" || !c.is_private || !a.installed) throw badRequest();
                if (!a.channel_ids.includes(c.id)) a.channel_ids.push(c.id);
                return record(a);
            },
        },
        {
            method: "DELETE", pattern: "/apps/{app}/channels/{channel}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const a = owned(ctx);
                const id = uuidParam(ctx, "channel");
                a.channel_ids = a.channel_ids.filter((x) => x !== id);
                return record(a);
            },
        },
        {
            method: "GET", pattern: "/bots/{bot}/app", mode: "sealed", auth: true,
            handler: (ctx) => ok(settings(owned(ctx, "bot"))),
        },
        {
            method: "PUT", pattern: "/bots/{bot}/app", mode: "sealed", auth: true,
            handler: (ctx) => {
                const a = owned(ctx, "bot");
                const body = objectBody(ctx);
                const commands = body["commands"];
                if (!Array.isArray(commands) || commands.length > kMaxCommands) throw badRequest(`at most ${kMaxCommands} commands`);
                a.interaction_url = optionalString(body, "interaction_url") ?? "";
                a.commands = commands;
                app.gateway.publish(() => ({ t: "commands_update", d: [...store.apps.values()].flatMap((x) => x.commands as Json[]) }));
                return ok(settings(a));
            },
        },
        {
            method: "POST", pattern: "/bots/{bot}/app/secret", mode: "sealed", auth: true,
            handler: (ctx) => {
                const a = owned(ctx, "bot");
                a.has_signing_secret = true;
                return ok({ signing_secret: randomBytes(32).toString("base64url") });
            },
        },
    ];
}
