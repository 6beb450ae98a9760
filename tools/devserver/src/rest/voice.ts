// Voice rooms as the server side sees them: admission and microphone requests, admission
// settings, blocks, participants, moves, direct-call invitations, and the voice notes of the minutes
// assistant (lines come from the control API; there is no speech recognition here).
import { randomBytes } from "node:crypto";
import { ApiError, badRequest, noContent, notFound, objectBody, ok } from "../http.js";
import type { Ctx, Route } from "../http.js";
import { uuidv7, parseUuid } from "../ids.js";
import { kAllSources } from "../media/signal.js";
import type { SourceName } from "../media/signal.js";
import { moderationOf } from "../model.js";
import type { Account, Channel, CallInvite, NoteLine, VoiceNote, VoiceRequest, VoiceRequestKind } from "../model.js";
import { has, Perm } from "../perms.js";
import type { Json } from "../json.js";
import { moderationRecord } from "../records.js";
import { me, optionalBool, requirePermission, uuidList, uuidParam, visibleChannel } from "./common.js";
import { announceModeration, cannotModerate, level, moderationTarget, outranks } from "./moderation.js";
import type { App } from "./common.js";

function bool(body: Record<string, unknown>, key: string): boolean | undefined {
    const v = body[key];
    if (v === undefined) return undefined;
    if (typeof v !== "boolean") throw badRequest();
    return v;
}

function addParticipant(app: App, c: Channel, userId: string): void {
    const vs = app.store.voice;
    let room = vs.participants.get(c.id);
    if (!room) vs.participants.set(c.id, (room = new Map()));
    const joined_at = new Date().toISOString();
    room.set(userId, joined_at);
    app.gateway.publish((viewer) => (app.store.canSee(viewer, c) ? { t: "voice_join", d: { channel_id: c.id, user_id: userId, joined_at } } : null));
}

function removeParticipant(app: App, c: Channel, userId: string): boolean {
    const room = app.store.voice.participants.get(c.id);
    if (!room?.delete(userId)) return false;
    app.media?.remove(c.id, userId);
    app.gateway.publish((viewer) => (app.store.canSee(viewer, c) ? { t: "voice_leave", d: { channel_id: c.id, user_id: userId } } : null));
    return true;
}

/** What a member may publish in the room: blocks and a pending microphone approval take sources away. */
function publishSources(app: App, c: Channel, userId: string, micApproved = false): SourceName[] {
    const m = moderationOf(app.store, c.id);
    const block = m.blocks.find((b) => b.user_id === userId);
    const micWaits = !micApproved && m.mic_approval && level(app.store, c, userId) === 0 && !m.exempt.includes(userId);
    return kAllSources.filter((s) => !(s === "microphone" && (block?.mic || micWaits)) && !(s === "camera" && block?.camera));
}

/** The media-room address and a token for one room (the dev server's own media room when it runs one). */
async function credentials(app: App, ctx: Ctx, c: Channel, who: Account): Promise<Json> {
    const host = ctx.req.headers.host ?? "localhost";
    const media = app.media;
    return {
        url: media ? media.url : `wss://${host}/media/${c.id}`,
        token: media
            ? await media.token({ room: c.id, identity: who.id, name: who.display_name, sources: publishSources(app, c, who.id) })
            : randomBytes(24).toString("base64url"),
        ...(c.voice_mute_on_join ? { mute_on_join: true } : {}),
    };
}

/** Whether entering the room waits for a moderator: managers and exempt people go straight in. */
function needsAdmission(app: App, c: Channel, userId: string): boolean {
    const m = moderationOf(app.store, c.id);
    return m.voice_approval && level(app.store, c, userId) === 0 && !m.exempt.includes(userId);
}

/** POST …/voice/join: after an approved admission, for an accepted call, or straight in. */
export async function joinRoom(app: App, ctx: Ctx, notVoice: string): Promise<Json> {
    const who = me(ctx);
    const c = visibleChannel(app, who, uuidParam(ctx, "channel"));
    const vs = app.store.voice;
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
        } else if (needsAdmission(app, c, who.id)) {
            throw new ApiError(403, "forbidden", "입장 승인이 필요합니다.");
        }
    }
    addParticipant(app, c, who.id);
    return credentials(app, ctx, c, who);
}

function requestRoutes(app: App, kind: VoiceRequestKind): Route[] {
    const vs = app.store.voice;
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
                if (kind === "admission" && !needsAdmission(app, c, who.id)) return ok({ status: "approved" });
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
                if (level(app.store, c, me(ctx).id) === 0) throw cannotModerate();
                const r = vs.requests.get(uuidParam(ctx, "request"));
                if (!r || r.kind !== kind || r.channel_id !== c.id || r.status !== "pending") throw notFound();
                const approve = bool(objectBody(ctx), "approve");
                if (approve === undefined) throw badRequest();
                decide(app, r, approve);
                return ok(moderationRecord(app.store, c.id));
            },
        },
    ];
}

/** Decides a pending request (a moderator's answer, or the control API's). */
export function decide(app: App, r: VoiceRequest, approve: boolean): void {
    r.status = approve ? "approved" : "denied";
    const c = app.store.channels.get(r.channel_id);
    if (c) announceModeration(app, c);
    if (c && approve && r.kind === "mic") app.media?.setSources(c.id, r.user_id, publishSources(app, c, r.user_id, true));
}

function callRoutes(app: App): Route[] {
    const vs = app.store.voice;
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

/** Admission settings, forced blocks, disconnecting and moving: a voice room's moderation. */
function roomModerationRoutes(app: App): Route[] {
    const store = app.store;
    const vs = store.voice;
    const moderator = (ctx: Ctx): Channel => {
        const c = visibleChannel(app, me(ctx), uuidParam(ctx, "channel"));
        if (level(store, c, me(ctx).id) === 0) throw new ApiError(403, "forbidden", "only the channel owner or a moderator can change admission");
        return c;
    };
    const requests = (list: VoiceRequest[]) => list.map((r) => ({ id: r.id, user_id: r.user_id }));
    return [
        {
            method: "GET", pattern: "/channels/{channel}/voice/admission", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = moderator(ctx);
                const m = moderationOf(store, c.id);
                const record: { [key: string]: Json } = {
                    enabled: m.voice_approval, exempt: [...m.exempt],
                    waiting: requests(vs.pending(c.id, "admission")), mic_waiting: requests(vs.pending(c.id, "mic")),
                    approved: requests([...vs.requests.values()].filter((r) => r.channel_id === c.id && r.kind === "admission" && r.status === "approved")),
                };
                if (!store.legacyAdmission) Object.assign(record, { mute_on_join: m.mute_on_join, mic_approval: m.mic_approval });
                return ok(record);
            },
        },
        {
            method: "PUT", pattern: "/channels/{channel}/voice/admission", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = moderator(ctx);
                const body = objectBody(ctx);
                const m = moderationOf(store, c.id);
                m.voice_approval = optionalBool(body, "enabled", m.voice_approval);
                if ("exempt" in body) m.exempt = uuidList(body["exempt"]);
                // Older clients send no microphone settings: those are then off.
                m.mute_on_join = optionalBool(body, "mute_on_join", false);
                m.mic_approval = optionalBool(body, "mic_approval", false);
                c.voice_mute_on_join = m.mute_on_join;
                return ok(announceModeration(app, c));
            },
        },
        {
            method: "PUT", pattern: "/channels/{channel}/voice/blocks/{user}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const { c, target } = moderationTarget(app, ctx);
                if (c.kind !== "voice" || !outranks(store, c, me(ctx), target.id)) throw cannotModerate();
                const body = objectBody(ctx);
                const m = moderationOf(store, c.id);
                const old = m.blocks.find((b) => b.user_id === target.id) ?? { user_id: target.id, mic: false, camera: false };
                const next = { user_id: target.id, mic: optionalBool(body, "mic", old.mic), camera: optionalBool(body, "camera", old.camera) };
                m.blocks = [...m.blocks.filter((b) => b.user_id !== target.id), ...(next.mic || next.camera ? [next] : [])];
                return ok(announceModeration(app, c));
            },
        },
        {
            method: "DELETE", pattern: "/channels/{channel}/voice/participants/{user}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const { c, target } = moderationTarget(app, ctx);
                if (target.id !== me(ctx).id && (c.kind !== "voice" || !outranks(store, c, me(ctx), target.id))) throw new ApiError(403, "forbidden", "cannot disconnect this user");
                if (!removeParticipant(app, c, target.id)) throw new ApiError(404, "not_found", "not in this voice channel");
                return ok(moderationRecord(store, c.id));
            },
        },
        {
            method: "POST", pattern: "/channels/{channel}/voice/move", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const from = visibleChannel(app, who, uuidParam(ctx, "channel"));
                const body = objectBody(ctx);
                const user = store.accounts.get(parseUuid(body["user_id"]) ?? "");
                const to = store.channels.get(parseUuid(body["channel_id"]) ?? "");
                if (!user || !to || !store.canSee(who, to)) throw notFound();
                if (to.kind !== "voice" || to.id === from.id) throw badRequest();
                requirePermission(app, who, to, "CONNECT");
                if (user.id !== who.id && !outranks(store, from, who, user.id)) throw new ApiError(403, "forbidden", "cannot move this user");
                if (!store.canSee(user, to) || !has(store.channelPermissions(user, to), Perm.CONNECT)) throw new ApiError(403, "forbidden", "cannot join the destination");
                if (!vs.participants.get(from.id)?.has(user.id)) throw new ApiError(404, "not_found", "not in this voice channel");
                const move = { from_channel_id: from.id, channel_id: to.id, moved_by: who.id };
                app.gateway.publish((viewer) => (viewer.id === user.id ? { t: "voice_move", d: move } : null));
                return ok(moderationRecord(store, from.id));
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
    const vs = app.store.voice;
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
    const vs = app.store.voice;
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
            // What a real server reports: nothing for a user who refused external AI processing.
            handler: (ctx) => {
                const who = me(ctx);
                const perms = app.store.basePermissions(who);
                const on = app.prefs.consentOf(who.id)["ai"] !== false;
                return ok({ enabled: on, languages: on ? [{ code: "ko", name: "한국어" }, { code: "en", name: "English" }, { code: "zh-CN", name: "중국어 (간체)" }] : [],
                    can_manage_knowledge: on && has(perms, Perm.MANAGE_KNOWLEDGE), can_view_usage: on && has(perms, Perm.VIEW_AI_USAGE), voice_notes: on, suggestions: false });
            },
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
    // Leaving the media room (or losing its signalling) leaves the voice channel for everyone.
    if (app.media) {
        app.media.onLeave = (room, identity) => {
            const c = app.store.channels.get(room);
            if (c) removeParticipant(app, c, identity);
        };
    }
    return [...requestRoutes(app, "admission"), ...requestRoutes(app, "mic"), ...callRoutes(app), ...roomModerationRoutes(app), ...noteRoutes(app)];
}
