// A channel's incoming webhooks: list, create (the answer alone carries the posting address),
// delete by the webhook's own id.
import { randomBytes } from "node:crypto";
import { noContent, notFound, objectBody, ok } from "../http.js";
import type { Route } from "../http.js";
import { uuidv7 } from "../ids.js";
import { webhookRecord } from "../records.js";
import { me, optionalString, requiredString, requirePermission, uuidParam, visibleChannel } from "./common.js";
import type { App } from "./common.js";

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
                    created_by: me(ctx).id, created_at: Date.now(),
                };
                store.webhooks.set(w.id, w);
                const host = ctx.req.headers.host ?? "localhost";
                return ok(webhookRecord(w, `https://${host}/api/v1/webhooks/${w.id}/${randomBytes(24).toString("base64url")}`));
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
