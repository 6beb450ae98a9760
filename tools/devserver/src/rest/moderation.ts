// The moderation levels read from a channel's moderation record (owner, moderators, voice blocks,
// admission switch), and the routes reading it and appointing moderators.
import { ApiError, badRequest, notFound, ok } from "../http.js";
import type { Ctx, Route } from "../http.js";
import { moderationOf } from "../model.js";
import type { Account, Channel, Store } from "../model.js";
import { has, Perm } from "../perms.js";
import type { Json } from "../json.js";
import { moderationRecord } from "../records.js";
import { me, uuidParam, visibleChannel } from "./common.js";
import type { App } from "./common.js";

/** Sends the channel's record to everyone who sees the channel, and returns it as the answer. */
export function announceModeration(app: App, c: Channel): Json {
    const record = moderationRecord(app.store, c.id);
    app.gateway.publish((viewer) => (app.store.canSee(viewer, c) ? { t: "channel_moderation", d: record } : null));
    return record;
}

/** A user's standing in a channel: 3 channel managers, 2 the owner, 1 a moderator, 0 anyone else. */
export function level(store: Store, c: Channel, userId: string): number {
    const who = store.accounts.get(userId);
    if (!who || c.kind === "dm") return 0;
    const perms = store.channelPermissions(who, c);
    if (has(perms, Perm.ADMINISTRATOR) || has(perms, Perm.MANAGE_CHANNELS)) return 3;
    const m = moderationOf(store, c.id);
    if (m.owner_id === userId) return 2;
    return m.moderators.includes(userId) ? 1 : 0;
}

export function outranks(store: Store, c: Channel, who: Account, targetId: string): boolean {
    const mine = level(store, c, who.id);
    return mine > 0 && mine > level(store, c, targetId);
}

export const cannotModerate = (): ApiError => new ApiError(403, "forbidden", "cannot moderate this user");

/** The channel and the existing user named by the path of a moderation action. */
export function moderationTarget(app: App, ctx: Ctx): { c: Channel; target: Account } {
    const c = visibleChannel(app, me(ctx), uuidParam(ctx, "channel"));
    const target = app.store.accounts.get(uuidParam(ctx, "user"));
    if (!target) throw notFound();
    return { c, target };
}

export function moderationRoutes(app: App): Route[] {
    const store = app.store;
    return [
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
                const { c, target } = moderationTarget(app, ctx);
                // Owners and managers appoint; nobody appoints or dismisses an owner or a manager.
                if (level(store, c, me(ctx).id) < 2 || level(store, c, target.id) >= 2) throw cannotModerate();
                const m = moderationOf(store, c.id);
                m.moderators = m.moderators.filter((id) => id !== target.id);
                if (method === "PUT") m.moderators.push(target.id);
                return ok(announceModeration(app, c));
            },
        })),
    ];
}
