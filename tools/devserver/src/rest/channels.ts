// Channels and direct conversations: list, create, change, delete, open a DM, mark read.
import { ApiError, badRequest, noContent, objectBody, ok } from "../http.js";
import type { Ctx, Route } from "../http.js";
import { uuidv7 } from "../ids.js";
import { defaultMembership } from "../model.js";
import type { Account, Channel, ChannelKind, Store } from "../model.js";
import { channelRecord, readStateRecord } from "../records.js";
import { Text } from "../texts.js";
import { me, optionalBool, optionalString, optionalUuid, requiredString, requirePermission, uuidList, uuidParam, visibleChannel } from "./common.js";
import type { App } from "./common.js";

const kKinds: ChannelKind[] = ["text", "voice", "dm"];

/** Tells every client about a channel: upsert where it is visible, removal where it was and no longer is. */
export function announceChannel(app: App, c: Channel, sawBefore: Set<string>): void {
    app.gateway.publish((viewer) => {
        if (app.store.channels.has(c.id) && app.store.canSee(viewer, c)) return { t: "channel_upsert", d: channelRecord(app.store, c, viewer) };
        return sawBefore.has(viewer.id) ? { t: "channel_remove", d: { channel_id: c.id } } : null;
    });
}

export function viewers(app: App, c: Channel): Set<string> {
    return new Set([...app.store.accounts.values()].filter((a) => app.store.canSee(a, c)).map((a) => a.id));
}

function createChannel(app: App, who: Account, body: Record<string, unknown>): Channel {
    const name = requiredString(body, "name").trim();
    const kind = body["kind"];
    if (typeof kind !== "string" || !kKinds.includes(kind as ChannelKind) || kind === "dm" || name === "") throw badRequest();
    const isPrivate = optionalBool(body, "is_private", false);
    requirePermission(app, who, null, isPrivate ? "CREATE_PRIVATE_CHANNELS" : "CREATE_CHANNELS");
    const members = new Set([who.id, ...uuidList(body["member_ids"]).filter((id) => app.store.accounts.has(id))]);
    const position = Math.max(-1, ...[...app.store.channels.values()].filter((c) => c.kind !== "dm").map((c) => c.position)) + 1;
    const c: Channel = {
        id: uuidv7(), kind: kind as ChannelKind, name, topic: optionalString(body, "topic"), position, is_private: isPrivate,
        org_unit_id: optionalUuid(body["org_unit_id"]), category_id: optionalUuid(body["category_id"]),
        members: new Map([...members].map((id) => [id, defaultMembership()])), deny_everyone: 0, overwrites: [],
        voice_mute_on_join: optionalBool(body, "voice_mute_on_join", false),
    };
    app.store.channels.set(c.id, c);
    return c;
}

function updateChannel(c: Channel, body: Record<string, unknown>, store: Store): void {
    const name = optionalString(body, "name");
    if (name !== null) {
        if (name.trim() === "") throw badRequest();
        c.name = name.trim();
    }
    const topic = optionalString(body, "topic");
    if (topic !== null) c.topic = topic === "" ? null : topic;
    const position = body["position"];
    if (position !== undefined && position !== null) {
        if (!Number.isInteger(position)) throw badRequest();
        c.position = position as number;
    }
    if ("category_id" in body) c.category_id = optionalUuid(body["category_id"]);
    const isPrivate = body["is_private"];
    if (isPrivate !== undefined && isPrivate !== null) {
        if (typeof isPrivate !== "boolean") throw badRequest();
        c.is_private = isPrivate;
    }
    // Synchronising copies the category's overwrites; private channels keep their own.
    const sync = body["sync_permissions"];
    if (sync !== undefined && sync !== null && typeof sync !== "boolean") throw badRequest();
    const category = c.category_id ? store.categories.get(c.category_id) : undefined;
    if (sync === true && category && !c.is_private) c.overwrites = category.overwrites.map((o) => ({ ...o }));
}

/** A channel the user may change, with who sees it now (to tell those who lose it). */
export function manageable(app: App, ctx: Ctx): { c: Channel; before: Set<string> } {
    const c = visibleChannel(app, me(ctx), uuidParam(ctx, "channel"));
    if (c.kind === "dm") throw badRequest();
    requirePermission(app, me(ctx), c, "MANAGE_CHANNELS");
    return { c, before: viewers(app, c) };
}

export function channelRoutes(app: App): Route[] {
    return [
        {
            method: "GET", pattern: "/channels", mode: "sealed", auth: true,
            handler: (ctx) => ok(app.store.visibleChannels(me(ctx)).map((c) => channelRecord(app.store, c, me(ctx)))),
        },
        {
            method: "POST", pattern: "/channels", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = createChannel(app, me(ctx), objectBody(ctx));
                announceChannel(app, c, new Set());
                return ok(channelRecord(app.store, c, me(ctx)));
            },
        },
        {
            method: "PATCH", pattern: "/channels/{channel}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const { c, before } = manageable(app, ctx);
                updateChannel(c, objectBody(ctx), app.store);
                announceChannel(app, c, before);
                return ok(channelRecord(app.store, c, me(ctx)));
            },
        },
        {
            method: "DELETE", pattern: "/channels/{channel}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const { c, before } = manageable(app, ctx);
                app.store.channels.delete(c.id);
                for (const m of [...app.store.messages.values()]) if (m.channel_id === c.id) app.store.messages.delete(m.id);
                for (const a of [...app.store.attachments.values()]) if (a.channel_id === c.id) app.store.attachments.delete(a.id);
                for (const w of [...app.store.webhooks.values()]) if (w.channel_id === c.id) app.store.webhooks.delete(w.id);
                announceChannel(app, c, before);
                return noContent();
            },
        },
        {
            method: "POST", pattern: "/dms", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const otherId = optionalUuid(objectBody(ctx)["user_id"]);
                const other = otherId ? app.store.accounts.get(otherId) : undefined;
                if (!other) throw new ApiError(404, "not_found", Text.noSuchUser);
                requirePermission(app, who, null, "START_DMS");
                let c = app.store.findDm(who.id, other.id);
                if (!c) {
                    c = {
                        id: uuidv7(), kind: "dm", name: "", topic: null, position: 0, is_private: true, org_unit_id: null,
                        category_id: null, members: new Map([[who.id, defaultMembership()], [other.id, defaultMembership()]]), deny_everyone: 0,
                        overwrites: [], voice_mute_on_join: false,
                    };
                    app.store.channels.set(c.id, c);
                    announceChannel(app, c, new Set());
                }
                return ok(channelRecord(app.store, c, who));
            },
        },
        {
            method: "GET", pattern: "/channels/{channel}/members", mode: "sealed", auth: true,
            handler: (ctx) => ok([...visibleChannel(app, me(ctx), uuidParam(ctx, "channel")).members.keys()]),
        },
        {
            method: "POST", pattern: "/channels/{channel}/read", mode: "sealed", auth: true,
            handler: (ctx) => {
                const read = readStateRecord(app.store, visibleChannel(app, me(ctx), uuidParam(ctx, "channel")));
                const who = me(ctx);
                app.gateway.publish((viewer) => (viewer.id === who.id ? { t: "read_update", d: read } : null));
                return ok(read);
            },
        },
    ];
}
