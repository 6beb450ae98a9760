// Conversation extras: joining, saved items, hiding, receipts, message buttons, slash
// commands, scheduled messages, polls and ladders, and a task stub.
import { ApiError, badRequest, noContent, notFound, objectBody, ok } from "../http.js";
import type { Ctx, Route } from "../http.js";
import { uuidv7 } from "../ids.js";
import type { Account, Channel, Message } from "../model.js";
import { channelRecord, messageRecord } from "../records.js";
import type { Json } from "../json.js";
import { announceChannel, viewers } from "./channels.js";
import { channelMessage, me, optionalUuid, requirePermission, uuidList, uuidParam, visibleChannel } from "./common.js";
import type { App } from "./common.js";

/** Largest number of ids one hide request may carry. */
const kMaxHide = 100;
const kMaxLadderLanes = 12;

interface Saved { id: string; user_id: string; message_id: string; channel_id: string; remind_at: string | null; created_at: string; completed_at?: string | null }

/** The SavedItem record of an item. */
export function savedRecord(item: Saved): Json {
    return { id: item.id, message_id: item.message_id, channel_id: item.channel_id, note: null, remind_at: item.remind_at, reminded_at: null, completed_at: item.completed_at ?? null, created_at: item.created_at };
}
interface Scheduled { id: string; user_id: string; channel_id: string; thread_id: string | null; also_in_channel: boolean; content: string; send_at: string; created_at: string }

/** The ScheduledMessage record of an item, every key in its order. */
export function scheduledRecord(item: Scheduled): Json {
    return { id: item.id, channel_id: item.channel_id, thread_id: item.thread_id, also_in_channel: item.also_in_channel, content: item.content, send_at: item.send_at, created_at: item.created_at };
}
interface PollState { votes: Map<string, number[]> }

/** Per-server state of these routes; the next drawn ladder can be fixed by the control API. */
export class ConversationState {
    saved = new Map<string, Saved>();
    scheduled = new Map<string, Scheduled>();
    hidden = new Map<string, Set<string>>();
    polls = new Map<string, PollState>();
    nextLadder: number[][] | null = null;
}

const states = new WeakMap<App, ConversationState>();
export function conversationState(app: App): ConversationState {
    let s = states.get(app);
    if (!s) states.set(app, (s = new ConversationState()));
    return s;
}

function target(app: App, ctx: Ctx): { c: Channel; m: Message } {
    const c = visibleChannel(app, me(ctx), uuidParam(ctx, "channel"));
    return { c, m: channelMessage(app, c, uuidParam(ctx, "message")) };
}

function publishMessage(app: App, c: Channel, t: string, m: Message): void {
    app.gateway.publish((viewer) => (app.store.canSee(viewer, c) ? { t, d: messageRecord(app.store, m) } : null));
}

function ephemeral(c: Channel, content: string): Json {
    return {
        id: uuidv7(), channel_id: c.id, author: { user_id: null, webhook_id: null, name: "Kelvo", avatar_url: null, is_bot: true },
        content, embeds: [], mentions: [], mention_everyone: false, reply_to: null, attachments: [], p2p_files: [],
        created_at: new Date().toISOString(), edited_at: null, thread_id: null, also_in_channel: false, thread: null, reactions: [],
        mention_here: false, buttons: [], command: null, deleted: null, reply_preview: null, chat_tool: null,
    };
}

function pollOf(m: Message): Record<string, unknown> {
    const tool = m.chat_tool;
    if (!tool || tool["kind"] !== "poll") throw notFound();
    return tool;
}

function pollRecord(app: App, m: Message, viewer: Account): Json {
    const tool = pollOf(m);
    const state = conversationState(app).polls.get(m.id) ?? { votes: new Map() };
    const voters = tool["anonymous"] ? undefined : [...state.votes.entries()].map(([user, choices]) => [user, choices] as Json);
    return { poll: tool as Json, mine: state.votes.get(viewer.id) ?? [], ...(voters ? { voters } : {}) };
}

function drawLadder(app: App, lanes: number): number[][] {
    const fixed = conversationState(app).nextLadder;
    conversationState(app).nextLadder = null;
    if (fixed) return fixed;
    return Array.from({ length: 6 }, () => {
        const row: number[] = [];
        for (let c = 0; c < lanes - 1; c++) if (Math.random() < 0.4 && !row.includes(c - 1)) row.push(c);
        return row;
    });
}

/** The lane a player starting at `lane` reaches. */
export function ladderSlot(rows: number[][], lanes: number, lane: number): number {
    let at = lane;
    for (const row of rows) {
        if (row.includes(at) && at < lanes - 1) at++;
        else if (row.includes(at - 1)) at--;
    }
    return at;
}

function postChatTool(app: App, who: Account, c: Channel, body: Record<string, unknown>): Message {
    const tool = body["tool"];
    if (!tool || typeof tool !== "object") throw badRequest();
    const t = tool as Record<string, unknown>;
    const threadId = optionalUuid(body["thread_id"]);
    requirePermission(app, who, c, threadId ? "SEND_IN_THREADS" : "SEND_MESSAGES");
    let chat: Record<string, unknown>;
    if (t["kind"] === "poll") {
        const options = t["options"];
        if (typeof t["title"] !== "string" || !Array.isArray(options) || options.length < 2 || options.length > 12) throw badRequest();
        chat = { kind: "poll", title: t["title"], options, multiple: !!t["multiple"], anonymous: t["anonymous"] !== false, deadline: t["deadline"] ?? null,
            closed: false, participants: 0, counts: options.map(() => 0), version: 1 };
    } else if (t["kind"] === "ladder") {
        const players = t["players"];
        const prizes = t["prizes"];
        if (!Array.isArray(players) || !Array.isArray(prizes) || players.length < 2 || players.length > kMaxLadderLanes || prizes.length !== players.length) throw badRequest();
        chat = { kind: "ladder", title: t["title"] ?? "", players, rows: drawLadder(app, players.length), prizes };
    } else throw badRequest();
    const m: Message = {
        id: uuidv7(), channel_id: c.id, author_id: who.id, author_name: who.display_name, author_avatar: who.avatar_url, author_is_bot: who.is_bot,
        content: "", embeds: [], mentions: [], mention_everyone: false, mention_here: false, reply_to: optionalUuid(body["reply_to"]), attachments: [],
        p2p_files: [], created_at: Date.now(), edited_at: null, thread_id: threadId, also_in_channel: !!threadId && body["also_in_channel"] === true,
        reactions: new Map(), buttons: [], deleted: null, chat_tool: chat,
    };
    app.store.messages.set(m.id, m);
    return m;
}

function pollRecordOnly(m: Message): Json {
    // Prizes of ladders stay on the server; polls carry nothing hidden.
    return pollOf(m) as Json;
}

function vote(app: App, who: Account, c: Channel, m: Message, choices: unknown): Json {
    const tool = pollOf(m);
    const options = tool["options"] as unknown[];
    if (tool["closed"]) throw new ApiError(400, "poll_closed", "마감된 투표입니다.");
    if (!Array.isArray(choices) || choices.some((i) => !Number.isInteger(i) || i < 0 || i >= options.length)) throw badRequest();
    if (!tool["multiple"] && choices.length > 1) throw badRequest();
    requirePermission(app, who, c, m.thread_id ? "SEND_IN_THREADS" : "SEND_MESSAGES");
    const state = conversationState(app).polls.get(m.id) ?? { votes: new Map<string, number[]>() };
    conversationState(app).polls.set(m.id, state);
    if (choices.length) state.votes.set(who.id, [...new Set(choices as number[])]);
    else state.votes.delete(who.id);
    const counts = options.map(() => 0);
    for (const list of state.votes.values()) for (const i of list) counts[i]!++;
    m.chat_tool = { ...tool, counts, participants: state.votes.size, version: Number(tool["version"] ?? 0) + 1 };
    publishMessage(app, c, "message_update", m);
    return pollRecordOnly(m);
}

export function conversationRoutes(app: App): Route[] {
    const st = () => conversationState(app);
    app.gateway.ownLists = (who) => ({
        saved: [...st().saved.values()].filter((x) => x.user_id === who.id).map(savedRecord),
        scheduled: [...st().scheduled.values()].filter((x) => x.user_id === who.id).map(scheduledRecord),
    });
    return [
        {
            method: "PUT", pattern: "/channels/{channel}/members/@me", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const c = visibleChannel(app, who, uuidParam(ctx, "channel"));
                if (c.kind === "dm") throw badRequest();
                const before = viewers(app, c);
                if (!c.members.has(who.id)) c.members.set(who.id, { starred: false, muted: false, notify_all: false });
                announceChannel(app, c, before);
                return ok(channelRecord(app.store, c, who));
            },
        },
        {
            method: "POST", pattern: "/users/@me/saved", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const body = objectBody(ctx);
                const m = app.store.messages.get(optionalUuid(body["message_id"]) ?? "");
                if (!m) throw notFound();
                visibleChannel(app, who, m.channel_id);
                const remind = body["remind_at"];
                if (remind !== undefined && remind !== null && (typeof remind !== "string" || Number.isNaN(Date.parse(remind)))) throw badRequest();
                const existing = [...st().saved.values()].find((s) => s.user_id === who.id && s.message_id === m.id);
                const item: Saved = existing ?? { id: uuidv7(), user_id: who.id, message_id: m.id, channel_id: m.channel_id, remind_at: null, created_at: new Date().toISOString() };
                item.remind_at = typeof remind === "string" ? remind : item.remind_at;
                st().saved.set(item.id, item);
                const record = savedRecord(item);
                app.gateway.publish((viewer) => (viewer.id === who.id ? { t: "saved_upsert", d: record } : null));
                return ok(record);
            },
        },
        {
            method: "DELETE", pattern: "/users/@me/saved/{saved}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const id = uuidParam(ctx, "saved");
                const item = st().saved.get(id);
                if (!item || item.user_id !== who.id) throw notFound();
                st().saved.delete(id);
                app.gateway.publish((viewer) => (viewer.id === who.id ? { t: "saved_remove", d: { id } } : null));
                return noContent();
            },
        },
        {
            method: "POST", pattern: "/channels/{channel}/messages/hide", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const c = visibleChannel(app, who, uuidParam(ctx, "channel"));
                const ids = uuidList(objectBody(ctx)["message_ids"]);
                if (ids.length === 0 || ids.length > kMaxHide) throw badRequest();
                for (const id of ids) channelMessage(app, c, id);
                const mine = st().hidden.get(who.id) ?? new Set<string>();
                for (const id of ids) mine.add(id);
                st().hidden.set(who.id, mine);
                return noContent();
            },
        },
        {
            method: "GET", pattern: "/channels/{channel}/messages/{message}/receipts", mode: "sealed", auth: true,
            handler: (ctx) => {
                const { c } = target(app, ctx);
                const who = me(ctx);
                // The dev server keeps no per-user read positions: everyone else is listed unread.
                return ok([...c.members.keys()].filter((id) => id !== who.id).map((id) => ({ user_id: id, read: false })));
            },
        },
        {
            method: "POST", pattern: "/interactions", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const body = objectBody(ctx);
                const m = app.store.messages.get(optionalUuid(body["message_id"]) ?? "");
                if (!m) throw notFound();
                const c = visibleChannel(app, who, m.channel_id);
                const button = (m.buttons as { action_id?: unknown; label?: unknown }[]).find((b) => b?.action_id === body["action_id"]);
                if (!button) throw badRequest();
                return ok({ ephemeral: ephemeral(c, `'${String(button.label ?? "")}' 버튼을 눌렀습니다.`) });
            },
        },
        {
            method: "POST", pattern: "/gtd/tasks", mode: "sealed", auth: true,
            handler: (ctx) => {
                const body = objectBody(ctx);
                return ok({ id: uuidv7(), title: typeof body["title"] === "string" ? body["title"] : "", contexts: [], message_id: optionalUuid(body["message_id"]), done: false });
            },
        },
        {
            method: "POST", pattern: "/channels/{channel}/commands", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const c = visibleChannel(app, who, uuidParam(ctx, "channel"));
                const body = objectBody(ctx);
                const command = body["command"];
                const offset = body["tz_offset_minutes"];
                if (typeof command !== "string" || typeof body["text"] !== "string" || !Number.isInteger(offset)) throw badRequest();
                // The seeded command: answers only the caller, with its local time.
                if (command !== "/echo") throw new ApiError(404, "unknown_command", "알 수 없는 명령입니다.");
                const local = new Date(Date.now() - (offset as number) * 60_000).toISOString().slice(11, 16);
                return ok({ ephemeral: ephemeral(c, `${body["text"]} (${local})`) });
            },
        },
        {
            method: "POST", pattern: "/channels/{channel}/scheduled", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const c = visibleChannel(app, who, uuidParam(ctx, "channel"));
                const body = objectBody(ctx);
                const sendAt = body["send_at"];
                if (typeof body["content"] !== "string" || !body["content"].trim() || typeof sendAt !== "string" || !(Date.parse(sendAt) > Date.now())) throw badRequest();
                requirePermission(app, who, c, "SEND_MESSAGES");
                const threadId = optionalUuid(body["thread_id"]);
                const item: Scheduled = {
                    id: uuidv7(), user_id: who.id, channel_id: c.id, thread_id: threadId, also_in_channel: threadId !== null && body["also_in_channel"] === true,
                    content: body["content"], send_at: sendAt, created_at: new Date().toISOString(),
                };
                st().scheduled.set(item.id, item);
                const record = scheduledRecord(item);
                app.gateway.publish((viewer) => (viewer.id === who.id ? { t: "scheduled_upsert", d: record } : null));
                return ok(record);
            },
        },
        {
            method: "POST", pattern: "/channels/{channel}/chat-tools", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const c = visibleChannel(app, who, uuidParam(ctx, "channel"));
                const m = postChatTool(app, who, c, objectBody(ctx));
                publishMessage(app, c, "message_create", m);
                return ok(messageRecord(app.store, m));
            },
        },
        {
            method: "GET", pattern: "/channels/{channel}/messages/{message}/poll", mode: "sealed", auth: true,
            handler: (ctx) => ok(pollRecord(app, target(app, ctx).m, me(ctx))),
        },
        {
            method: "PUT", pattern: "/channels/{channel}/messages/{message}/poll", mode: "sealed", auth: true,
            handler: (ctx) => {
                const { c, m } = target(app, ctx);
                return ok(vote(app, me(ctx), c, m, objectBody(ctx)["choices"]));
            },
        },
        {
            method: "POST", pattern: "/channels/{channel}/messages/{message}/poll/close", mode: "sealed", auth: true,
            handler: (ctx) => {
                const { c, m } = target(app, ctx);
                const who = me(ctx);
                const tool = pollOf(m);
                if (m.author_id !== who.id) requirePermission(app, who, c, "MANAGE_MESSAGES");
                m.chat_tool = { ...tool, closed: true, version: Number(tool["version"] ?? 0) + 1 };
                publishMessage(app, c, "message_update", m);
                return ok(pollRecordOnly(m));
            },
        },
        {
            method: "GET", pattern: "/channels/{channel}/messages/{message}/ladder/{player}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const { m } = target(app, ctx);
                const tool = m.chat_tool;
                const player = Number(ctx.params["player"]);
                const players = tool?.["players"];
                if (!tool || tool["kind"] !== "ladder" || !Array.isArray(players)) throw notFound();
                if (!Number.isInteger(player) || player < 0 || player >= players.length) throw badRequest();
                const slot = ladderSlot(tool["rows"] as number[][], players.length, player);
                return ok({ slot, prize: ((tool["prizes"] as string[] | undefined) ?? [])[slot] ?? "통과" });
            },
        },
    ];
}

/** Control: `count` more messages in a channel, spread over the past days, oldest first. */
export function seedMessages(app: App, body: Record<string, unknown>, fail: (status: number, message: string) => Error): Json {
    const c = app.store.channels.get(typeof body["channel_id"] === "string" ? body["channel_id"] : "");
    const count = body["count"];
    if (!c) throw fail(404, "no such channel");
    if (typeof count !== "number" || !Number.isInteger(count) || count < 1 || count > 100_000) throw fail(400, "count must be 1 to 100000");
    const authors = [...c.members.keys()].map((id) => app.store.accounts.get(id)).filter((a): a is Account => !!a);
    const start = Date.now() - count * 60_000;
    for (let i = 0; i < count; i++) {
        const a = authors[i % Math.max(1, authors.length)];
        const at = start + i * 60_000;
        const m: Message = {
            id: uuidv7(at), channel_id: c.id, author_id: a?.id ?? null, author_name: a?.display_name ?? "seed", author_avatar: null, author_is_bot: false,
            content: `메시지 ${i + 1}`, embeds: [], mentions: [], mention_everyone: false, mention_here: false, reply_to: null, attachments: [], p2p_files: [],
            created_at: at, edited_at: null, thread_id: null, also_in_channel: false, reactions: new Map(), buttons: [], deleted: null,
        };
        app.store.messages.set(m.id, m);
    }
    return { seeded: count };
}

/** Control: the rows of the next drawn ladder. */
export function fixNextLadder(app: App, body: Record<string, unknown>, fail: (status: number, message: string) => Error): Json {
    const rows = body["rows"];
    if (!Array.isArray(rows) || rows.some((r) => !Array.isArray(r) || r.some((c) => !Number.isInteger(c) || c < 0 || c >= kMaxLadderLanes - 1))) throw fail(400, "rows must be lists of lane indices");
    conversationState(app).nextLadder = rows as number[][];
    return { ok: true };
}
