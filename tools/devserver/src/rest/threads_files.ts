// Attachment retention and its extension, thread following, the user's threads and activity,
// and the control call that seeds attachments.
import { ApiError, badRequest, noContent, notFound, objectBody, ok } from "../http.js";
import type { Route } from "../http.js";
import { formatInstant, uuidv7 } from "../ids.js";
import type { Account, Message } from "../model.js";
import { messageRecord } from "../records.js";
import type { Json } from "../json.js";
import { channelMessage, me, uuidParam, visibleChannel } from "./common.js";
import type { App } from "./common.js";

const kExtendMs = 30 * 86_400_000;
const kMaxExtensions = 3;
const kActivityPage = 50;

interface ThreadsState {
    /** User id to root id to the stored following flag. */
    following: Map<string, Map<string, boolean>>;
    seen: Map<string, number>;
}

const states = new WeakMap<App, ThreadsState>();
function state(app: App): ThreadsState {
    let s = states.get(app);
    if (!s) states.set(app, (s = { following: new Map(), seen: new Map() }));
    return s;
}

function toUser(app: App, who: Account, t: string, d: Json): void {
    app.gateway.publish((viewer) => (viewer.id === who.id ? { t, d } : null));
}

function followFlag(app: App, who: Account, root: Message): boolean {
    const stored = state(app).following.get(who.id)?.get(root.id);
    if (stored !== undefined) return stored;
    return root.author_id === who.id || app.store.replies(root.id).some((r) => r.author_id === who.id);
}

interface ActivityEntry {
    kind: "mention" | "thread_reply" | "reaction";
    message: Message;
    actor_id: string | null;
    emoji: string | null;
    at: number;
}

function activityOf(app: App, who: Account): ActivityEntry[] {
    const out: ActivityEntry[] = [];
    for (const m of app.store.messages.values()) {
        const c = app.store.channels.get(m.channel_id);
        if (!c || m.deleted || !app.store.canSee(who, c)) continue;
        if (m.author_id !== who.id && m.mentions.includes(who.id)) out.push({ kind: "mention", message: m, actor_id: m.author_id, emoji: null, at: m.created_at });
        if (m.thread_id && m.author_id !== who.id) {
            const root = app.store.messages.get(m.thread_id);
            if (root && followFlag(app, who, root)) out.push({ kind: "thread_reply", message: m, actor_id: m.author_id, emoji: null, at: m.created_at });
        }
        if (m.author_id === who.id) {
            for (const [emoji, users] of m.reactions) {
                for (const u of users) if (u !== who.id) out.push({ kind: "reaction", message: m, actor_id: u, emoji, at: m.created_at });
            }
        }
    }
    return out.sort((a, b) => b.at - a.at);
}

export function threadFileRoutes(app: App): Route[] {
    const follow = (on: boolean): Route => ({
        method: on ? "PUT" : "DELETE", pattern: "/channels/{channel}/messages/{message}/follow", mode: "sealed", auth: true,
        handler: (ctx) => {
            const who = me(ctx);
            const c = visibleChannel(app, who, uuidParam(ctx, "channel"));
            const root = channelMessage(app, c, uuidParam(ctx, "message"));
            if (root.thread_id !== null) throw badRequest();
            const mine = state(app).following.get(who.id) ?? new Map<string, boolean>();
            mine.set(root.id, on);
            state(app).following.set(who.id, mine);
            toUser(app, who, "thread_update", { thread_id: root.id, channel_id: c.id, following: on });
            return noContent();
        },
    });
    return [
        {
            method: "POST", pattern: "/attachments/{attachment}/extend", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const att = app.store.attachments.get(uuidParam(ctx, "attachment"));
                if (!att) throw notFound();
                visibleChannel(app, who, att.channel_id);
                if (att.uploader_id !== who.id) throw new ApiError(403, "forbidden", "보낸 사람만 보관 기간을 연장할 수 있습니다.");
                const r = att.retention;
                if (!r) throw badRequest();
                const body = objectBody(ctx);
                if (body["extensions"] !== r.extensions) throw new ApiError(409, "conflict", "보관 기간이 이미 바뀌었습니다.");
                if (r.extensions >= kMaxExtensions) throw new ApiError(400, "limit", "더 이상 연장할 수 없습니다.");
                r.expires_at = Math.max(r.expires_at, Date.now()) + kExtendMs;
                r.extensions += 1;
                return ok({ expires_at: formatInstant(r.expires_at), extensions: r.extensions });
            },
        },
        follow(true),
        follow(false),
        {
            method: "GET", pattern: "/users/@me/threads", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const roots = [...app.store.messages.values()].filter((m) => {
                    const c = app.store.channels.get(m.channel_id);
                    return !!c && m.thread_id === null && app.store.canSee(who, c) && app.store.replies(m.id).length > 0 && followFlag(app, who, m);
                });
                roots.sort((a, b) => b.created_at - a.created_at);
                return ok(roots.map((root) => ({
                    root: messageRecord(app.store, root),
                    replies: app.store.replies(root.id).filter((r) => r.deleted === null).slice(-3).map((r) => messageRecord(app.store, r)),
                })));
            },
        },
        {
            method: "GET", pattern: "/users/@me/activity", mode: "sealed", auth: true,
            handler: (ctx) => {
                const before = ctx.query.get("before");
                const limit = before === null ? Infinity : Date.parse(before);
                if (Number.isNaN(limit)) throw badRequest();
                const list = activityOf(app, me(ctx)).filter((e) => e.at < limit).slice(0, kActivityPage);
                return ok(list.map((e) => ({ kind: e.kind, message: messageRecord(app.store, e.message), actor_id: e.actor_id, emoji: e.emoji, at: formatInstant(e.at) })));
            },
        },
        {
            method: "POST", pattern: "/users/@me/activity/seen", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const previous = state(app).seen.get(who.id) ?? null;
                state(app).seen.set(who.id, Date.now());
                return ok({ previous: previous === null ? null : formatInstant(previous) });
            },
        },
    ];
}

const kSeedKinds: Record<string, { name: (i: number) => string; type: string; data: () => Buffer }> = {
    photo: {
        name: (i) => `사진-${i + 1}.png`,
        type: "image/png",
        data: () => Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==", "base64"),
    },
    text: { name: (i) => `메모-${i + 1}.txt`, type: "text/plain", data: () => Buffer.from("회의 메모\n", "utf8") },
    file: { name: (i) => `자료-${i + 1}.bin`, type: "application/octet-stream", data: () => Buffer.alloc(2048, 7) },
};

/** Control: one message in a channel holding `count` attachments of a kind, optionally expiring. */
export function seedAttachments(app: App, body: Record<string, unknown>, fail: (status: number, message: string) => Error): Json {
    const c = app.store.channels.get(typeof body["channel_id"] === "string" ? body["channel_id"] : "");
    if (!c) throw fail(404, "no such channel");
    const count = body["count"];
    if (typeof count !== "number" || !Number.isInteger(count) || count < 1 || count > 100) throw fail(400, "count must be 1 to 100");
    const kind = kSeedKinds[typeof body["kind"] === "string" ? body["kind"] : "file"];
    if (!kind) throw fail(400, `kind must be one of ${Object.keys(kSeedKinds).join(", ")}`);
    const expires = body["expires_at"];
    const expiresAt = typeof expires === "string" ? Date.parse(expires) : null;
    if (expires !== undefined && expires !== null && (expiresAt === null || Number.isNaN(expiresAt))) throw fail(400, "expires_at must be a date-time");
    const authorId = typeof body["author_id"] === "string" ? body["author_id"] : [...c.members.keys()][0];
    const author = authorId ? app.store.accounts.get(authorId) : undefined;
    if (!author) throw fail(400, "no author");
    const at = Date.now();
    const m: Message = {
        id: uuidv7(at), channel_id: c.id, author_id: author.id, author_name: author.display_name, author_avatar: null, author_is_bot: false,
        content: "", embeds: [], mentions: [], mention_everyone: false, mention_here: false, reply_to: null, attachments: [], p2p_files: [],
        created_at: at, edited_at: null, thread_id: null, also_in_channel: false, reactions: new Map(), buttons: [], deleted: null,
    };
    for (let i = 0; i < count; i++) {
        const att = {
            id: uuidv7(at), channel_id: c.id, uploader_id: author.id, filename: kind.name(i), content_type: kind.type, data: kind.data(), message_id: m.id,
            ...(expiresAt === null ? {} : { retention: { expires_at: expiresAt, extensions: 0 } }),
        };
        app.store.attachments.set(att.id, att);
        m.attachments.push(att.id);
    }
    app.store.messages.set(m.id, m);
    return { message_id: m.id, attachment_ids: m.attachments };
}
