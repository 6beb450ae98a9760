// Messages: history pages, sending, editing, deleting, threads and reactions.
import { ApiError, badRequest, noContent, notFound, objectBody, ok } from "../http.js";
import type { Ctx, Route } from "../http.js";
import { parseUuid, uuidv7 } from "../ids.js";
import type { Account, Channel, Message } from "../model.js";
import { has, Perm } from "../perms.js";
import { messageRecord, reactionList } from "../records.js";
import type { ServerEvent } from "../gateway.js";
import { Text } from "../texts.js";
import { channelMessage, me, optionalBool, optionalUuid, requirePermission, uuidList, uuidParam, visibleChannel } from "./common.js";
import type { App } from "./common.js";

export const kDefaultPageSize = 50;
/** Largest page one history request may ask for. */
export const kMaxPageSize = 100;

function queryUuid(ctx: Ctx, key: string): string | null {
    const v = ctx.query.get(key);
    if (v === null) return null;
    const id = parseUuid(v);
    if (id === null) throw badRequest();
    return id;
}

/** A page of the main timeline, oldest first: before/after an id, around one (centred), or the newest. */
export function page(list: Message[], q: { before: string | null; after: string | null; around: string | null; limit: number }): Message[] {
    if (q.around !== null) {
        const older = list.filter((m) => m.id < q.around!);
        const rest = list.filter((m) => m.id >= q.around!);
        const olderCount = Math.min(older.length, Math.floor(q.limit / 2));
        const picked = older.slice(older.length - olderCount).concat(rest.slice(0, q.limit - olderCount));
        return picked;
    }
    let window = list;
    if (q.after !== null) {
        window = window.filter((m) => m.id > q.after!);
        if (q.before !== null) window = window.filter((m) => m.id < q.before!);
        return window.slice(0, q.limit);
    }
    if (q.before !== null) window = window.filter((m) => m.id < q.before!);
    return window.slice(Math.max(0, window.length - q.limit));
}

function pageLimit(ctx: Ctx): number {
    const raw = ctx.query.get("limit");
    if (raw === null) return kDefaultPageSize;
    if (!/^\d+$/.test(raw)) throw badRequest();
    return Math.max(1, Math.min(kMaxPageSize, Number(raw)));
}

/** Users named as "@username" in the text, each once, in order of first mention. */
function mentionsOf(app: App, content: string): string[] {
    const out: string[] = [];
    for (const m of content.matchAll(/@([A-Za-z0-9._-]+)/g)) {
        const name = m[1]!.toLowerCase();
        const a = [...app.store.accounts.values()].find((x) => x.username.toLowerCase() === name);
        if (a && !out.includes(a.id)) out.push(a.id);
    }
    return out;
}

function publishToChannel(app: App, c: Channel, build: () => ServerEvent): void {
    app.gateway.publish((viewer) => (app.store.canSee(viewer, c) ? build() : null));
}

export function announce(app: App, c: Channel, t: string, m: Message): void {
    publishToChannel(app, c, () => ({ t, d: messageRecord(app.store, m) }));
}

function sendMessage(app: App, who: Account, c: Channel, body: Record<string, unknown>): Message {
    const content = body["content"] === undefined ? "" : body["content"];
    if (typeof content !== "string") throw badRequest();
    const threadId = optionalUuid(body["thread_id"]);
    requirePermission(app, who, c, threadId !== null ? "SEND_IN_THREADS" : "SEND_MESSAGES");
    if (threadId !== null) {
        const root = app.store.messages.get(threadId);
        if (!root || root.channel_id !== c.id || root.thread_id !== null) throw badRequest();
    }
    const replyTo = optionalUuid(body["reply_to"]);
    if (replyTo !== null && app.store.messages.get(replyTo)?.channel_id !== c.id) throw badRequest();
    const attachmentIds = uuidList(body["attachment_ids"]);
    for (const id of attachmentIds) {
        const att = app.store.attachments.get(id);
        if (!att || att.channel_id !== c.id || att.uploader_id !== who.id || att.message_id !== null) {
            throw new ApiError(400, "bad_attachment", Text.badAttachment);
        }
    }
    const p2pFiles = body["p2p_files"] ?? [];
    if (!Array.isArray(p2pFiles)) throw badRequest();
    if (p2pFiles.length > 0) requirePermission(app, who, c, "SHARE_P2P");
    if (content.trim() === "" && attachmentIds.length === 0 && p2pFiles.length === 0) throw new ApiError(400, "empty_message", Text.emptyMessage);
    const perms = app.store.channelPermissions(who, c);
    const embeds = body["embeds"] ?? [];
    const buttons = body["buttons"] ?? [];
    if (!Array.isArray(embeds) || !Array.isArray(buttons)) throw badRequest();
    const m: Message = {
        id: uuidv7(), channel_id: c.id, author_id: who.id, author_name: who.display_name, author_avatar: who.avatar_url,
        author_is_bot: who.is_bot, content, embeds, mentions: mentionsOf(app, content),
        mention_everyone: /@everyone\b/.test(content) && has(perms, Perm.MENTION_EVERYONE),
        mention_here: /@here\b/.test(content) && has(perms, Perm.MENTION_EVERYONE),
        reply_to: replyTo, attachments: attachmentIds, p2p_files: p2pFiles, created_at: Date.now(), edited_at: null,
        thread_id: threadId, also_in_channel: threadId !== null && optionalBool(body, "also_in_channel", false),
        reactions: new Map(), buttons, deleted: null,
    };
    for (const id of attachmentIds) app.store.attachments.get(id)!.message_id = m.id;
    app.store.messages.set(m.id, m);
    return m;
}

function deleteMessage(app: App, who: Account, c: Channel, m: Message): void {
    if (m.author_id !== who.id) requirePermission(app, who, c, "MANAGE_MESSAGES");
    // A thread's first message stays as a deletion note while replies hang on it.
    if (m.thread_id === null && app.store.replies(m.id).some((r) => r.deleted === null)) {
        m.deleted = { at: Date.now(), by: who.id };
        announce(app, c, "message_update", m);
        return;
    }
    app.store.messages.delete(m.id);
    for (const id of m.attachments) app.store.attachments.delete(id);
    publishToChannel(app, c, () => ({ t: "message_delete", d: { channel_id: c.id, message_id: m.id } }));
    const root = m.thread_id !== null ? app.store.messages.get(m.thread_id) : undefined;
    if (root) announce(app, c, "message_update", root);
}

function reactionTarget(app: App, ctx: Ctx): { c: Channel; m: Message; emoji: string } {
    const c = visibleChannel(app, me(ctx), uuidParam(ctx, "channel"));
    const m = channelMessage(app, c, uuidParam(ctx, "message"));
    const emoji = ctx.params["emoji"] ?? "";
    if (emoji === "" || m.deleted !== null) throw badRequest();
    return { c, m, emoji };
}

function announceReactions(app: App, c: Channel, m: Message): void {
    publishToChannel(app, c, () => ({ t: "reaction_update", d: { channel_id: c.id, message_id: m.id, reactions: reactionList(m) } }));
}

export function messageRoutes(app: App): Route[] {
    return [
        {
            method: "GET", pattern: "/channels/{channel}/messages", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = visibleChannel(app, me(ctx), uuidParam(ctx, "channel"));
                const q = { before: queryUuid(ctx, "before"), after: queryUuid(ctx, "after"), around: queryUuid(ctx, "around"), limit: pageLimit(ctx) };
                return ok(page(app.store.timeline(c.id), q).map((m) => messageRecord(app.store, m)));
            },
        },
        {
            method: "POST", pattern: "/channels/{channel}/messages", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = visibleChannel(app, me(ctx), uuidParam(ctx, "channel"));
                const m = sendMessage(app, me(ctx), c, objectBody(ctx));
                announce(app, c, "message_create", m);
                if (m.thread_id !== null) announce(app, c, "message_update", app.store.messages.get(m.thread_id)!);
                return ok(messageRecord(app.store, m));
            },
        },
        {
            method: "PATCH", pattern: "/channels/{channel}/messages/{message}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = visibleChannel(app, me(ctx), uuidParam(ctx, "channel"));
                const m = channelMessage(app, c, uuidParam(ctx, "message"));
                if (m.deleted !== null) throw notFound();
                if (m.author_id !== me(ctx).id) throw new ApiError(403, "forbidden", Text.notAuthor);
                const body = objectBody(ctx);
                const content = body["content"];
                if (content !== undefined && content !== null) {
                    if (typeof content !== "string") throw badRequest();
                    m.content = content;
                }
                for (const key of ["embeds", "buttons"] as const) {
                    const v = body[key];
                    if (v === undefined || v === null) continue;
                    if (!Array.isArray(v)) throw badRequest();
                    m[key] = v;
                }
                m.edited_at = Date.now();
                announce(app, c, "message_update", m);
                return ok(messageRecord(app.store, m));
            },
        },
        {
            method: "DELETE", pattern: "/channels/{channel}/messages/{message}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = visibleChannel(app, me(ctx), uuidParam(ctx, "channel"));
                deleteMessage(app, me(ctx), c, channelMessage(app, c, uuidParam(ctx, "message")));
                return noContent();
            },
        },
        {
            method: "GET", pattern: "/channels/{channel}/messages/{message}/thread", mode: "sealed", auth: true,
            handler: (ctx) => {
                const c = visibleChannel(app, me(ctx), uuidParam(ctx, "channel"));
                const root = channelMessage(app, c, uuidParam(ctx, "message"));
                // The root first, then its replies.
                return ok([root, ...app.store.replies(root.id)].map((m) => messageRecord(app.store, m)));
            },
        },
        {
            method: "PUT", pattern: "/channels/{channel}/messages/{message}/reactions/{emoji}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const { c, m, emoji } = reactionTarget(app, ctx);
                requirePermission(app, me(ctx), c, "ADD_REACTIONS");
                const users = m.reactions.get(emoji) ?? [];
                if (!users.includes(me(ctx).id)) {
                    m.reactions.set(emoji, [...users, me(ctx).id]);
                    announceReactions(app, c, m);
                }
                return noContent();
            },
        },
        {
            method: "DELETE", pattern: "/channels/{channel}/messages/{message}/reactions/{emoji}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const { c, m, emoji } = reactionTarget(app, ctx);
                const users = m.reactions.get(emoji);
                if (users?.includes(me(ctx).id)) {
                    const rest = users.filter((u) => u !== me(ctx).id);
                    if (rest.length === 0) m.reactions.delete(emoji);
                    else m.reactions.set(emoji, rest);
                    announceReactions(app, c, m);
                }
                return noContent();
            },
        },
    ];
}
