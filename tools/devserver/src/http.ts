// The REST front: routing under "/api/v1", bearer sign-in, and the sealed exchange (every call
// after sign-in travels sealed both ways; sign-in and file bodies travel in the clear).
import type { IncomingMessage, ServerResponse } from "node:http";
import type { DownloadShaper, Shape } from "./shaping.js";
import { answerContext, httpContext, kSealedContentType, open, seal } from "./seal.js";
import { errorBody } from "./records.js";
import type { Json } from "./json.js";
import type { Account, Store } from "./model.js";
import { Text } from "./texts.js";

export const kApiPrefix = "/api/v1";
/** Largest body held in memory for one sealed or JSON request. */
const kMaxBufferedBody = 16 * 1024 * 1024;

export class ApiError extends Error {
    constructor(readonly status: number, readonly code: string, message: string) {
        super(message);
    }
}

export const notFound = (): ApiError => new ApiError(404, "not_found", Text.notFound);
export const badRequest = (message: string = Text.badRequest): ApiError => new ApiError(400, "bad_request", message);

export interface Reply {
    status: number;
    json?: Json;
    /** Bytes sent as they are, never sealed. */
    bytes?: Buffer;
    /** A plaintext sealed (when the request was) in place of written JSON. */
    plain?: Buffer;
    contentType?: string;
    headers?: Record<string, string>;
    /** A shaped download (tests): written by its shaper instead. */
    shaped?: { shaper: DownloadShaper; shape: Shape };
}

export const ok = (json: Json): Reply => ({ status: 200, json });
export const noContent = (): Reply => ({ status: 204 });

/**
 * How a route travels: "sealed" bodies both ways, "open" plain JSON or bytes, "stream" a plain
 * request body that the handler reads itself (uploads).
 */
export type Mode = "sealed" | "open" | "stream";

export interface Ctx {
    req: IncomingMessage;
    method: string;
    /** The request target as sent: path and query. */
    target: string;
    path: string;
    query: URLSearchParams;
    params: Record<string, string>;
    account: Account | null;
    token: string | null;
    /** The opened (or plain) request body; empty for stream routes. */
    body: Buffer;
}

export type Handler = (ctx: Ctx) => Reply | Promise<Reply>;

export interface Route {
    method: string;
    pattern: string;
    mode: Mode;
    auth: boolean;
    handler: Handler;
}

interface CompiledRoute extends Route {
    regex: RegExp;
    keys: string[];
}

/** What the control API sees of each request and may do to it. */
export interface Observer {
    /** Keeps one request; the observer numbers and timestamps it. */
    record(entry: Omit<RecordedRequest, "seq" | "at">): void;
    /** A forced answer for this request, if one is queued for it. */
    takeFailure(method: string, path: string): Forced | null;
}

export interface Forced {
    status: number;
    body: Json;
    /** Raw text sent unsealed in place of the body (a proxy's error page, say). */
    raw: string | null;
    /** Plaintext sealed as it is (no JSON written), for answers that are not the record asked for. */
    sealedRaw: Buffer | null;
    contentType: string | null;
}

export interface RecordedRequest {
    seq: number;
    at: string;
    method: string;
    target: string;
    mode: Mode | "unknown" | "gateway";
    sealed: boolean;
    headers: Record<string, string>;
    body: Json;
    /** The opened body exactly as sent (u64 sets beyond 2^53 included), secrets masked. */
    body_text: string | null;
    body_size: number;
    status: number;
}

export function jsonBody(ctx: Ctx): unknown {
    if (ctx.body.length === 0) return null;
    try {
        return JSON.parse(ctx.body.toString("utf8"));
    } catch {
        throw badRequest();
    }
}

/** The JSON body as an object, or a 400 answer. */
export function objectBody(ctx: Ctx): Record<string, unknown> {
    const v = jsonBody(ctx);
    if (v === null || typeof v !== "object" || Array.isArray(v)) throw badRequest();
    return v as Record<string, unknown>;
}

function compile(route: Route): CompiledRoute {
    const keys: string[] = [];
    const source = route.pattern.replace(/[.*+?^${}()|[\]\\]/g, (c) => (c === "{" || c === "}" ? c : `\\${c}`))
        .replace(/\{(\w+)\}/g, (_m, key: string) => {
            keys.push(key);
            return "([^/]+)";
        });
    return { ...route, regex: new RegExp(`^${source}$`), keys };
}

export function bearer(req: IncomingMessage): string | null {
    const value = req.headers.authorization;
    if (typeof value !== "string") return null;
    const m = /^Bearer (.+)$/.exec(value);
    return m ? m[1]! : null;
}

/** Reads a whole request body; past `limit` bytes it stops reading and fails with 413. */
export function readBody(req: IncomingMessage, limit: number): Promise<Buffer> {
    return new Promise((resolve, reject) => {
        const chunks: Buffer[] = [];
        let size = 0;
        req.on("data", (chunk: Buffer) => {
            size += chunk.length;
            if (size > limit) {
                req.pause();
                reject(new ApiError(413, "too_large", Text.tooLarge));
                return;
            }
            chunks.push(chunk);
        });
        req.on("end", () => resolve(Buffer.concat(chunks)));
        req.on("error", reject);
    });
}

// Secrets never reach the record: passwords and codes are masked, the token is reduced to its scheme.
const kSecretKeys = new Set(["password", "new_password", "otp", "email_code", "token"]);

function redact(value: unknown): Json {
    if (Array.isArray(value)) return value.map(redact);
    if (value !== null && typeof value === "object") {
        const out: { [key: string]: Json } = {};
        for (const [k, v] of Object.entries(value as Record<string, unknown>)) {
            out[k] = kSecretKeys.has(k) && v !== null ? "<redacted>" : redact(v);
        }
        return out;
    }
    return value as Json;
}

// The same masking on the text itself, so the rest of it stays byte for byte as sent.
const kSecretMember = /"(password|new_password|otp|email_code|token)"(\s*:\s*)"(?:[^"\\]|\\.)*"/g;

function recordedText(body: Buffer, mode: Mode | "unknown"): string | null {
    if (mode === "stream" || body.length === 0) return null;
    return body.toString("utf8").replace(kSecretMember, (_m, key: string, colon: string) => `"${key}"${colon}"<redacted>"`);
}

function recordedBody(body: Buffer, mode: Mode | "unknown"): Json {
    if (mode === "stream" || body.length === 0) return null;
    try {
        return redact(JSON.parse(body.toString("utf8")));
    } catch {
        return body.toString("utf8");
    }
}

const kRecordedHeaders = ["content-type", "content-length", "x-norvale-seal", "x-norvale-empty", "sec-websocket-key", "user-agent"];

/** The request headers worth showing in the record, the authorization value reduced to its scheme. */
export function recordedHeaders(req: IncomingMessage): Record<string, string> {
    const out: Record<string, string> = {};
    for (const name of kRecordedHeaders) {
        const v = req.headers[name];
        if (typeof v === "string") out[name] = v;
    }
    if (typeof req.headers.authorization === "string") out["authorization"] = req.headers.authorization.split(" ")[0] + " <redacted>";
    return out;
}

export interface Target {
    pathname: string;
    searchParams: URLSearchParams;
}

/** Path and query of a request target, taken apart by hand: URL parsing would read "//x/..." as a host. */
export function splitTarget(target: string): Target {
    const split = target.indexOf("?");
    return {
        pathname: split < 0 ? target : target.slice(0, split),
        searchParams: new URLSearchParams(split < 0 ? "" : target.slice(split + 1)),
    };
}

export class Api {
    private readonly routes: CompiledRoute[] = [];

    constructor(private readonly store: Store, private readonly observer: Observer) {}

    add(routes: Route[]): void {
        for (const r of routes) this.routes.push(compile(r));
    }

    private match(method: string, path: string): { route: CompiledRoute; params: Record<string, string> } | null {
        for (const route of this.routes) {
            if (route.method !== method) continue;
            const m = route.regex.exec(path);
            if (!m) continue;
            const params: Record<string, string> = {};
            try {
                route.keys.forEach((k, i) => (params[k] = decodeURIComponent(m[i + 1]!)));
            } catch {
                return null;
            }
            return { route, params };
        }
        return null;
    }

    async handle(req: IncomingMessage, res: ServerResponse): Promise<void> {
        const method = req.method ?? "GET";
        const target = req.url ?? "/";
        const url = splitTarget(target);
        const token = bearer(req);
        const nonce = typeof req.headers["x-norvale-seal"] === "string" ? req.headers["x-norvale-seal"] : null;
        const requestContext = nonce !== null ? httpContext(method, target, nonce) : null;
        const found = url.pathname.startsWith(kApiPrefix + "/") ? this.match(method, url.pathname.slice(kApiPrefix.length)) : null;
        const mode: Mode | "unknown" = found ? found.route.mode : "unknown";
        // Answers are sealed whenever the request could be: a nonce and a token, on a sealed route or none.
        const sealAnswer = requestContext !== null && token !== null && mode !== "open" && mode !== "stream";
        let body: Buffer = Buffer.alloc(0);
        let reply: Reply;
        try {
            if (mode !== "stream") body = await readBody(req, kMaxBufferedBody);
            if (sealAnswer) body = this.openRequest(req, token!, requestContext!, body);
            reply = await this.dispatch(req, found, { method, target, url, token, body, sealAnswer });
        } catch (e) {
            reply = toReply(e);
        }
        this.observer.record({
            method, target, mode, sealed: sealAnswer,
            headers: recordedHeaders(req), body: recordedBody(body, mode), body_text: recordedText(body, mode), body_size: body.length,
            status: reply.status,
        });
        write(res, reply, sealAnswer ? { token: token!, context: requestContext! } : null);
    }

    private openRequest(req: IncomingMessage, token: string, context: string, body: Buffer): Buffer {
        const secret = Buffer.from(token, "utf8");
        const type = req.headers["content-type"];
        const empty = req.headers["x-norvale-empty"];
        let sealed: Buffer;
        if (body.length > 0) {
            if (type !== kSealedContentType) throw new ApiError(400, "seal_required", Text.sealRequired);
            sealed = body;
        } else if (typeof empty === "string" && /^[0-9a-f]*$/.test(empty) && empty.length % 2 === 0) {
            sealed = Buffer.from(empty, "hex");
        } else {
            throw new ApiError(400, "seal_required", Text.sealRequired);
        }
        const plain = open(secret, context, sealed);
        if (plain === null || (body.length === 0 && plain.length > 0)) throw new ApiError(400, "bad_seal", Text.sealBroken);
        return plain;
    }

    private async dispatch(
        req: IncomingMessage,
        found: { route: CompiledRoute; params: Record<string, string> } | null,
        r: { method: string; target: string; url: Target; token: string | null; body: Buffer; sealAnswer: boolean },
    ): Promise<Reply> {
        const forced = this.observer.takeFailure(r.method, r.url.pathname);
        if (forced) {
            if (forced.raw !== null) {
                return { status: forced.status, bytes: Buffer.from(forced.raw, "utf8"), contentType: forced.contentType ?? "text/html; charset=utf-8" };
            }
            if (forced.sealedRaw !== null) return { status: forced.status, plain: forced.sealedRaw };
            return { status: forced.status, json: forced.body };
        }
        if (!found) throw notFound();
        const { route, params } = found;
        const account = r.token !== null ? this.store.accountByToken(r.token) ?? null : null;
        if (route.auth && !account) throw new ApiError(401, "unauthorized", Text.unauthorized);
        if (route.mode === "sealed" && !r.sealAnswer) throw new ApiError(400, "seal_required", Text.sealRequired);
        return route.handler({
            req, method: r.method, target: r.target, path: r.url.pathname, query: r.url.searchParams,
            params, account, token: r.token, body: r.body,
        });
    }
}

function toReply(e: unknown): Reply {
    if (e instanceof ApiError) return { status: e.status, json: errorBody(e.code, e.message) };
    console.error("devserver: request failed:", e);
    return { status: 500, json: errorBody("internal", Text.internal) };
}

function write(res: ServerResponse, reply: Reply, sealing: { token: string; context: string } | null): void {
    for (const [k, v] of Object.entries(reply.headers ?? {})) res.setHeader(k, v);
    if (reply.status === 204) {
        res.writeHead(204).end();
        return;
    }
    let payload: Buffer;
    let type: string;
    if (reply.bytes !== undefined) {
        payload = reply.bytes;
        type = reply.contentType ?? "application/octet-stream";
    } else if (reply.plain !== undefined) {
        payload = reply.plain;
        type = "application/json";
    } else {
        payload = Buffer.from(JSON.stringify(reply.json ?? null), "utf8");
        type = "application/json";
    }
    if (reply.shaped && reply.bytes !== undefined) {
        reply.shaped.shaper.write(res, reply.status, { "content-type": type }, payload, reply.shaped.shape);
        return;
    }
    if (sealing && reply.bytes === undefined) {
        const sealed = seal(Buffer.from(sealing.token, "utf8"), answerContext(reply.status, sealing.context), payload);
        if (sealed) {
            payload = sealed;
            type = kSealedContentType;
        }
    }
    res.writeHead(reply.status, { "content-type": type, "content-length": String(payload.length) }).end(payload);
}
