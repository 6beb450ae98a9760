// Finding and passing on messages: search, forwarding, reports, and the list and edits of
// saved items and scheduled messages.
import { ApiError, badRequest, noContent, notFound, objectBody, ok } from "../http.js";
import type { Ctx, Route } from "../http.js";
import { formatInstant, parseUuid, uuidv7 } from "../ids.js";
import type { Account, Message } from "../model.js";
import { messageRecord } from "../records.js";
import type { Json } from "../json.js";
import { channelMessage, me, optionalUuid, requirePermission, uuidParam, visibleChannel } from "./common.js";
import type { App } from "./common.js";
import { conversationState, savedRecord, scheduledRecord } from "./conversation.js";

const kDefaultLimit = 20;
/** Largest search page one request may ask for. */
const kMaxLimit = 100;
const kOperator = /^(from|in|has|is|before|after|이전|이후):/;

interface Reports { byUser: Map<string, Set<string>> }
const reportStates = new WeakMap<App, Reports>();
function reports(app: App): Reports {
    let r = reportStates.get(app);
    if (!r) reportStates.set(app, (r = { byUser: new Map() }));
    return r;
}

/** The plain words of a query (quoted runs kept whole), operators left out. */
export function searchWords(q: string): { words: string[]; after: number | null } {
    let after: number | null = null;
    const words: string[] = [];
    for (const m of q.matchAll(/"([^"]*)"|(\S+)/g)) {
        const word = m[1] ?? m[2] ?? "";
        const op = m[2] !== undefined ? kOperator.exec(word) : null;
        if (op) {
            if (op[1] === "after") {
                const at = Date.parse(word.slice(6));
                if (!Number.isNaN(at)) after = at;
            }
            continue;
        }
        if (word) words.push(word.toLowerCase());
    }
    return { words, after };
}

function pageOf(ctx: Ctx): { limit: number; offset: number } {
    const limit = ctx.query.get("limit");
    const offset = ctx.query.get("offset");
    if ((limit !== null && !/^\d+$/.test(limit)) || (offset !== null && !/^\d+$/.test(offset))) throw badRequest();
    return { limit: Math.max(1, Math.min(kMaxLimit, Number(limit ?? kDefaultLimit))), offset: Number(offset ?? 0) };
}

function queryId(ctx: Ctx, key: string): string | null {
    const v = ctx.query.get(key);
    if (v === null || v === "") return null;
    const id = parseUuid(v);
    if (id === null) throw badRequest();
    return id;
}

/** Visible, undeleted messages matching the query and filters, newest first. */
function matching(app: App, ctx: Ctx, texts: (m: Message) => string[]): Message[] {
    const who = me(ctx);
    const { words, after } = searchWords(ctx.query.get("q") ?? "");
    const channelId = queryId(ctx, "channel_id");
    const authorId = queryId(ctx, "author_id");
    return [...app.store.messages.values()]
        .filter((m) => m.deleted === null && (channelId === null || m.channel_id === channelId) && (authorId === null || m.author_id === authorId))
        .filter((m) => after === null || m.created_at >= after)
        .filter((m) => {
            const c = app.store.channels.get(m.channel_id);
            return !!c && app.store.canSee(who, c);
        })
        .filter((m) => {
            const hay = texts(m).map((t) => t.toLowerCase());
            return words.every((w) => hay.some((t) => t.includes(w)));
        })
        .sort((a, b) => (a.id < b.id ? 1 : -1));
}

function reason(value: unknown): string {
    if (typeof value !== "string" || !["harassment", "spam", "sexual", "privacy", "other"].includes(value)) throw badRequest();
    return value;
}

/** Refuses when the message was edited since the client showed it. */
function unchanged(m: Message, editedAt: unknown): void {
    const now = m.edited_at === null ? null : formatInstant(m.edited_at);
    if (now !== (editedAt ?? null)) throw new ApiError(409, "stale", "원본이 변경되었습니다.");
}

function ownSaved(app: App, who: Account, ctx: Ctx) {
    const item = conversationState(app).saved.get(uuidParam(ctx, "saved"));
    if (!item || item.user_id !== who.id) throw notFound();
    return item;
}

function ownScheduled(app: App, who: Account, ctx: Ctx) {
    const item = conversationState(app).scheduled.get(uuidParam(ctx, "scheduled"));
    if (!item || item.user_id !== who.id) throw notFound();
    return item;
}

function toOwner(app: App, who: Account, t: string, d: Json): void {
    app.gateway.publish((viewer) => (viewer.id === who.id ? { t, d } : null));
}

export function findingRoutes(app: App): Route[] {
    return [
        {
            method: "GET", pattern: "/search", mode: "sealed", auth: true,
            handler: (ctx) => {
                const { limit, offset } = pageOf(ctx);
                const hits = matching(app, ctx, (m) => [m.content]);
                return ok({ messages: hits.slice(offset, offset + limit).map((m) => messageRecord(app.store, m)), total: hits.length });
            },
        },
        {
            method: "GET", pattern: "/search/files", mode: "sealed", auth: true,
            handler: (ctx) => {
                const { limit, offset } = pageOf(ctx);
                const withFiles = matching(app, ctx, (m) => m.attachments.map((id) => app.store.attachments.get(id)?.filename ?? ""));
                const files = withFiles.flatMap((m) => m.attachments.flatMap((id) => {
                    const a = app.store.attachments.get(id);
                    return a ? [{
                        id: a.id, source: "server", filename: a.filename, content_type: a.content_type, size: a.data.length, author_id: m.author_id,
                        author_name: m.author_name, channel_id: m.channel_id, message_id: m.id, thread_id: m.thread_id,
                        created_at: new Date(m.created_at).toISOString(), withdrawn: false, snippet: null,
                    } as Json] : [];
                }));
                return ok({ files: files.slice(offset, offset + limit), total: files.length });
            },
        },
        {
            method: "POST", pattern: "/channels/{channel}/messages/{message}/forward", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const source = visibleChannel(app, who, uuidParam(ctx, "channel"));
                const m = channelMessage(app, source, uuidParam(ctx, "message"));
                if (m.deleted !== null) throw notFound();
                const body = objectBody(ctx);
                unchanged(m, body["edited_at"]);
                const target = visibleChannel(app, who, optionalUuid(body["channel_id"]) ?? "");
                requirePermission(app, who, target, "SEND_MESSAGES");
                const files = body["include_files"] === true;
                if (files && m.attachments.length) requirePermission(app, who, target, "ATTACH_FILES");
                const copy: Message = {
                    ...m, id: uuidv7(), channel_id: target.id, author_id: who.id, author_name: who.display_name, author_avatar: who.avatar_url,
                    author_is_bot: false, attachments: [], p2p_files: [], created_at: Date.now(), edited_at: null, thread_id: null,
                    also_in_channel: false, reactions: new Map(), reply_to: null, mentions: [], buttons: [],
                };
                if (files) {
                    for (const id of m.attachments) {
                        const a = app.store.attachments.get(id);
                        if (!a) continue;
                        const dup = { ...a, id: uuidv7(), channel_id: target.id, uploader_id: who.id, message_id: copy.id };
                        app.store.attachments.set(dup.id, dup);
                        copy.attachments.push(dup.id);
                    }
                }
                app.store.messages.set(copy.id, copy);
                const record = { ...(messageRecord(app.store, copy) as Record<string, Json>), forwarded_from: { author_name: m.author_name, created_at: new Date(m.created_at).toISOString() } };
                app.gateway.publish((viewer) => (app.store.canSee(viewer, target) ? { t: "message_create", d: record } : null));
                return noContent();
            },
        },
        {
            method: "POST", pattern: "/channels/{channel}/messages/{message}/reports", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const c = visibleChannel(app, who, uuidParam(ctx, "channel"));
                const m = channelMessage(app, c, uuidParam(ctx, "message"));
                const body = objectBody(ctx);
                const why = reason(body["reason"]);
                const details = typeof body["details"] === "string" ? body["details"].trim() : "";
                if (details.length > 500 || (why === "other" && !details)) throw badRequest();
                unchanged(m, body["edited_at"]);
                const mine = reports(app).byUser.get(who.id) ?? new Set<string>();
                reports(app).byUser.set(who.id, mine);
                const duplicate = mine.has(m.id);
                mine.add(m.id);
                return ok({ duplicate });
            },
        },
        {
            method: "GET", pattern: "/users/@me/saved", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const entries = [...conversationState(app).saved.values()].filter((s) => s.user_id === who.id).map((item) => {
                    const m = app.store.messages.get(item.message_id);
                    const c = m ? app.store.channels.get(m.channel_id) : undefined;
                    const visible = m && m.deleted === null && c && app.store.canSee(who, c);
                    return { item: savedRecord(item), ...(visible ? { message: messageRecord(app.store, m) } : {}) } as Json;
                });
                return ok(entries);
            },
        },
        {
            method: "PATCH", pattern: "/users/@me/saved/{saved}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const item = ownSaved(app, who, ctx);
                const body = objectBody(ctx);
                if ("completed" in body) {
                    if (typeof body["completed"] !== "boolean") throw badRequest();
                    item.completed_at = body["completed"] ? new Date().toISOString() : null;
                }
                if ("remind_at" in body) {
                    const at = body["remind_at"];
                    if (at !== null && (typeof at !== "string" || Number.isNaN(Date.parse(at)))) throw badRequest();
                    item.remind_at = at;
                }
                toOwner(app, who, "saved_upsert", savedRecord(item));
                return noContent();
            },
        },
        {
            method: "PATCH", pattern: "/scheduled/{scheduled}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const item = ownScheduled(app, who, ctx);
                const body = objectBody(ctx);
                if ("content" in body) {
                    if (typeof body["content"] !== "string" || !body["content"].trim()) throw badRequest();
                    item.content = body["content"];
                }
                if ("send_at" in body) {
                    if (typeof body["send_at"] !== "string" || !(Date.parse(body["send_at"]) > Date.now())) throw badRequest();
                    item.send_at = body["send_at"];
                }
                toOwner(app, who, "scheduled_upsert", scheduledRecord(item));
                return noContent();
            },
        },
        {
            method: "DELETE", pattern: "/scheduled/{scheduled}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const item = ownScheduled(app, who, ctx);
                conversationState(app).scheduled.delete(item.id);
                toOwner(app, who, "scheduled_remove", { id: item.id });
                return noContent();
            },
        },
    ];
}
