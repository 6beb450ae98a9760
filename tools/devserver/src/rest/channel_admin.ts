// Channel categories with their overwrites, and the members of text channels.
import { ApiError, badRequest, noContent, objectBody, ok } from "../http.js";
import type { Ctx, Route } from "../http.js";
import { uuidv7 } from "../ids.js";
import { defaultMembership } from "../model.js";
import type { Category, Overwrite } from "../model.js";
import { assigned } from "../perms.js";
import { categoryList, categoryRecord, overwriteRecord } from "../records.js";
import { announceChannel } from "./channels.js";
import { exactObjectBody, me, requirePermission, requiredString, u64, uuidList, uuidParam, visibleChannel } from "./common.js";
import { cannotModerate, moderationTarget, outranks } from "./moderation.js";
import type { App } from "./common.js";

const kMaxInvite = 100; // one request adds at most this many people
const kMaxCategoryName = 40;

function announceCategories(app: App): void {
    const list = categoryList(app.store);
    app.gateway.publish(() => ({ t: "categories_update", d: list }));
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
                const { c, target: { id: target } } = moderationTarget(app, ctx);
                if (!outranks(store, c, me(ctx), target)) throw cannotModerate();
                if (c.kind !== "text") throw badRequest();
                const before = new Set([...store.accounts.values()].filter((a) => store.canSee(a, c)).map((a) => a.id));
                app.gateway.publish((viewer) => (store.canSee(viewer, c) ? { t: "channel_member_remove", d: { channel_id: c.id, user_id: target } } : null));
                c.members.delete(target);
                announceChannel(app, c, before);
                return noContent();
            },
        },
    ];
}
