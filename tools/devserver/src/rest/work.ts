// The work screens' routes (calendar, tasks, approvals, AI, notices, library) over the shared
// work server; its changes go to every connection as gateway events. "POST /fail" of the
// control API fails the next AI job like any other request.
import { ApiError, jsonBody, kApiPrefix, notFound, ok } from "../http.js";
import type { Ctx, Reply, Route } from "../http.js";
import type { Json } from "../json.js";
import { kWorkRoutes, WorkServer } from "../work/work_server.js";
import { me } from "./common.js";
import type { App } from "./common.js";

export function workRoutes(app: App): Route[] {
    const work = new WorkServer(undefined, (t, d) => app.gateway.publish(() => ({ t, d: d as Json })));
    const handler = (ctx: Ctx) => {
        const body = jsonBody(ctx);
        const query = Object.fromEntries(ctx.query.entries());
        const answer = work.handle(ctx.method, ctx.path.startsWith(kApiPrefix) ? ctx.path.slice(kApiPrefix.length) : ctx.path, query, typeof body === "object" && body !== null && !Array.isArray(body) ? body as Record<string, unknown> : null, me(ctx).id);
        if (answer.err) throw new ApiError(answer.err.status, answer.err.code, answer.err.message);
        return ok((answer.ok ?? null) as Json);
    };
    // Notice files and library originals are downloaded unsealed, as attachments are.
    const download = (key: string): Reply => {
        const f = work.file(key);
        if (!f) throw notFound();
        return {
            status: 200, bytes: Buffer.from(f.base64, "base64"), contentType: "application/octet-stream",
            headers: { "content-disposition": `attachment; filename*=UTF-8''${encodeURIComponent(f.filename)}` },
        };
    };
    return [
        ...kWorkRoutes.map(([method, pattern]): Route => ({ method, pattern, mode: "sealed", auth: true, handler })),
        { method: "GET", pattern: "/notices/{notice}/files/{file}", mode: "open", auth: true, handler: (ctx) => download(`notice:${ctx.params["notice"]}:${ctx.params["file"]}`) },
        { method: "GET", pattern: "/ai/knowledge/{document}/original", mode: "open", auth: true, handler: (ctx) => download(`knowledge:${ctx.params["document"]}`) },
    ];
}
