// Webhook activation, outgoing webhooks and repository integrations with the approval of
// their servers. Nothing here contacts an outside host: deliveries, tests and checks answer
// from the store.
import { randomBytes } from "node:crypto";
import { ApiError, badRequest, noContent, notFound, objectBody, ok } from "../http.js";
import type { Route } from "../http.js";
import { formatInstant, uuidv7 } from "../ids.js";
import type { Account, Channel } from "../model.js";
import { webhookRecord } from "../records.js";
import type { Json } from "../json.js";
import { me, optionalString, requiredString, requirePermission, uuidParam, visibleChannel } from "./common.js";
import type { App } from "./common.js";
import { level } from "./moderation.js";
import { postingUrl } from "./webhooks.js";

const kMaxHookName = 64;
const kMaxHookUrl = 4096;
const kProviders = ["gitlab", "github", "svn"] as const;
type Provider = (typeof kProviders)[number];

interface Outgoing { id: string; channel_id: string; name: string; origin: string; created_at: number; last_attempt_at: number | null; last_result: string | null }
interface Approval { id: string; origin: string; provider: Provider; status: "pending" | "approved" | "rejected" | "revoked"; reason: string | null; channel_id: string; requester: string; created_at: number; reviewer: string | null; reviewed_at: number | null; private_ip: string | null }
interface Connection { id: string; channel_id: string; provider: Provider; base_url: string; account: string; created_at: number }
interface Subscription { id: string; channel_id: string; connection_id: string; provider: Provider; path: string; events: string[]; branch: string | null; last_checked_at: number | null; last_revision: number | null }

const outgoing = new WeakMap<object, Map<string, Outgoing>>();
const approvals = new WeakMap<object, Map<string, Approval>>();
const connections = new WeakMap<object, Map<string, Connection>>();
const subscriptions = new WeakMap<object, Map<string, Subscription>>();
function table<T>(map: WeakMap<object, Map<string, T>>, owner: object): Map<string, T> {
    let t = map.get(owner);
    if (!t) map.set(owner, (t = new Map()));
    return t;
}

const stamp = (ms: number | null) => (ms === null ? null : formatInstant(ms));

function provider(value: unknown): Provider {
    if (!kProviders.includes(value as Provider)) throw badRequest();
    return value as Provider;
}

/** Only an http(s) origin without user, query or fragment; "" for GitLab/GitHub means the public service. */
function origin(p: Provider, value: unknown): string {
    const text = typeof value === "string" ? value.trim() : "";
    if (!text && p !== "svn") return p === "gitlab" ? "https://gitlab.com" : "https://github.com";
    let url: URL;
    try {
        url = new URL(text);
    } catch {
        throw badRequest("bad server address");
    }
    if ((url.protocol !== "https:" && url.protocol !== "http:") || url.username || url.password || url.search || url.hash) throw badRequest("bad server address");
    return url.origin;
}

function manager(app: App, who: Account, c: Channel): boolean {
    return level(app.store, c, who.id) > 0;
}

export function channelHookRoutes(app: App): Route[] {
    const { store } = app;
    const out = () => table(outgoing, store);
    const reqs = () => table(approvals, store);
    const conns = () => table(connections, store);
    const subs = () => table(subscriptions, store);
    const hookChannel = (ctx: Parameters<Route["handler"]>[0]) => {
        const c = visibleChannel(app, me(ctx), uuidParam(ctx, "channel"));
        requirePermission(app, me(ctx), c, "MANAGE_WEBHOOKS");
        return c;
    };
    const outRecord = (o: Outgoing): Json => ({ id: o.id, name: o.name, origin: o.origin, created_at: stamp(o.created_at), last_attempt_at: stamp(o.last_attempt_at), last_result: o.last_result });
    const approvalOf = (o: string) => [...reqs().values()].find((a) => a.origin === o);
    const approvalRecord = (a: Approval): Json => ({
        id: a.id, origin: a.origin, provider: a.provider, status: a.status, reason: a.reason, channel: store.channels.get(a.channel_id)?.name ?? null,
        requester: store.accounts.get(a.requester)?.display_name ?? null, created_at: stamp(a.created_at),
        reviewer: a.reviewer ? (store.accounts.get(a.reviewer)?.display_name ?? null) : null, reviewed_at: stamp(a.reviewed_at), private_ip: a.private_ip,
    });
    const integrationChannel = (ctx: Parameters<Route["handler"]>[0], manage: boolean) => {
        const c = visibleChannel(app, me(ctx), uuidParam(ctx, "channel"));
        if (c.kind !== "text") throw badRequest();
        if (manage && !manager(app, me(ctx), c)) throw new ApiError(403, "forbidden", "only the channel owner or a moderator can change integrations");
        return c;
    };
    return [
        {
            method: "POST", pattern: "/channels/{channel}/webhooks/{webhook}/activate", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = hookChannel(ctx);
                const w = store.webhooks.get(uuidParam(ctx, "webhook"));
                if (!w || w.channel_id !== c.id) throw notFound();
                if (!w.pending_url || w.created_by !== me(ctx).id) throw new ApiError(403, "forbidden", "only the creator can issue a pending address");
                w.pending_url = false;
                return ok(webhookRecord(w, postingUrl(ctx, w.id)));
            },
        },
        {
            method: "GET", pattern: "/channels/{channel}/outgoing-webhooks", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = hookChannel(ctx);
                return ok([...out().values()].filter((o) => o.channel_id === c.id).map(outRecord));
            },
        },
        {
            method: "POST", pattern: "/channels/{channel}/outgoing-webhooks", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = hookChannel(ctx);
                if (c.kind !== "text") throw badRequest();
                const body = objectBody(ctx);
                const name = requiredString(body, "name").trim();
                const url = requiredString(body, "url").trim();
                if (!name || [...name].length > kMaxHookName || url.length > kMaxHookUrl) throw badRequest();
                let parsed: URL;
                try {
                    parsed = new URL(url);
                } catch {
                    throw badRequest("https address required");
                }
                if (parsed.protocol !== "https:") throw badRequest("https address required");
                const o: Outgoing = { id: uuidv7(), channel_id: c.id, name, origin: parsed.origin, created_at: Date.now(), last_attempt_at: null, last_result: null };
                out().set(o.id, o);
                return ok({ ...(outRecord(o) as object), signing_secret: randomBytes(32).toString("base64url") } as Json);
            },
        },
        {
            method: "POST", pattern: "/channels/{channel}/outgoing-webhooks/{hook}/test", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = hookChannel(ctx);
                const o = out().get(uuidParam(ctx, "hook"));
                if (!o || o.channel_id !== c.id) throw notFound();
                o.last_attempt_at = Date.now();
                o.last_result = "200 OK";
                return ok({ result: o.last_result });
            },
        },
        {
            method: "DELETE", pattern: "/channels/{channel}/outgoing-webhooks/{hook}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = hookChannel(ctx);
                const o = out().get(uuidParam(ctx, "hook"));
                if (!o || o.channel_id !== c.id) throw notFound();
                out().delete(o.id);
                return noContent();
            },
        },
        {
            method: "GET", pattern: "/channels/{channel}/integrations", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = integrationChannel(ctx, false);
                const host = ctx.req.headers.host ?? "localhost";
                return ok({
                    can_manage: manager(app, me(ctx), c), svn_poll_secs: 60, hook_base_url: `https://${host}`,
                    connections: [...conns().values()].filter((x) => x.channel_id === c.id).map((x) => ({ id: x.id, provider: x.provider, base_url: x.base_url, account: x.account, created_at: stamp(x.created_at) })),
                    subscriptions: [...subs().values()].filter((x) => x.channel_id === c.id).map((x) => ({
                        id: x.id, connection_id: x.connection_id, provider: x.provider, path: x.path, web_url: null, events: x.events, branch: x.branch,
                        last_event_at: null, last_checked_at: stamp(x.last_checked_at), last_revision: x.last_revision, last_error: null,
                    })),
                });
            },
        },
        {
            method: "POST", pattern: "/channels/{channel}/integrations/server", mode: "sealed", auth: true,
            handler: (ctx) => {
                integrationChannel(ctx, false);
                const body = objectBody(ctx);
                const p = provider(body["provider"]);
                const o = origin(p, body["base_url"]);
                const a = approvalOf(o);
                return ok(a ? approvalRecord(a) : { origin: o, provider: p, status: "unknown", reason: null });
            },
        },
        {
            method: "POST", pattern: "/channels/{channel}/integrations/server-requests", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = integrationChannel(ctx, true);
                const body = objectBody(ctx);
                const p = provider(body["provider"]);
                const o = origin(p, body["base_url"]);
                const old = approvalOf(o);
                if (old?.status === "approved" || old?.status === "pending") return ok(approvalRecord(old));
                const a: Approval = { id: uuidv7(), origin: o, provider: p, status: "pending", reason: null, channel_id: c.id, requester: me(ctx).id, created_at: Date.now(), reviewer: null, reviewed_at: null, private_ip: null };
                if (old) reqs().delete(old.id);
                reqs().set(a.id, a);
                return ok(approvalRecord(a));
            },
        },
        {
            method: "POST", pattern: "/channels/{channel}/integrations/connections", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = integrationChannel(ctx, true);
                const body = objectBody(ctx);
                const p = provider(body["provider"]);
                const o = origin(p, body["base_url"]);
                if (approvalOf(o)?.status !== "approved") throw new ApiError(403, "forbidden", "server not approved");
                const secret = p === "svn" ? optionalString(body, "password") : optionalString(body, "token");
                if (p !== "svn" && !secret) throw badRequest("token required");
                const x: Connection = { id: uuidv7(), channel_id: c.id, provider: p, base_url: o, account: optionalString(body, "username") ?? me(ctx).username, created_at: Date.now() };
                conns().set(x.id, x);
                return ok({ id: x.id, provider: x.provider, base_url: x.base_url, account: x.account, created_at: stamp(x.created_at) });
            },
        },
        {
            method: "DELETE", pattern: "/channels/{channel}/integrations/connections/{connection}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = integrationChannel(ctx, true);
                const id = uuidParam(ctx, "connection");
                if (conns().get(id)?.channel_id !== c.id) throw notFound();
                conns().delete(id);
                for (const s of subs().values()) if (s.connection_id === id) subs().delete(s.id);
                return noContent();
            },
        },
        {
            method: "POST", pattern: "/channels/{channel}/integrations/subscriptions", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = integrationChannel(ctx, true);
                const body = objectBody(ctx);
                const conn = conns().get(String(body["connection_id"] ?? ""));
                if (!conn || conn.channel_id !== c.id) throw notFound();
                const events = Array.isArray(body["events"]) ? (body["events"] as unknown[]).map(String) : [];
                const s: Subscription = {
                    id: uuidv7(), channel_id: c.id, connection_id: conn.id, provider: conn.provider, path: optionalString(body, "project") ?? "",
                    events: conn.provider === "svn" ? ["commit"] : events, branch: optionalString(body, "branch"), last_checked_at: null, last_revision: null,
                };
                subs().set(s.id, s);
                return ok({ id: s.id });
            },
        },
        ...(["PATCH", "DELETE"] as const).map((method): Route => ({
            method, pattern: "/channels/{channel}/integrations/subscriptions/{subscription}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = integrationChannel(ctx, true);
                const s = subs().get(uuidParam(ctx, "subscription"));
                if (!s || s.channel_id !== c.id) throw notFound();
                if (method === "DELETE") subs().delete(s.id);
                else {
                    const body = objectBody(ctx);
                    if (s.provider !== "svn" && Array.isArray(body["events"])) s.events = (body["events"] as unknown[]).map(String);
                    s.branch = optionalString(body, "branch");
                }
                return noContent();
            },
        })),
        {
            method: "POST", pattern: "/channels/{channel}/integrations/subscriptions/{subscription}/check", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = integrationChannel(ctx, true);
                const s = subs().get(uuidParam(ctx, "subscription"));
                if (!s || s.channel_id !== c.id || s.provider !== "svn") throw notFound();
                s.last_checked_at = Date.now();
                s.last_revision = (s.last_revision ?? 0) + 1;
                return noContent();
            },
        },
        {
            method: "GET", pattern: "/admin/scm-requests", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "ADMINISTRATOR");
                return ok([...reqs().values()].map(approvalRecord));
            },
        },
        {
            method: "PATCH", pattern: "/admin/scm-requests/{request}", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "ADMINISTRATOR");
                const a = reqs().get(uuidParam(ctx, "request"));
                if (!a) throw notFound();
                const body = objectBody(ctx);
                const action = body["action"];
                if (action === "approve" && a.status === "pending") {
                    a.status = "approved";
                    a.private_ip = optionalString(body, "private_ip");
                } else if ((action === "reject" && a.status === "pending") || (action === "revoke" && a.status === "approved")) {
                    a.status = action === "reject" ? "rejected" : "revoked";
                    const reason = optionalString(body, "reason");
                    if (reason !== null && [...reason].length > 300) throw badRequest();
                    a.reason = reason;
                } else throw badRequest();
                a.reviewer = me(ctx).id;
                a.reviewed_at = Date.now();
                return ok(approvalRecord(a));
            },
        },
    ];
}
