// A channel's permission overwrites and admission to its voice room.
import { badRequest, noContent, ok } from "../http.js";
import type { Ctx, Route } from "../http.js";
import { parseUuid } from "../ids.js";
import type { Overwrite } from "../model.js";
import { assigned } from "../perms.js";
import { overwriteRecord } from "../records.js";
import { Text } from "../texts.js";
import { announceChannel, manageable } from "./channels.js";
import { exactObjectBody, u64 } from "./common.js";
import type { App } from "./common.js";
import { joinRoom } from "./voice.js";

/** The overwrite's kind and target from the path; any kind but "role" or "user" is refused. */
function target(ctx: Ctx): { kind: Overwrite["kind"]; target_id: string } {
    const kind = ctx.params["kind"];
    if (kind !== "role" && kind !== "user") throw badRequest();
    const id = parseUuid(ctx.params["target"]);
    if (id === null) throw badRequest();
    return { kind, target_id: id };
}

export function overwriteRoutes(app: App): Route[] {
    return [
        {
            method: "GET", pattern: "/channels/{channel}/overwrites", mode: "sealed", auth: true,
            handler: (ctx) => {
                const { c } = manageable(app, ctx);
                return ok(c.overwrites.map(overwriteRecord));
            },
        },
        {
            method: "PUT", pattern: "/channels/{channel}/overwrites/{kind}/{target}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const { c, before } = manageable(app, ctx);
                const t = target(ctx);
                const body = exactObjectBody(ctx);
                const next: Overwrite = { ...t, allow: assigned(u64(body["allow"])), deny: assigned(u64(body["deny"])) };
                const i = c.overwrites.findIndex((o) => o.kind === t.kind && o.target_id === t.target_id);
                if (i >= 0) c.overwrites[i] = next;
                else c.overwrites.push(next);
                announceChannel(app, c, before);
                return noContent();
            },
        },
        {
            method: "DELETE", pattern: "/channels/{channel}/overwrites/{kind}/{target}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const { c, before } = manageable(app, ctx);
                const t = target(ctx);
                c.overwrites = c.overwrites.filter((o) => !(o.kind === t.kind && o.target_id === t.target_id));
                announceChannel(app, c, before);
                return noContent();
            },
        },
        {
            method: "POST", pattern: "/channels/{channel}/voice/join", mode: "sealed", auth: true,
            handler: async (ctx) => ok(await joinRoom(app, ctx, Text.notVoiceChannel)),
        },
    ];
}
