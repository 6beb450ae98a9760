// The signed-in user's own lists: hidden direct conversations, blocked users, thread reads and
// profile pictures. Each change is announced to that user's gateway connections.
import { noContent, notFound, objectBody, ok } from "../http.js";
import type { Ctx, Route } from "../http.js";
import type { Account } from "../model.js";
import type { Json } from "../json.js";
import { channelMessage, me, optionalUuid, uuidParam, visibleChannel } from "./common.js";
import type { App } from "./common.js";

interface Personal {
    hidden: Map<string, string>;
    blocked: Set<string>;
}

function toUser(app: App, who: Account, t: string, d: Json): void {
    app.gateway.publish((viewer) => (viewer.id === who.id ? { t, d } : null));
}

// A plain picture per user, so the client's picture cache has a text to show.
function pictureOf(who: Account): string {
    const initial = [...who.display_name.trim()][0] ?? "?";
    const svg = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64"><rect width="64" height="64" fill="#3b82f6"/>`
        + `<text x="32" y="42" font-size="30" text-anchor="middle" fill="#fff">${initial.replace(/[<>&]/g, "")}</text></svg>`;
    return `data:image/svg+xml;base64,${Buffer.from(svg, "utf8").toString("base64")}`;
}

export function personalRoutes(app: App): Route[] {
    const byUser = new Map<string, Personal>();
    const personal = (ctx: Ctx): Personal => {
        const id = me(ctx).id;
        let p = byUser.get(id);
        if (!p) byUser.set(id, (p = { hidden: new Map(), blocked: new Set() }));
        return p;
    };
    const userParam = (ctx: Ctx): Account => {
        const u = app.store.accounts.get(uuidParam(ctx, "user"));
        if (!u) throw notFound();
        return u;
    };
    return [
        { method: "GET", pattern: "/dms/hidden", mode: "sealed", auth: true, handler: (ctx) => ok(Object.fromEntries(personal(ctx).hidden)) },
        {
            method: "PUT", pattern: "/dms/{channel}/hide", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = visibleChannel(app, me(ctx), uuidParam(ctx, "channel"));
                if (c.kind !== "dm") throw notFound();
                const messageId = optionalUuid(objectBody(ctx)["message_id"]);
                if (messageId === null) throw notFound();
                const hidden = personal(ctx).hidden;
                const kept = hidden.get(c.id);
                if (kept === undefined || kept < messageId) hidden.set(c.id, messageId);
                toUser(app, me(ctx), "dm_hidden", { channel_id: c.id, message_id: hidden.get(c.id) ?? messageId });
                return noContent();
            },
        },
        {
            method: "POST", pattern: "/channels/{channel}/messages/{message}/read", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = visibleChannel(app, me(ctx), uuidParam(ctx, "channel"));
                const root = channelMessage(app, c, uuidParam(ctx, "message"));
                const through = ctx.query.get("through");
                if (through !== null && optionalUuid(through) === null) throw notFound();
                toUser(app, me(ctx), "thread_update", {
                    thread_id: root.id, channel_id: c.id, following: true, unread: false, unread_count: 0,
                });
                return noContent();
            },
        },
        { method: "GET", pattern: "/users/@me/blocks", mode: "sealed", auth: true, handler: (ctx) => ok([...personal(ctx).blocked]) },
        {
            method: "PUT", pattern: "/users/@me/blocks/{user}", mode: "sealed", auth: true,
            handler: (ctx) => {
                personal(ctx).blocked.add(userParam(ctx).id);
                return noContent();
            },
        },
        {
            method: "DELETE", pattern: "/users/@me/blocks/{user}", mode: "sealed", auth: true,
            handler: (ctx) => {
                personal(ctx).blocked.delete(userParam(ctx).id);
                return noContent();
            },
        },
        {
            method: "GET", pattern: "/users/{user}/avatar/{image}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const u = userParam(ctx);
                uuidParam(ctx, "image");
                return ok(pictureOf(u));
            },
        },
    ];
}
