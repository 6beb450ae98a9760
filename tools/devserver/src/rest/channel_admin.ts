// Channel categories with their overwrites, channel moderation (owner, moderators, voice
// blocks), channel members, voice admission settings and moving voice participants.
import { ApiError, badRequest, noContent, objectBody, ok } from "../http.js";
import type { Ctx, Route } from "../http.js";
import type { Json } from "../records.js";
import { uuidv7 } from "../ids.js";
import { defaultMembership, emptyModeration } from "../model.js";
import type { Category, Channel, Moderation, Overwrite, Store } from "../model.js";
import { assigned } from "../perms.js";
import { overwriteRecord } from "../records.js";
import { announceChannel } from "./channels.js";
import { exactObjectBody, me, optionalBool, requirePermission, requiredString, u64, uuidList, uuidParam, visibleChannel } from "./common.js";
import type { App } from "./common.js";

const kMaxInvite = 100; // one request adds at most this many people
const kMaxCategoryName = 40;

export function categoryRecord(c: Category): Json {
    return { id: c.id, name: c.name, position: c.position };
}

export function categoryList(store: Store): Json {
    return [...store.categories.values()].sort((a, b) => a.position - b.position).map(categoryRecord);
}

export function moderationOf(store: Store, channelId: string): Moderation {
    let m = store.moderation.get(channelId);
    if (!m) store.moderation.set(channelId, (m = emptyModeration()));
    return m;
}

export function moderationRecord(store: Store, channelId: string): Json {
    const m = moderationOf(store, channelId);
    return { channel_id: channelId, voice_approval: m.voice_approval, voice_waiting: false, owner_id: m.owner_id, moderators: [...m.moderators], blocks: m.blocks.map((b) => ({ ...b })) };
}

export function moderationList(store: Store, channels: Channel[]): Json {
    return channels.filter((c) => c.kind !== "dm").map((c) => moderationRecord(store, c.id));
}

function announceCategories(app: App): void {
    const list = categoryList(app.store);
    app.gateway.publish(() => ({ t: "categories_update", d: list }));
}

function announceModeration(app: App, c: Channel): Json {
    const record = moderationRecord(app.store, c.id);
    app.gateway.publish((viewer) => (app.store.canSee(viewer, c) ? { t: "channel_moderation", d: record } : null));
    return record;
}

function category(app: App, ctx: Ctx): Category {
    const c = app.store.categories.get(uuidParam(ctx, "category"));
    if (!c) throw new ApiError(404, "not_found", "category not found");
    return c;
}

const sameSet = (a: Overwrite[], b: Overwrite[]) =>
    a.length === b.length && b.every((y) => a.some((x) => x.kind === y.kind && x.target_id === y.target_id && x.allow === y.allow && x.deny === y.deny));

/** New category overwrites reach the public channels that were synchronised with the old ones. */
function changeCategory(app: App, cat: Category, next: Overwrite[]): void {
    for (const ch of app.store.channels.values()) {
        if (ch.category_id !== cat.id || ch.is_private || !sameSet(ch.overwrites, cat.overwrites)) continue;
        const before = new Set([...app.store.accounts.values()].filter((a) => app.store.canSee(a, ch)).map((a) => a.id));
        ch.overwrites = next.map((o) => ({ ...o }));
        announceChannel(app, ch, before);
    }
    cat.overwrites = next;
}

function categoryName(body: Record<string, unknown>): string {
    const name = requiredString(body, "name").trim();
    if (!name || [...name].length > kMaxCategoryName) throw badRequest();
    return name;
}

function overwriteTarget(ctx: Ctx): Pick<Overwrite, "kind" | "target_id"> {
    const kind = ctx.params["kind"];
    if (kind !== "role" && kind !== "user") throw badRequest();
    return { kind, target_id: uuidParam(ctx, "target") };
}

/** The level of the signed-in user in a channel, as the moderation checks read it. */
function level(app: App, c: Channel, userId: string): number {
    const who = app.store.accounts.get(userId);
    if (!who) return 0;
    const perms = app.store.channelPermissions(who, c);
    if ((BigInt(perms) & 3n) !== 0n) return 3;
    const m = moderationOf(app.store, c.id);
    if (m.owner_id === userId) return 2;
    return m.moderators.includes(userId) ? 1 : 0;
}

/** A moderation action on `target`: the caller must outrank him (refusal texts: control "/fail"). */
function moderating(app: App, ctx: Ctx, minimum = 1): { c: Channel; target: string } {
    const c = visibleChannel(app, me(ctx), uuidParam(ctx, "channel"));
    const target = uuidParam(ctx, "user");
    const mine = level(app, c, me(ctx).id);
    if (mine < minimum || mine <= level(app, c, target)) throw new ApiError(403, "forbidden", "cannot moderate this user");
    return { c, target };
}

export function channelAdminRoutes(app: App): Route[] {
    const store = app.store;
    return [
        {
            method: "POST", pattern: "/categories", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "MANAGE_CHANNELS");
                const position = Math.max(-1, ...[...store.categories.values()].map((c) => c.position)) + 1;
                const c: Category = { id: uuidv7(), name: categoryName(objectBody(ctx)), position, overwrites: [] };
                store.categories.set(c.id, c);
                announceCategories(app);
                return ok(categoryRecord(c));
            },
        },
        {
            method: "PATCH", pattern: "/categories/{category}", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "MANAGE_CHANNELS");
                const c = category(app, ctx);
                const body = objectBody(ctx);
                if ("name" in body) c.name = categoryName(body);
                if ("position" in body) {
                    if (!Number.isSafeInteger(body["position"])) throw badRequest();
                    c.position = body["position"] as number;
                }
                announceCategories(app);
                return ok(categoryRecord(c));
            },
        },
        {
            method: "DELETE", pattern: "/categories/{category}", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "MANAGE_CHANNELS");
                const c = category(app, ctx);
                store.categories.delete(c.id);
                for (const ch of store.channels.values()) {
                    if (ch.category_id !== c.id) continue;
                    const before = new Set([...store.accounts.values()].filter((a) => store.canSee(a, ch)).map((a) => a.id));
                    ch.category_id = null;
                    announceChannel(app, ch, before);
                }
                announceCategories(app);
                return noContent();
            },
        },
        {
            method: "GET", pattern: "/categories/{category}/overwrites", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "MANAGE_CHANNELS");
                return ok(category(app, ctx).overwrites.map(overwriteRecord));
            },
        },
        {
            method: "PUT", pattern: "/categories/{category}/overwrites/{kind}/{target}", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "MANAGE_CHANNELS");
                const c = category(app, ctx);
                const t = overwriteTarget(ctx);
                const body = exactObjectBody(ctx);
                const next: Overwrite = { ...t, allow: assigned(u64(body["allow"])), deny: assigned(u64(body["deny"])) };
                changeCategory(app, c, [...c.overwrites.filter((o) => !(o.kind === t.kind && o.target_id === t.target_id)), next]);
                return noContent();
            },
        },
        {
            method: "DELETE", pattern: "/categories/{category}/overwrites/{kind}/{target}", mode: "sealed", auth: true,
            handler: (ctx) => {
                requirePermission(app, me(ctx), null, "MANAGE_CHANNELS");
                const c = category(app, ctx);
                const t = overwriteTarget(ctx);
                changeCategory(app, c, c.overwrites.filter((o) => !(o.kind === t.kind && o.target_id === t.target_id)));
                return noContent();
            },
        },
        {
            method: "GET", pattern: "/channels/{channel}/moderation", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = visibleChannel(app, me(ctx), uuidParam(ctx, "channel"));
                if (c.kind === "dm") throw badRequest();
                return ok(moderationRecord(store, c.id));
            },
        },
        ...(["PUT", "DELETE"] as const).map((method): Route => ({
            method, pattern: "/channels/{channel}/moderators/{user}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const { c, target } = moderating(app, ctx, 2);
                const m = moderationOf(store, c.id);
                m.moderators = m.moderators.filter((id) => id !== target);
                if (method === "PUT") m.moderators.push(target);
                return ok(announceModeration(app, c));
            },
        })),
        {
            method: "POST", pattern: "/channels/{channel}/members", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = visibleChannel(app, me(ctx), uuidParam(ctx, "channel"));
                if (c.kind !== "text") throw badRequest();
                const ids = uuidList(objectBody(ctx)["user_ids"]);
                if (ids.length === 0 || ids.length > kMaxInvite) throw badRequest(`at most ${kMaxInvite} users per request`);
                if (ids.some((id) => !store.accounts.has(id))) throw badRequest("unknown user");
                const before = new Set([...store.accounts.values()].filter((a) => store.canSee(a, c)).map((a) => a.id));
                for (const id of ids) {
                    if (c.members.has(id)) continue;
                    c.members.set(id, defaultMembership());
                    app.gateway.publish((viewer) => (store.canSee(viewer, c) ? { t: "channel_member_add", d: { channel_id: c.id, user_id: id } } : null));
                }
                announceChannel(app, c, before);
                return noContent();
            },
        },
        {
            method: "DELETE", pattern: "/channels/{channel}/members/{user}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const { c, target } = moderating(app, ctx);
                if (c.kind !== "text") throw badRequest();
                const before = new Set([...store.accounts.values()].filter((a) => store.canSee(a, c)).map((a) => a.id));
                app.gateway.publish((viewer) => (store.canSee(viewer, c) ? { t: "channel_member_remove", d: { channel_id: c.id, user_id: target } } : null));
                c.members.delete(target);
                announceChannel(app, c, before);
                return noContent();
            },
        },
        {
            method: "GET", pattern: "/channels/{channel}/voice/admission", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = visibleChannel(app, me(ctx), uuidParam(ctx, "channel"));
                const m = moderationOf(store, c.id);
                const record: { [key: string]: Json } = { enabled: m.voice_approval, exempt: [...m.exempt], waiting: [], approved: [] };
                if (!store.legacyAdmission) Object.assign(record, { mute_on_join: m.mute_on_join, mic_approval: m.mic_approval });
                return ok(record);
            },
        },
        {
            method: "PUT", pattern: "/channels/{channel}/voice/admission", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = visibleChannel(app, me(ctx), uuidParam(ctx, "channel"));
                if (level(app, c, me(ctx).id) < 1) throw new ApiError(403, "forbidden", "only the channel owner or a moderator can change admission");
                const body = objectBody(ctx);
                const m = moderationOf(store, c.id);
                m.voice_approval = optionalBool(body, "enabled", m.voice_approval);
                m.exempt = uuidList(body["exempt"]);
                m.mute_on_join = optionalBool(body, "mute_on_join", false);
                m.mic_approval = optionalBool(body, "mic_approval", false);
                c.voice_mute_on_join = m.mute_on_join;
                return ok(announceModeration(app, c));
            },
        },
        {
            method: "PUT", pattern: "/channels/{channel}/voice/blocks/{user}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const { c, target } = moderating(app, ctx);
                const body = objectBody(ctx);
                const m = moderationOf(store, c.id);
                const old = m.blocks.find((b) => b.user_id === target) ?? { user_id: target, mic: false, camera: false };
                const next = { user_id: target, mic: optionalBool(body, "mic", old.mic), camera: optionalBool(body, "camera", old.camera) };
                m.blocks = [...m.blocks.filter((b) => b.user_id !== target), ...(next.mic || next.camera ? [next] : [])];
                return ok(announceModeration(app, c));
            },
        },
        {
            method: "DELETE", pattern: "/channels/{channel}/voice/participants/{user}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const { c, target } = moderating(app, ctx);
                app.gateway.publish((viewer) => (store.canSee(viewer, c) ? { t: "voice_leave", d: { channel_id: c.id, user_id: target } } : null));
                return noContent();
            },
        },
        {
            method: "POST", pattern: "/channels/{channel}/voice/move", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = visibleChannel(app, me(ctx), uuidParam(ctx, "channel"));
                const body = objectBody(ctx);
                ctx.params["user"] = String(body["user_id"] ?? "");
                const { target } = moderating(app, ctx);
                const to = store.channels.get(String(body["channel_id"] ?? ""));
                const who = store.accounts.get(target);
                if (!to || to.kind !== "voice" || !who || !store.canSee(who, to)) throw new ApiError(403, "forbidden", "cannot join the destination");
                app.gateway.publish((viewer) => (store.canSee(viewer, c) ? { t: "voice_move", d: { user_id: target, from: c.id, channel_id: to.id } } : null));
                return noContent();
            },
        },
    ];
}
