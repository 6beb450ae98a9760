// Desktop updates: the release check and the package download the updater makes, at the server's
// root (not under "/api/v1"), unsealed and without a token. Tests publish releases through the
// control API; the check answers the latest publication for the target and architecture whatever
// version the caller runs, so the client's own version rule is what decides.
import type { IncomingMessage, ServerResponse } from "node:http";
import { randomUUID } from "node:crypto";
import type { Observer } from "./http.js";
import { recordedHeaders, splitTarget } from "./http.js";
import type { Json } from "./json.js";

export const kUpdatesPrefix = "/updates/";
/** Piece size of a package sent without a length. */
const kChunk = 64 * 1024;

export interface Publication {
    id: string;
    target: string;
    arch: string;
    version: string;
    notes: string | null;
    pubDate: string | null;
    signature: string;
    data: Buffer;
    /** Sent with Transfer-Encoding: chunked instead of a Content-Length. */
    chunked: boolean;
    /** Send this many bytes of the announced length, then drop the connection. */
    cutAt: number | null;
}

export class PublishError extends Error {}

function text(body: Record<string, unknown>, key: string, optional = false): string | null {
    const v = body[key];
    if ((v === undefined || v === null) && optional) return null;
    if (typeof v !== "string") throw new PublishError(`${key} must be text`);
    return v;
}

export class Updates {
    private readonly releases = new Map<string, Publication>();
    private readonly packages = new Map<string, Publication>();

    constructor(private readonly observer: Observer) {}

    handles(req: IncomingMessage): boolean {
        return (req.url ?? "").startsWith(kUpdatesPrefix);
    }

    publish(body: Record<string, unknown>): { id: string; path: string } {
        const target = text(body, "target")!, arch = text(body, "arch")!;
        const data = Buffer.from(text(body, "package_b64")!, "base64");
        const cut = body["cut_at"];
        if (cut !== undefined && cut !== null && (typeof cut !== "number" || !Number.isInteger(cut) || cut < 0)) throw new PublishError("cut_at must be a byte count");
        const p: Publication = {
            id: randomUUID(), target, arch, version: text(body, "version")!,
            notes: text(body, "notes", true), pubDate: text(body, "pub_date", true), signature: text(body, "signature")!,
            data, chunked: body["chunked"] === true, cutAt: typeof cut === "number" ? cut : null,
        };
        this.releases.set(`${target}/${arch}`, p);
        this.packages.set(p.id, p);
        return { id: p.id, path: `/updates/packages/${p.id}` };
    }

    clear(): void {
        this.releases.clear();
        this.packages.clear();
    }

    handle(req: IncomingMessage, res: ServerResponse): void {
        const method = req.method ?? "GET";
        const target = req.url ?? "/";
        const path = splitTarget(target).pathname;
        // A failure queued through the control API wins, as on the REST routes.
        const forced = this.observer.takeFailure(method, path);
        const status = forced ? json(res, forced.status, forced.body) : this.answer(method, path, req, res);
        this.observer.record({ method, target, mode: "open", sealed: false, headers: recordedHeaders(req), body: null, body_text: null, body_size: 0, status });
    }

    private answer(method: string, path: string, req: IncomingMessage, res: ServerResponse): number {
        const check = /^\/updates\/check\/([^/]+)\/([^/]+)\/([^/]+)$/.exec(path);
        const pkg = /^\/updates\/packages\/([^/]+)$/.exec(path);
        if (method !== "GET" || (!check && !pkg)) return json(res, 404, { code: "not_found", message: "no such update route" });
        if (check) {
            const p = this.releases.get(`${decodeURIComponent(check[1]!)}/${decodeURIComponent(check[2]!)}`);
            if (!p) {
                res.writeHead(204).end();
                return 204;
            }
            return json(res, 200, {
                version: p.version, notes: p.notes, pub_date: p.pubDate,
                url: `https://${req.headers.host ?? "localhost"}/updates/packages/${p.id}`, signature: p.signature,
            });
        }
        const p = this.packages.get(pkg![1]!);
        if (!p) return json(res, 404, { code: "not_found", message: "no such package" });
        if (p.chunked) {
            res.writeHead(200, { "content-type": "application/octet-stream" });
            for (let at = 0; at < p.data.length; at += kChunk) res.write(p.data.subarray(at, at + kChunk));
            res.end();
        } else if (p.cutAt !== null) {
            res.writeHead(200, { "content-type": "application/octet-stream", "content-length": String(p.data.length) });
            res.write(p.data.subarray(0, p.cutAt), () => res.destroy());
        } else {
            res.writeHead(200, { "content-type": "application/octet-stream", "content-length": String(p.data.length) }).end(p.data);
        }
        return 200;
    }
}

function json(res: ServerResponse, status: number, value: Json): number {
    const body = JSON.stringify(value);
    res.writeHead(status, { "content-type": "application/json", "content-length": String(Buffer.byteLength(body)) }).end(body);
    return status;
}
