// The control API for tests: plain HTTP on its own loopback port, every path under a random
// token. It shows recorded requests, injects events and failures, and drives the gateway.
import { createServer } from "node:http";
import type { IncomingMessage, Server, ServerResponse } from "node:http";
import { randomBytes, timingSafeEqual } from "node:crypto";
import type { AddressInfo } from "node:net";
import type { Forced, Observer, RecordedRequest } from "./http.js";
import type { Gateway, ServerEvent, UpgradePolicy } from "./gateway.js";
import type { Store } from "./model.js";
import type { Json } from "./json.js";
import type { App } from "./rest/common.js";
import { preferenceControl } from "./rest/preferences.js";
import { parseUuid } from "./ids.js";
import { PublishError } from "./updates.js";
import type { Updates } from "./updates.js";
import type { Relay } from "./relay.js";
import { setProfile } from "./control_profile.js";
import { ControlError } from "./control_error.js";
import { decideRequest, mediaRoom, noteLine, noteSegments } from "./control_voice.js";
import { fixNextLadder, seedMessages } from "./rest/conversation.js";
import { seedChannels } from "./rest/sidebar.js";
import { seedAttachments } from "./rest/threads_files.js";

/** Requests kept for inspection; older ones are dropped first. */
const kMaxRecorded = 2000;

interface QueuedFailure extends Forced {
    method: string | null;
    path: string | null;
    remaining: number;
}

export class Recorder implements Observer {
    private entries: RecordedRequest[] = [];
    private failures: QueuedFailure[] = [];
    private seq = 0;

    record(entry: Omit<RecordedRequest, "seq" | "at">): void {
        this.entries.push({ seq: ++this.seq, at: new Date().toISOString(), ...entry });
        if (this.entries.length > kMaxRecorded) this.entries.shift();
    }

    takeFailure(method: string, path: string): Forced | null {
        const i = this.failures.findIndex((f) => (f.method === null || f.method === method) && (f.path === null || f.path === path));
        if (i < 0) return null;
        const f = this.failures[i]!;
        if (--f.remaining <= 0) this.failures.splice(i, 1);
        return { status: f.status, body: f.body, raw: f.raw, sealedRaw: f.sealedRaw, contentType: f.contentType };
    }

    queueFailure(f: QueuedFailure): void {
        this.failures.push(f);
    }

    list(): RecordedRequest[] {
        return [...this.entries];
    }

    clear(): void {
        this.entries = [];
        this.failures = [];
    }
}

function upgradePolicy(body: Record<string, unknown>): UpgradePolicy {
    const mode = body["mode"];
    if (mode === "accept" || mode === "hold") return { mode };
    if (mode === "refuse" && typeof body["status"] === "number") return { mode, status: body["status"] };
    throw new ControlError(400, "mode must be accept, hold, or refuse with a status");
}

function isCount(v: unknown): v is number {
    return typeof v === "number" && Number.isSafeInteger(v) && v >= 0;
}

function isIceServer(v: unknown): boolean {
    if (v === null || typeof v !== "object" || Array.isArray(v)) return false;
    const o = v as Record<string, unknown>;
    const urls = o["urls"];
    const optionalText = (k: string) => o[k] === undefined || o[k] === null || typeof o[k] === "string";
    return Array.isArray(urls) && urls.every((u) => typeof u === "string") && optionalText("username") && optionalText("credential");
}

/** Changes the given keys of the client configuration; every key is checked before any is set. */
function setClientConfig(store: Store, body: Record<string, unknown>): void {
    const known = ["max_upload_bytes", "ice_servers", "p2p_relay", "p2p_relay_max_mb", "p2p_restart"];
    const keys = Object.keys(body);
    if (keys.length === 0 || keys.some((k) => !known.includes(k))) throw new ControlError(400, `keys must be among ${known.join(", ")}`);
    const v = body;
    if ("max_upload_bytes" in v && !isCount(v["max_upload_bytes"])) throw new ControlError(400, "max_upload_bytes must be a byte count");
    if ("p2p_relay_max_mb" in v && !isCount(v["p2p_relay_max_mb"])) throw new ControlError(400, "p2p_relay_max_mb must be a count");
    if ("p2p_relay" in v && !["auto", "always", "off"].includes(v["p2p_relay"] as string)) throw new ControlError(400, "p2p_relay must be auto, always or off");
    if ("p2p_restart" in v && typeof v["p2p_restart"] !== "boolean") throw new ControlError(400, "p2p_restart must be a boolean");
    if ("ice_servers" in v && !(Array.isArray(v["ice_servers"]) && v["ice_servers"].every(isIceServer))) {
        throw new ControlError(400, "ice_servers must be a list of {urls, username?, credential?}");
    }
    if ("max_upload_bytes" in v) store.maxUploadBytes = v["max_upload_bytes"] as number;
    if ("p2p_relay_max_mb" in v) store.p2pRelayMaxMb = v["p2p_relay_max_mb"] as number;
    if ("p2p_relay" in v) store.p2pRelay = v["p2p_relay"] as "auto" | "always" | "off";
    if ("p2p_restart" in v) store.p2pRestart = v["p2p_restart"] as boolean;
    if ("ice_servers" in v) store.iceServers = v["ice_servers"] as Json[];
}

function readJson(req: IncomingMessage): Promise<Record<string, unknown>> {
    return new Promise((resolve, reject) => {
        const chunks: Buffer[] = [];
        req.on("data", (c: Buffer) => chunks.push(c));
        req.on("end", () => {
            const text = Buffer.concat(chunks).toString("utf8");
            if (text.trim() === "") return resolve({});
            try {
                const v = JSON.parse(text);
                if (v === null || typeof v !== "object" || Array.isArray(v)) return reject(new ControlError(400, "body must be a JSON object"));
                resolve(v as Record<string, unknown>);
            } catch {
                reject(new ControlError(400, "body is not JSON"));
            }
        });
        req.on("error", reject);
    });
}

function userFilter(body: Record<string, unknown>): string | null {
    if (body["user_id"] === undefined || body["user_id"] === null) return null;
    const id = parseUuid(body["user_id"]);
    if (id === null) throw new ControlError(400, "user_id is not a UUID");
    return id;
}

function connectionsOf(gateway: Gateway, body: Record<string, unknown>) {
    return gateway.select(userFilter(body));
}

export class Control {
    readonly token = randomBytes(18).toString("base64url");
    private server: Server | null = null;

    constructor(private readonly app: App, private readonly recorder: Recorder, private readonly updates: Updates,
        private readonly relay: Relay) {}

    async listen(port: number): Promise<string> {
        this.server = createServer((req, res) => void this.handle(req, res));
        await new Promise<void>((resolve, reject) => {
            this.server!.once("error", reject);
            this.server!.listen(port, "127.0.0.1", () => resolve());
        });
        const { port: bound } = this.server.address() as AddressInfo;
        return `http://127.0.0.1:${bound}/${this.token}`;
    }

    close(): void {
        this.server?.close();
        this.server?.closeAllConnections();
    }

    private authorised(path: string): string | null {
        const prefix = `/${this.token}`;
        const given = Buffer.from(path.slice(0, prefix.length));
        if (given.length !== prefix.length || !timingSafeEqual(given, Buffer.from(prefix))) return null;
        const rest = path.slice(prefix.length);
        return rest === "" ? "/" : rest.startsWith("/") ? rest : null;
    }

    private async handle(req: IncomingMessage, res: ServerResponse): Promise<void> {
        const url = new URL(req.url ?? "/", "http://127.0.0.1");
        const path = this.authorised(url.pathname);
        const send = (status: number, value: Json) => {
            const body = JSON.stringify(value);
            res.writeHead(status, { "content-type": "application/json", "content-length": Buffer.byteLength(body) }).end(body);
        };
        if (path === null) return send(403, { error: "control token required" });
        try {
            const body = req.method === "POST" ? await readJson(req) : {};
            send(200, this.route(`${req.method} ${path}`, body));
        } catch (e) {
            send(e instanceof ControlError ? e.status : 500, { error: e instanceof Error ? e.message : String(e) });
        }
    }

    private route(what: string, body: Record<string, unknown>): Json {
        const { gateway, store, qr } = this.app;
        switch (what) {
            case "GET /requests":
                return this.recorder.list() as unknown as Json;
            case "POST /requests/clear":
                this.recorder.clear();
                return { ok: true };
            case "POST /fail": {
                const status = body["status"];
                if (typeof status !== "number" || !Number.isInteger(status) || status < 100 || status > 599) throw new ControlError(400, "status must be an HTTP status");
                this.recorder.queueFailure({
                    status,
                    body: (body["body"] ?? { code: "injected", message: "injected failure" }) as Json,
                    raw: typeof body["raw"] === "string" ? body["raw"] : null,
                    sealedRaw: typeof body["sealed_raw"] === "string" ? Buffer.from(body["sealed_raw"], "utf8")
                        : typeof body["sealed_raw_b64"] === "string" ? Buffer.from(body["sealed_raw_b64"], "base64") : null,
                    contentType: typeof body["content_type"] === "string" ? body["content_type"] : null,
                    method: typeof body["method"] === "string" ? body["method"] : null,
                    path: typeof body["path"] === "string" ? body["path"] : null,
                    remaining: typeof body["count"] === "number" ? body["count"] : 1,
                });
                return { ok: true };
            }
            case "POST /downloads/shape": {
                const refused = this.app.shaper.queue(body);
                if (refused !== null) throw new ControlError(400, refused);
                return { ok: true };
            }
            case "POST /downloads/release":
                return { released: this.app.shaper.release() };
            case "POST /events": {
                const event = body["event"] as ServerEvent | undefined;
                if (!event || typeof event !== "object" || typeof event.t !== "string") throw new ControlError(400, "event must be {t, d}");
                let sent = 0;
                for (const c of connectionsOf(gateway, body)) if (c.ready && c.send(event)) sent++;
                return { sent };
            }
            case "POST /voice/decide":
                return decideRequest(this.app, body);
            case "POST /voice-notes/line":
                return noteLine(this.app, body);
            case "POST /voice-notes/segments":
                return noteSegments(this.app, body);
            case "POST /voice/media":
                return mediaRoom(this.app, body);
            case "POST /webhooks/pending-url":
                store.pendingWebhookUrls = body["on"] !== false;
                return { ok: true };
            case "POST /voice/legacy-admission":
                // Admission answers without "mute_on_join" and "mic_approval", as older servers give them.
                store.legacyAdmission = body["on"] !== false;
                return { ok: true };
            case "POST /presence": {
                const pairs = body["pairs"];
                if (!Array.isArray(pairs)) throw new ControlError(400, "pairs must be [[user_id, online], ...]");
                return { sent: gateway.sendPresenceBatch(pairs as [string, boolean][]) };
            }
            case "GET /gateway":
                return [...gateway.connections].map((c) => ({
                    user_id: c.account.id, stream_id: c.streamId, ready: c.ready, idle: c.idle, stalled: c.stalled, received: c.received,
                }));
            case "POST /gateway/drop": {
                const conns = connectionsOf(gateway, body);
                for (const c of conns) c.ws.terminate();
                return { dropped: conns.length };
            }
            case "POST /gateway/stall": {
                const on = body["stalled"] !== false;
                const conns = connectionsOf(gateway, body);
                for (const c of conns) c.stalled = on;
                return { stalled: conns.length };
            }
            case "POST /gateway/close": {
                const code = body["code"];
                if (typeof code !== "number" || !Number.isInteger(code)) throw new ControlError(400, "code must be a close code");
                const conns = connectionsOf(gateway, body);
                for (const c of conns) c.ws.close(code, typeof body["reason"] === "string" ? body["reason"] : "");
                return { closed: conns.length };
            }
            case "POST /gateway/upgrades":
                gateway.upgrades = upgradePolicy(body);
                return { ok: true };
            case "POST /relay": {
                const rules = { ...this.relay.rules };
                if ("policy" in body) {
                    if (body["policy"] !== null && !["auto", "always", "off"].includes(body["policy"] as string)) throw new ControlError(400, "policy must be auto, always, off or null");
                    rules.policy = body["policy"] as typeof rules.policy;
                }
                for (const key of ["max_mb", "max_pairs"] as const) {
                    if (!(key in body)) continue;
                    const v = body[key];
                    if (v !== null && !isCount(v)) throw new ControlError(400, `${key} must be a count or null`);
                    rules[key] = v as number | null;
                }
                this.relay.rules = rules;
                return { ok: true, ...rules };
            }
            case "GET /relay":
                return { ...this.relay.rules, pairs: this.relay.list() };
            case "POST /relay/upgrades":
                this.relay.upgrades = upgradePolicy(body);
                return { ok: true };
            case "POST /signals/candidates": {
                if (typeof body["drop"] !== "boolean") throw new ControlError(400, "drop must be a boolean");
                gateway.dropCandidates = body["drop"];
                return { ok: true };
            }
            case "POST /gateway/roster": {
                const raw = body["payload_b64"];
                if (raw !== null && typeof raw !== "string") throw new ControlError(400, "payload_b64 must be Base64 text or null");
                gateway.rosterOverride = raw === null ? null : Buffer.from(raw, "base64");
                return { ok: true };
            }
            case "POST /gateway/send": {
                const raw = body["payload_b64"];
                if (typeof raw !== "string") throw new ControlError(400, "payload_b64 must be Base64 text");
                const bytes = Buffer.from(raw, "base64");
                const text = body["text"] === true;
                let sent = 0;
                for (const c of connectionsOf(gateway, body)) {
                    if (!c.ready) continue;
                    if (body["sealed"] === false) c.ws.send(text ? bytes.toString("latin1") : bytes, { binary: !text });
                    else if (!c.sendRaw(bytes)) continue;
                    sent++;
                }
                return { sent };
            }
            case "POST /client-config": {
                setClientConfig(store, body);
                gateway.publish(() => ({ t: "client_config_changed" }));
                return { ok: true };
            }
            case "POST /profile":
                return setProfile(this.app, body, (status, message) => new ControlError(status, message));
            case "POST /qr/approve": {
                const key = body["poll_key"] ?? qr.keys().at(-1);
                const login = typeof body["login"] === "string" ? body["login"] : "admin";
                const account = store.accountByLogin(login);
                if (typeof key !== "string" || !account || !qr.approve(key, account.id)) throw new ControlError(404, "no such QR sign-in or account");
                return { ok: true };
            }
            case "POST /updates/publish":
                try {
                    return this.updates.publish(body);
                } catch (e) {
                    if (e instanceof PublishError) throw new ControlError(400, e.message);
                    throw e;
                }
            case "POST /seed/attachments":
                return seedAttachments(this.app, body, (status, message) => new ControlError(status, message));
            case "POST /seed/messages":
                return seedMessages(this.app, body, (status, message) => new ControlError(status, message));
            case "POST /seed/channels":
                return seedChannels(this.app, body, (status, message) => new ControlError(status, message));
            case "POST /ladder/next":
                return fixNextLadder(this.app, body, (status, message) => new ControlError(status, message));
            case "POST /updates/clear":
                this.updates.clear();
                return { ok: true };
            default: {
                const answer = preferenceControl(this.app, this.app.prefs, what, body, (status, message) => new ControlError(status, message));
                if (answer !== undefined) return answer;
                throw new ControlError(404, `unknown control call ${what}`);
            }
        }
    }
}
