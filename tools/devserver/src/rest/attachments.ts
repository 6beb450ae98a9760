// Stored files: streamed uploads into a channel and downloads, both outside the sealed exchange.
import { ApiError, badRequest, notFound, ok, readBody } from "../http.js";
import type { Route } from "../http.js";
import { uuidv7 } from "../ids.js";
import { attachmentRecord } from "../records.js";
import { Text } from "../texts.js";
import { me, requirePermission, uuidParam, visibleChannel } from "./common.js";
import type { App } from "./common.js";

export function attachmentRoutes(app: App): Route[] {
    return [
        {
            method: "POST", pattern: "/channels/{channel}/attachments", mode: "stream", auth: true,
            handler: async (ctx) => {
                const who = me(ctx);
                const c = visibleChannel(app, who, uuidParam(ctx, "channel"));
                requirePermission(app, who, c, "ATTACH_FILES");
                const filename = ctx.query.get("filename");
                if (filename === null || filename.trim() === "") throw badRequest();
                const declared = Number(ctx.req.headers["content-length"] ?? "0");
                if (declared > app.store.maxUploadBytes) throw new ApiError(413, "too_large", Text.tooLarge);
                const data = await readBody(ctx.req, app.store.maxUploadBytes);
                const att = {
                    id: uuidv7(), channel_id: c.id, uploader_id: who.id, filename,
                    content_type: ctx.req.headers["content-type"] ?? "application/octet-stream", data, message_id: null,
                };
                app.store.attachments.set(att.id, att);
                return ok(attachmentRecord(att));
            },
        },
        {
            method: "GET", pattern: "/attachments/{attachment}", mode: "open", auth: true,
            handler: (ctx) => {
                const att = app.store.attachments.get(uuidParam(ctx, "attachment"));
                if (!att) throw notFound();
                visibleChannel(app, me(ctx), att.channel_id);
                const shape = app.shaper.take();
                return {
                    status: 200, bytes: att.data, contentType: att.content_type,
                    headers: { "content-disposition": `attachment; filename*=UTF-8''${encodeURIComponent(att.filename)}` },
                    ...(shape ? { shaped: { shaper: app.shaper, shape } } : {}),
                };
            },
        },
    ];
}
