// A channel's incoming webhooks: list, create (the answer alone carries the posting address),
// delete by the webhook's own id.
import { randomBytes } from "node:crypto";
import { noContent, notFound, objectBody, ok } from "../http.js";
import type { Ctx, Route } from "../http.js";
import { uuidv7 } from "../ids.js";
import { webhookRecord } from "../records.js";
import { me, optionalString, requiredString, requirePermission, uuidParam, visibleChannel } from "./common.js";
import type { App } from "./common.js";

/** The secret posting address of a webhook, shown once. */
export function postingUrl(ctx: Ctx, id: string): string {
    const host = ctx.req.headers.host ?? "localhost";
    return `https://${host}/api/v1/webhooks/${id}/${randomBytes(24).toString("base64url")}`;
}

export function webhookRoutes(app: App): Route[] {
    const { store } = app;
    return [
        {
            method: "GET", pattern: "/channels/{channel}/webhooks", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = visibleChannel(app, me(ctx), uuidParam(ctx, "channel"));
                requirePermission(app, me(ctx), c, "MANAGE_WEBHOOKS");
                return ok([...store.webhooks.values()].filter((w) => w.channel_id === c.id).map((w) => webhookRecord(w)));
            },
        },
        {
            method: "POST", pattern: "/channels/{channel}/webhooks", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = visibleChannel(app, me(ctx), uuidParam(ctx, "channel"));
                requirePermission(app, me(ctx), c, "MANAGE_WEBHOOKS");
                const body = objectBody(ctx);
                const w = {
                    id: uuidv7(), channel_id: c.id, name: requiredString(body, "name"), avatar_url: optionalString(body, "avatar_url"),
                    created_by: me(ctx).id, created_at: Date.now(), pending_url: store.pendingWebhookUrls,
                };
                store.webhooks.set(w.id, w);
                return ok(webhookRecord(w, w.pending_url ? null : postingUrl(ctx, w.id)));
            },
        },
        {
            method: "DELETE", pattern: "/webhooks/{webhook}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const w = store.webhooks.get(uuidParam(ctx, "webhook"));
                if (!w) throw notFound();
                requirePermission(app, me(ctx), visibleChannel(app, me(ctx), w.channel_id), "MANAGE_WEBHOOKS");
                store.webhooks.delete(w.id);
                return noContent();
            },
        },
    ];
}
