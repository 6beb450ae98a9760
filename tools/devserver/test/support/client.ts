// A small client for the tests: plain and sealed REST calls and a gateway connection, trusting
// the server's loopback certificate the way the desktop client does.
import { request } from "node:https";
import type { IncomingHttpHeaders } from "node:http";
import { X509Certificate } from "node:crypto";
import { gunzipSync } from "node:zlib";
import { readFileSync } from "node:fs";
import { WebSocket } from "ws";
import { answerContext, Frames, httpContext, kSealedContentType, open, seal } from "../../src/seal.js";
import { uuidv7 } from "../../src/ids.js";

export interface Answer {
    status: number;
    headers: IncomingHttpHeaders;
    body: Buffer;
    /** The opened plaintext of a sealed answer (or the plain body). */
    plain: Buffer;
    json: unknown;
}

export class Client {
    readonly ca: string;

    constructor(readonly port: number, certificatePath: string, readonly token: string | null = null) {
        this.ca = new X509Certificate(readFileSync(certificatePath)).toString();
    }

    withToken(token: string): Client {
        const c = Object.create(Client.prototype) as Client;
        Object.assign(c, this, { token });
        return c;
    }

    /** One HTTP exchange with the given headers and body, nothing sealed. */
    raw(method: string, target: string, headers: Record<string, string> = {}, body?: Buffer): Promise<Omit<Answer, "plain" | "json">> {
        return new Promise((resolve, reject) => {
            const req = request({ host: "localhost", port: this.port, method, path: target, ca: this.ca, headers }, (res) => {
                const chunks: Buffer[] = [];
                res.on("data", (c: Buffer) => chunks.push(c));
                res.on("end", () => resolve({ status: res.statusCode ?? 0, headers: res.headers, body: Buffer.concat(chunks) }));
            });
            req.on("error", reject);
            req.end(body);
        });
    }

    /** Unsealed JSON call (sign-in, QR), with the bearer token when the client has one. */
    async plain(method: string, path: string, body?: unknown): Promise<Answer> {
        const headers: Record<string, string> = {};
        if (this.token) headers["authorization"] = `Bearer ${this.token}`;
        let payload: Buffer | undefined;
        if (body !== undefined) {
            payload = Buffer.from(JSON.stringify(body), "utf8");
            headers["content-type"] = "application/json";
        }
        const a = await this.raw(method, `/api/v1${path}`, headers, payload);
        return { ...a, plain: a.body, json: parseJson(a.body) };
    }

    /** Sealed call as the desktop client makes it (a Buffer body as it is); throws when the answer does not open. */
    async sealed(method: string, path: string, body?: unknown, token: string = this.token ?? ""): Promise<Answer> {
        const target = `/api/v1${path}`;
        const nonce = uuidv7();
        const context = httpContext(method, target, nonce);
        const secret = Buffer.from(token, "utf8");
        // A Buffer goes as it is (integers JSON.stringify cannot write exactly).
        const plain = body === undefined ? Buffer.alloc(0) : Buffer.isBuffer(body) ? body : Buffer.from(JSON.stringify(body), "utf8");
        const sealedBody = seal(secret, context, plain);
        if (!sealedBody) throw new Error("cannot seal without a token");
        const headers: Record<string, string> = { authorization: `Bearer ${token}`, "x-norvale-seal": nonce };
        if (body === undefined) headers["x-norvale-empty"] = sealedBody.toString("hex");
        else headers["content-type"] = kSealedContentType;
        const a = await this.raw(method, target, headers, body === undefined ? undefined : sealedBody);
        if (a.status === 204) return { ...a, plain: Buffer.alloc(0), json: null };
        if (a.headers["content-type"] !== kSealedContentType) throw new Error(`answer ${a.status} is not sealed: ${a.body.toString()}`);
        const opened = open(secret, answerContext(a.status, context), a.body);
        if (!opened) throw new Error(`answer ${a.status} does not open`);
        return { ...a, plain: opened, json: parseJson(opened) };
    }

    gateway(query = "?roster=gzip-v1&presence=batch-v1&devices=v1&idle=v1", token: string = this.token ?? ""): Promise<GatewayClient> {
        return GatewayClient.connect(this, query, token);
    }
}

function parseJson(b: Buffer): unknown {
    if (b.length === 0) return null;
    try {
        return JSON.parse(b.toString("utf8"));
    } catch {
        return undefined;
    }
}

export type Item =
    | { kind: "event"; t: string; d: any }
    | { kind: "roster"; states: number[]; members: any[] }
    | { kind: "presence"; pairs: [string, boolean][] }
    | { kind: "close"; code: number };

export class GatewayClient {
    readonly items: Item[] = [];
    private waiters: (() => void)[] = [];
    private out!: Frames;
    private in!: Frames;

    private constructor(readonly ws: WebSocket) {}

    static connect(client: Client, query: string, token: string): Promise<GatewayClient> {
        return new Promise((resolve, reject) => {
            const ws = new WebSocket(`wss://localhost:${client.port}/api/v1/gateway${query}`, {
                ca: client.ca, headers: { authorization: `Bearer ${token}`, "x-norvale-seal": "v1" },
            });
            const g = new GatewayClient(ws);
            // The ws client makes the key itself; its pending request is the only place to read it.
            const key = String((ws as unknown as { _req: { getHeader(n: string): unknown } })._req.getHeader("sec-websocket-key"));
            const secret = Buffer.from(token, "utf8");
            g.out = new Frames(secret, key, false);
            g.in = new Frames(secret, key, true);
            ws.on("unexpected-response", (_req, res) => reject(new Error(`upgrade answered ${res.statusCode}`)));
            ws.on("error", reject);
            ws.on("open", () => resolve(g));
            ws.on("message", (data: Buffer) => g.onMessage(data));
            ws.on("close", (code) => g.push({ kind: "close", code }));
        });
    }

    private push(item: Item): void {
        this.items.push(item);
        for (const w of this.waiters.splice(0)) w();
    }

    private onMessage(data: Buffer): void {
        const plain = this.in.decode(Buffer.from(data));
        if (!plain) throw new Error("server frame does not open");
        const magic = plain.subarray(0, 4).toString("latin1");
        if (magic === "QZR1") {
            const n = plain.readUInt32LE(4);
            const states = [...plain.subarray(8, 8 + n)];
            this.push({ kind: "roster", states, members: JSON.parse(gunzipSync(plain.subarray(8 + n)).toString("utf8")) });
        } else if (magic === "QZP1") {
            this.push({ kind: "presence", pairs: JSON.parse(plain.subarray(4).toString("utf8")) });
        } else {
            const e = JSON.parse(plain.toString("utf8"));
            this.push({ kind: "event", t: e.t, d: e.d });
        }
    }

    sendFrame(frame: unknown): void {
        this.ws.send(this.out.encode(Buffer.from(JSON.stringify(frame), "utf8"))!, { binary: true });
    }

    /** The first item (from `from` on) that matches, waiting up to `ms`. */
    async next(match: (i: Item) => boolean, ms = 3000, from = 0): Promise<Item> {
        const deadline = Date.now() + ms;
        for (;;) {
            const found = this.items.slice(from).find(match);
            if (found) return found;
            const left = deadline - Date.now();
            if (left <= 0) throw new Error(`gateway: nothing matched within ${ms} ms; got ${JSON.stringify(this.items.map((i) => i.kind === "event" ? i.t : i.kind))}`);
            await new Promise<void>((resolve) => {
                const t = setTimeout(resolve, left);
                this.waiters.push(() => {
                    clearTimeout(t);
                    resolve();
                });
            });
        }
    }

    event(t: string, ms?: number, from?: number): Promise<Extract<Item, { kind: "event" }>> {
        return this.next((i) => i.kind === "event" && i.t === t, ms, from) as Promise<Extract<Item, { kind: "event" }>>;
    }

    close(): void {
        this.ws.terminate();
    }
}
