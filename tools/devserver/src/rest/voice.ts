// Voice rooms as the server side sees them: admission and microphone requests, moderation
// records, participants, moves, direct-call invitations, and the voice notes of the minutes
// assistant (lines come from the control API; there is no speech recognition here).
import { randomBytes } from "node:crypto";
import { ApiError, badRequest, noContent, notFound, objectBody, ok } from "../http.js";
import type { Ctx, Route } from "../http.js";
import { uuidv7, parseUuid } from "../ids.js";
import type { Account, Channel, Store } from "../model.js";
import { has, Perm } from "../perms.js";
import type { Json } from "../records.js";
import { me, requirePermission, uuidParam, visibleChannel } from "./common.js";
import type { App } from "./common.js";

export interface Moderation {
    voice_approval: boolean;
    owner_id: string | null;
    moderators: string[];
    blocks: { user_id: string; mic: boolean; camera: boolean }[];
}

export type RequestKind = "admission" | "mic";

export interface VoiceRequest {
    id: string;
    kind: RequestKind;
    channel_id: string;
    user_id: string;
    status: "pending" | "approved" | "denied" | "cancelled";
}

export interface CallInvite {
    id: string;
    channel_id: string;
    caller_id: string;
    callee_id: string;
    status: "ringing" | "accepted" | "declined" | "ended";
}

export interface VoiceNote {
    id: string;
    channel_id: string;
    started_by: string;
    started_at: string;
    ended_at: string | null;
    ended_by: string | null;
    status: "live" | "summarizing" | "done" | "failed";
    title: string | null;
    summary: string | null;
    message_id: string | null;
    error: string | null;
    speakers: { user_id: string; lines: number; speaking_ms: number }[];
}

export interface NoteLine {
    id: string;
    note_id: string;
    channel_id: string;
    user_id: string | null;
    spoken_at: string;
    duration_ms: number;
    text: string;
}

export interface Segment {
    note_id: string;
    user_id: string;
    bytes: Buffer;
    duration_ms: number;
    ago_ms: number;
    language: string | null;
}

/** Everything voice-related the dev server keeps, per store. */
export class VoiceState {
    readonly moderation = new Map<string, Moderation>();
    readonly requests = new Map<string, VoiceRequest>();
    readonly participants = new Map<string, Map<string, string>>();
    readonly calls = new Map<string, CallInvite>();
    readonly notes = new Map<string, VoiceNote>();
    readonly lines = new Map<string, NoteLine[]>();
    readonly segments: Segment[] = [];

    mod(channelId: string): Moderation {
        let m = this.moderation.get(channelId);
        if (!m) {
            m = { voice_approval: false, owner_id: null, moderators: [], blocks: [] };
            this.moderation.set(channelId, m);
        }
        return m;
    }

    record(channelId: string): Json {
        const m = this.mod(channelId);
        const waiting = [...this.requests.values()].some((r) => r.channel_id === channelId && r.status === "pending");
        return { channel_id: channelId, voice_approval: m.voice_approval, voice_waiting: waiting, owner_id: m.owner_id, moderators: [...m.moderators], blocks: m.blocks.map((b) => ({ ...b })) };
    }

    liveNote(channelId: string): VoiceNote | undefined {
        return [...this.notes.values()].find((n) => n.channel_id === channelId && n.status === "live");
    }
}

const states = new WeakMap<Store, VoiceState>();
export function voiceState(store: Store): VoiceState {
    let s = states.get(store);
    if (!s) states.set(store, (s = new VoiceState()));
    return s;
}

/** The moderation level: 3 channel managers, 2 the owner, 1 a moderator, 0 anyone else. */
export function level(app: App, who: Account, c: Channel): number {
    if (c.kind === "dm") return 0;
    if (has(app.store.channelPermissions(who, c), Perm.MANAGE_CHANNELS)) return 3;
    const m = voiceState(app.store).mod(c.id);
    if (m.owner_id === who.id) return 2;
    return m.moderators.includes(who.id) ? 1 : 0;
}

function forbidden(): ApiError {
    return new ApiError(403, "forbidden", "권한이 없습니다.");
}

function bool(body: Record<string, unknown>, key: string): boolean | undefined {
    const v = body[key];
    if (v === undefined) return undefined;
    if (typeof v !== "boolean") throw badRequest();
    return v;
}

function announceModeration(app: App, c: Channel): Json {
    const record = voiceState(app.store).record(c.id);
    app.gateway.publish((viewer) => (app.store.canSee(viewer, c) ? { t: "channel_moderation", d: record } : null));
    return record;
}

function addParticipant(app: App, c: Channel, userId: string): void {
    const vs = voiceState(app.store);
    let room = vs.participants.get(c.id);
    if (!room) vs.participants.set(c.id, (room = new Map()));
    const joined_at = new Date().toISOString();
    room.set(userId, joined_at);
    app.gateway.publish((viewer) => (app.store.canSee(viewer, c) ? { t: "voice_join", d: { channel_id: c.id, user_id: userId, joined_at } } : null));
}

function removeParticipant(app: App, c: Channel, userId: string): boolean {
    const room = voiceState(app.store).participants.get(c.id);
    if (!room?.delete(userId)) return false;
    app.gateway.publish((viewer) => (app.store.canSee(viewer, c) ? { t: "voice_leave", d: { channel_id: c.id, user_id: userId } } : null));
    return true;
}

/** The media-room address and a token for one room; the address points at this server. */
function credentials(ctx: Ctx, c: Channel): Json {
    const host = ctx.req.headers.host ?? "localhost";
    return {
        url: `wss://${host}/media/${c.id}`,
        token: randomBytes(24).toString("base64url"),
        ...(c.voice_mute_on_join ? { mute_on_join: true } : {}),
    };
}

/** POST …/voice/join: after an approved admission, for an accepted call, or straight in. */
export function joinRoom(app: App, ctx: Ctx, notVoice: string): Json {
    const who = me(ctx);
    const c = visibleChannel(app, who, uuidParam(ctx, "channel"));
    const vs = voiceState(app.store);
    const callId = ctx.query.get("call_id");
    const requestId = ctx.query.get("request_id");
    if (callId !== null) {
        const call = vs.calls.get(parseUuid(callId) ?? "");
        if (!call || call.channel_id !== c.id || call.status !== "accepted" || (call.caller_id !== who.id && call.callee_id !== who.id)) throw notFound();
    } else {
        if (c.kind !== "voice") throw new ApiError(400, "bad_request", notVoice);
        requirePermission(app, who, c, "CONNECT");
        if (requestId !== null) {
            const r = vs.requests.get(parseUuid(requestId) ?? "");
            if (!r || r.kind !== "admission" || r.user_id !== who.id || r.channel_id !== c.id || r.status !== "approved") throw notFound();
            vs.requests.delete(r.id);
        } else if (vs.mod(c.id).voice_approval && level(app, who, c) === 0) {
            throw new ApiError(403, "forbidden", "입장 승인이 필요합니다.");
        }
    }
    addParticipant(app, c, who.id);
    return credentials(ctx, c);
}

function requestRoutes(app: App, kind: RequestKind): Route[] {
    const vs = voiceState(app.store);
    const own = (ctx: Ctx) => {
        const c = visibleChannel(app, me(ctx), uuidParam(ctx, "channel"));
        const r = vs.requests.get(uuidParam(ctx, "request"));
        if (!r || r.kind !== kind || r.channel_id !== c.id || r.user_id !== me(ctx).id) throw notFound();
        return { c, r };
    };
    return [
        {
            method: "POST", pattern: `/channels/{channel}/voice/${kind}`, mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const c = visibleChannel(app, who, uuidParam(ctx, "channel"));
                if (kind === "admission" && (!vs.mod(c.id).voice_approval || level(app, who, c) > 0)) return ok({ status: "approved" });
                const r: VoiceRequest = { id: uuidv7(), kind, channel_id: c.id, user_id: who.id, status: "pending" };
                vs.requests.set(r.id, r);
                announceModeration(app, c);
                return ok({ id: r.id, status: r.status });
            },
        },
        {
            method: "GET", pattern: `/channels/{channel}/voice/${kind}/{request}`, mode: "sealed", auth: true,
            handler: (ctx) => ok({ status: own(ctx).r.status }),
        },
        {
            method: "DELETE", pattern: `/channels/{channel}/voice/${kind}/{request}`, mode: "sealed", auth: true,
            handler: (ctx) => {
                const { c, r } = own(ctx);
                vs.requests.delete(r.id);
                announceModeration(app, c);
                return noContent();
            },
        },
        {
            method: "PUT", pattern: `/channels/{channel}/voice/${kind}/{request}`, mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = visibleChannel(app, me(ctx), uuidParam(ctx, "channel"));
                if (level(app, me(ctx), c) === 0) throw forbidden();
                const r = vs.requests.get(uuidParam(ctx, "request"));
                if (!r || r.kind !== kind || r.channel_id !== c.id || r.status !== "pending") throw notFound();
                const approve = bool(objectBody(ctx), "approve");
                if (approve === undefined) throw badRequest();
                decide(app, r, approve);
                return ok(vs.record(c.id));
            },
        },
    ];
}

/** Decides a pending request (a moderator's answer, or the control API's). */
export function decide(app: App, r: VoiceRequest, approve: boolean): void {
    r.status = approve ? "approved" : "denied";
    const c = app.store.channels.get(r.channel_id);
    if (c) announceModeration(app, c);
}

function callRoutes(app: App): Route[] {
    const vs = voiceState(app.store);
    const announce = (call: CallInvite) =>
        app.gateway.publish((viewer) => (viewer.id === call.caller_id || viewer.id === call.callee_id ? { t: "dm_call", d: { ...call } } : null));
    const mine = (ctx: Ctx) => {
        const c = visibleChannel(app, me(ctx), uuidParam(ctx, "channel"));
        const call = vs.calls.get(uuidParam(ctx, "call"));
        if (!call || call.channel_id !== c.id) throw notFound();
        return call;
    };
    return [
        {
            method: "POST", pattern: "/channels/{channel}/voice/calls", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const c = visibleChannel(app, who, uuidParam(ctx, "channel"));
                const others = [...c.members.keys()].filter((id) => id !== who.id);
                if (c.kind !== "dm" || others.length !== 1) throw badRequest();
                const call: CallInvite = { id: uuidv7(), channel_id: c.id, caller_id: who.id, callee_id: others[0]!, status: "ringing" };
                vs.calls.set(call.id, call);
                announce(call);
                return ok({ d: { ...call } });
            },
        },
        {
            method: "GET", pattern: "/channels/{channel}/voice/calls/{call}", mode: "sealed", auth: true,
            handler: (ctx) => ok({ d: { ...mine(ctx) } }),
        },
        {
            method: "PUT", pattern: "/channels/{channel}/voice/calls/{call}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const call = mine(ctx);
                if (call.callee_id !== me(ctx).id || call.status !== "ringing") throw new ApiError(409, "conflict", "통화 요청이 종료되었습니다.");
                call.status = "accepted";
                announce(call);
                return ok({ d: { ...call } });
            },
        },
        {
            method: "DELETE", pattern: "/channels/{channel}/voice/calls/{call}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const call = mine(ctx);
                if (call.status === "ringing" || call.status === "accepted") {
                    call.status = ctx.query.get("decline") === "true" && call.status === "ringing" ? "declined" : "ended";
                    announce(call);
                }
                return noContent();
            },
        },
        {
            method: "GET", pattern: "/users/@me/voice/calls/incoming", mode: "sealed", auth: true,
            handler: (ctx) => {
                const call = [...vs.calls.values()].find((x) => x.callee_id === me(ctx).id && x.status === "ringing");
                return ok(call ? { d: { ...call } } : null);
            },
        },
    ];
}

function moderationRoutes(app: App): Route[] {
    const vs = voiceState(app.store);
    const target = (ctx: Ctx) => {
        const who = me(ctx);
        const c = visibleChannel(app, who, uuidParam(ctx, "channel"));
        const user = app.store.accounts.get(uuidParam(ctx, "user"));
        if (!user) throw notFound();
        return { who, c, user };
    };
    const outranks = (who: Account, c: Channel, user: Account) => level(app, who, c) > 0 && level(app, who, c) > level(app, user, c);
    return [
        {
            method: "GET", pattern: "/channels/{channel}/moderation", mode: "sealed", auth: true,
            handler: (ctx) => ok(vs.record(visibleChannel(app, me(ctx), uuidParam(ctx, "channel")).id)),
        },
        {
            method: "PUT", pattern: "/channels/{channel}/voice/admission", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = visibleChannel(app, me(ctx), uuidParam(ctx, "channel"));
                if (level(app, me(ctx), c) < 2) throw forbidden();
                const approval = bool(objectBody(ctx), "voice_approval");
                if (approval !== undefined) vs.mod(c.id).voice_approval = approval;
                return ok(announceModeration(app, c));
            },
        },
        {
            method: "GET", pattern: "/channels/{channel}/voice/admission", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = visibleChannel(app, me(ctx), uuidParam(ctx, "channel"));
                if (level(app, me(ctx), c) === 0) throw forbidden();
                const list = (kind: RequestKind) =>
                    [...vs.requests.values()].filter((r) => r.channel_id === c.id && r.kind === kind && r.status === "pending").map((r) => ({ id: r.id, user_id: r.user_id }));
                return ok({ waiting: list("admission"), mic_waiting: list("mic") });
            },
        },
        {
            method: "PUT", pattern: "/channels/{channel}/voice/blocks/{user}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const { who, c, user } = target(ctx);
                if (c.kind !== "voice" || !outranks(who, c, user)) throw forbidden();
                const body = objectBody(ctx);
                const m = vs.mod(c.id);
                const entry = m.blocks.find((b) => b.user_id === user.id) ?? { user_id: user.id, mic: false, camera: false };
                entry.mic = bool(body, "mic") ?? entry.mic;
                entry.camera = bool(body, "camera") ?? entry.camera;
                m.blocks = [...m.blocks.filter((b) => b.user_id !== user.id), ...(entry.mic || entry.camera ? [entry] : [])];
                return ok(announceModeration(app, c));
            },
        },
        ...(["PUT", "DELETE"] as const).map((method): Route => ({
            method, pattern: "/channels/{channel}/moderators/{user}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const { who, c, user } = target(ctx);
                if (c.kind === "dm" || level(app, who, c) < 2 || level(app, user, c) >= 2) throw forbidden();
                const m = vs.mod(c.id);
                m.moderators = m.moderators.filter((id) => id !== user.id);
                if (method === "PUT") m.moderators.push(user.id);
                return ok(announceModeration(app, c));
            },
        })),
        {
            method: "DELETE", pattern: "/channels/{channel}/voice/participants/{user}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const { who, c, user } = target(ctx);
                if (user.id !== who.id && (c.kind !== "voice" || !outranks(who, c, user))) throw forbidden();
                if (!removeParticipant(app, c, user.id)) throw notFound();
                return ok(vs.record(c.id));
            },
        },
        {
            method: "POST", pattern: "/channels/{channel}/voice/move", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const from = visibleChannel(app, who, uuidParam(ctx, "channel"));
                const body = objectBody(ctx);
                const user = app.store.accounts.get(parseUuid(body["user_id"]) ?? "");
                const to = app.store.channels.get(parseUuid(body["channel_id"]) ?? "");
                if (!user || !to || !app.store.canSee(who, to)) throw notFound();
                if (to.kind !== "voice" || to.id === from.id) throw badRequest();
                requirePermission(app, who, to, "CONNECT");
                if (user.id !== who.id && !outranks(who, from, user)) throw forbidden();
                if (!vs.participants.get(from.id)?.has(user.id)) throw notFound();
                const move = { from_channel_id: from.id, channel_id: to.id, moved_by: who.id };
                app.gateway.publish((viewer) => (viewer.id === user.id ? { t: "voice_move", d: move } : null));
                return ok(vs.record(from.id));
            },
        },
    ];
}

// --- voice notes ---

const kWavHeader = 44;

/** Whether the bytes are 16 kHz mono 16-bit PCM with a data chunk matching their length. */
export function isSpeechWav(b: Buffer): boolean {
    return b.length >= kWavHeader && b.toString("ascii", 0, 4) === "RIFF" && b.readUInt32LE(4) === b.length - 8
        && b.toString("ascii", 8, 16) === "WAVEfmt " && b.readUInt32LE(16) === 16 && b.readUInt16LE(20) === 1
        && b.readUInt16LE(22) === 1 && b.readUInt32LE(24) === 16_000 && b.readUInt32LE(28) === 32_000
        && b.readUInt16LE(32) === 2 && b.readUInt16LE(34) === 16 && b.toString("ascii", 36, 40) === "data"
        && b.readUInt32LE(40) === b.length - kWavHeader;
}

function noteRecord(n: VoiceNote): Json {
    return { ...n, speakers: n.speakers.map((s) => ({ ...s })) };
}

export function announceNote(app: App, n: VoiceNote): void {
    const c = app.store.channels.get(n.channel_id);
    if (c) app.gateway.publish((viewer) => (app.store.canSee(viewer, c) ? { t: "voice_note_update", d: noteRecord(n) } : null));
}

/** Adds a line to a live note (the control API stands in for speech recognition). */
export function pushLine(app: App, noteId: string, userId: string | null, text: string, durationMs = 1_000): NoteLine | null {
    const vs = voiceState(app.store);
    const n = vs.notes.get(noteId);
    const c = n && app.store.channels.get(n.channel_id);
    if (!n || !c || n.status !== "live") return null;
    const line: NoteLine = { id: uuidv7(), note_id: n.id, channel_id: n.channel_id, user_id: userId, spoken_at: new Date().toISOString(), duration_ms: durationMs, text };
    vs.lines.get(n.id)?.push(line);
    if (userId) {
        const s = n.speakers.find((x) => x.user_id === userId) ?? { user_id: userId, lines: 0, speaking_ms: 0 };
        if (!n.speakers.includes(s)) n.speakers.push(s);
        s.lines++;
        s.speaking_ms += durationMs;
    }
    app.gateway.publish((viewer) => (app.store.canSee(viewer, c) ? { t: "voice_note_line", d: { ...line } } : null));
    return line;
}

function noteRoutes(app: App): Route[] {
    const vs = voiceState(app.store);
    const note = (ctx: Ctx) => {
        const n = vs.notes.get(uuidParam(ctx, "note"));
        if (!n) throw notFound();
        visibleChannel(app, me(ctx), n.channel_id);
        return n;
    };
    const withLines = (n: VoiceNote): Json => ({ note: noteRecord(n), lines: (vs.lines.get(n.id) ?? []).map((l) => ({ ...l })) });
    const finish = (n: VoiceNote) => {
        n.status = "done";
        const lines = vs.lines.get(n.id) ?? [];
        n.summary = lines.length ? `# 회의록\n\n${lines.map((l) => `- ${l.text}`).join("\n")}` : null;
        announceNote(app, n);
    };
    return [
        {
            method: "GET", pattern: "/ai/status", mode: "sealed", auth: true,
            handler: () => ok({ enabled: true, languages: [{ code: "ko", name: "한국어" }, { code: "en", name: "English" }, { code: "zh-CN", name: "중국어 (간체)" }],
                can_manage_knowledge: false, can_view_usage: false, voice_notes: true, suggestions: false }),
        },
        {
            method: "GET", pattern: "/ai/voice-notes/live", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = visibleChannel(app, me(ctx), parseUuid(ctx.query.get("channel_id")) ?? "");
                const n = vs.liveNote(c.id);
                return ok(n ? withLines(n) : null);
            },
        },
        {
            method: "GET", pattern: "/ai/voice-notes/{note}", mode: "sealed", auth: true,
            handler: (ctx) => ok(withLines(note(ctx))),
        },
        {
            method: "POST", pattern: "/ai/voice-notes", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const c = visibleChannel(app, who, parseUuid(objectBody(ctx)["channel_id"]) ?? "");
                requirePermission(app, who, c, "CONNECT");
                if (vs.liveNote(c.id)) throw new ApiError(409, "conflict", "이미 기록 중입니다.");
                const n: VoiceNote = { id: uuidv7(), channel_id: c.id, started_by: who.id, started_at: new Date().toISOString(), ended_at: null, ended_by: null,
                    status: "live", title: null, summary: null, message_id: null, error: null, speakers: [] };
                vs.notes.set(n.id, n);
                vs.lines.set(n.id, []);
                announceNote(app, n);
                return ok(noteRecord(n));
            },
        },
        {
            method: "POST", pattern: "/ai/voice-notes/{note}/stop", mode: "sealed", auth: true,
            handler: (ctx) => {
                const n = note(ctx);
                if (n.status !== "live") throw new ApiError(409, "conflict", "회의록 기록이 이미 끝났습니다.");
                n.status = "summarizing";
                n.ended_at = new Date().toISOString();
                n.ended_by = me(ctx).id;
                announceNote(app, n);
                setImmediate(() => finish(n));
                return ok(noteRecord(n));
            },
        },
        {
            method: "POST", pattern: "/ai/voice-notes/{note}/summarize", mode: "sealed", auth: true,
            handler: (ctx) => {
                const n = note(ctx);
                if (n.status === "live") throw new ApiError(409, "conflict", "아직 기록 중입니다.");
                finish(n);
                return ok(noteRecord(n));
            },
        },
        {
            method: "POST", pattern: "/ai/voice-notes/{note}/segments", mode: "sealed", auth: true,
            handler: (ctx) => {
                const n = note(ctx);
                if (n.status !== "live") throw new ApiError(409, "conflict", "회의록 기록이 이미 끝났습니다.");
                const body = objectBody(ctx);
                if (typeof body["audio"] !== "string" || typeof body["duration_ms"] !== "number" || typeof body["ago_ms"] !== "number") throw badRequest();
                const bytes = Buffer.from(body["audio"], "base64");
                if (!isSpeechWav(bytes)) throw badRequest("WAV 형식이 아닙니다.");
                const language = typeof body["language"] === "string" ? body["language"] : null;
                vs.segments.push({ note_id: n.id, user_id: me(ctx).id, bytes, duration_ms: body["duration_ms"], ago_ms: body["ago_ms"], language });
                return noContent();
            },
        },
        {
            method: "POST", pattern: "/ai/voice-notes/{note}/translate", mode: "sealed", auth: true,
            handler: (ctx) => {
                const n = note(ctx);
                const body = objectBody(ctx);
                const ids = body["line_ids"];
                if (typeof body["lang"] !== "string" || !Array.isArray(ids)) throw badRequest();
                const lines = vs.lines.get(n.id) ?? [];
                return ok(lines.filter((l) => ids.includes(l.id)).map((l) => ({ line_id: l.id, text: `[${String(body["lang"])}] ${l.text}` })));
            },
        },
    ];
}

export function voiceRoutes(app: App): Route[] {
    return [...requestRoutes(app, "admission"), ...requestRoutes(app, "mic"), ...callRoutes(app), ...moderationRoutes(app), ...noteRoutes(app)];
}
