// Wire records as the client reads them: every key in its declared order, null for an absent
// optional value except where a record leaves a key out.
import { formatInstant } from "./ids.js";
import { Text } from "./texts.js";
import type { Json } from "./json.js";
import { moderationOf } from "./model.js";
import type { Account, Attachment, Category, Channel, Message, Overwrite, Role, Store, Webhook } from "./model.js";

export interface Presence {
    online: boolean;
    auto_away: boolean;
}

export function userRecord(a: Account): Json {
    return { id: a.id, username: a.username, display_name: a.display_name, avatar_url: a.avatar_url, is_bot: a.is_bot };
}

export function meRecord(store: Store, a: Account): Json {
    return {
        invisible: a.invisible,
        visibility_revision: a.visibility_revision,
        user: userRecord(a),
        email: a.email,
        role_ids: [...a.role_ids],
        permissions: store.basePermissions(a),
    };
}

export function profileRecord(a: Account): Json {
    const p = a.profile;
    return {
        job_grade: p.job_grade,
        title: p.title,
        department: p.department,
        responsibilities: p.responsibilities ?? null,
        work_location: p.work_location ?? null,
        work_hours: p.work_hours ?? null,
        bio: p.bio ?? null,
        org_unit_id: p.org_unit_id ?? null,
        phone: p.phone,
        mobile: p.mobile ?? null,
        email: p.email,
        timezone: p.timezone,
        status: p.status
            ? { emoji: p.status.emoji, text: p.status.text, expires_at: p.status.expires_at === null ? null : formatInstant(p.status.expires_at) }
            : null,
        away: p.away,
        dnd_until: p.dnd_until == null ? null : formatInstant(p.dnd_until),
        dnd_schedule: p.dnd_schedule ? { start: p.dnd_schedule.start, end: p.dnd_schedule.end } : null,
    };
}

export function memberRecord(a: Account, presence: Presence): Json {
    return {
        user: userRecord(a),
        role_ids: [...a.role_ids],
        online: presence.online,
        auto_away: presence.auto_away,
        is_disabled: a.is_disabled,
        profile: profileRecord(a),
    };
}

export function roleRecord(r: Role): Json {
    return {
        id: r.id,
        name: r.name,
        color: r.color,
        position: r.position,
        permissions: r.permissions,
        is_default: r.is_default,
        managed_by: null,
    };
}

export function channelRecord(store: Store, c: Channel, viewer: Account): Json {
    const membership = c.members.get(viewer.id);
    const out: { [key: string]: Json } = {
        id: c.id,
        kind: c.kind,
        name: c.name,
        topic: c.topic,
        position: c.position,
        is_private: c.is_private,
        org_unit_id: c.org_unit_id,
        recipients: c.kind === "dm" ? [...c.members.keys()].flatMap((id) => {
            const a = store.accounts.get(id);
            return a ? [userRecord(a)] : [];
        }) : [],
        my_permissions: store.channelPermissions(viewer, c),
        membership: membership
            ? { starred: membership.starred, muted: membership.muted, notify_all: membership.notify_all, section_id: membership.section_id ?? null }
            : null,
    };
    if (c.category_id !== null) out["category_id"] = c.category_id;
    return out;
}

/** `url` only in the answer that creates the webhook: it carries the posting secret. */
export function webhookRecord(w: Webhook, url: string | null = null): Json {
    return {
        id: w.id, channel_id: w.channel_id, name: w.name, avatar_url: w.avatar_url, created_by: w.created_by,
        created_at: formatInstant(w.created_at), url, pending_url: w.pending_url === true,
    };
}

export function overwriteRecord(o: Overwrite): Json {
    return { kind: o.kind, target_id: o.target_id, allow: o.allow, deny: o.deny };
}

export function attachmentRecord(att: Attachment): Json {
    const record: Record<string, Json> = { id: att.id, filename: att.filename, content_type: att.content_type, size: att.data.length };
    if (att.retention) record["retention"] = { expires_at: formatInstant(att.retention.expires_at), extensions: att.retention.extensions };
    return record;
}

function threadSummary(store: Store, m: Message): Json {
    const replies = store.replies(m.id).filter((r) => r.deleted === null);
    if (replies.length === 0) return null;
    const participants: string[] = [];
    for (const r of replies) {
        if (r.author_id !== null && !participants.includes(r.author_id)) participants.push(r.author_id);
    }
    return {
        reply_count: replies.length,
        last_reply_at: formatInstant(replies[replies.length - 1]!.created_at),
        participant_ids: participants,
    };
}

function replyPreview(store: Store, m: Message): Json {
    if (m.reply_to === null) return null;
    const target = store.messages.get(m.reply_to);
    if (!target || target.deleted !== null) return null;
    let excerpt = target.content;
    if (excerpt === "" && target.attachments.length > 0) {
        const first = store.attachments.get(target.attachments[0]!);
        excerpt = first ? (first.content_type.startsWith("image/") ? Text.photoExcerpt : first.filename) : "";
    }
    if (excerpt === "") excerpt = Text.messageExcerpt;
    return {
        author_id: target.author_id,
        author_name: target.author_name,
        excerpt: [...excerpt].slice(0, 160).join(""),
        thread_id: target.also_in_channel ? null : target.thread_id,
    };
}

export function messageRecord(store: Store, m: Message): Json {
    return {
        id: m.id,
        channel_id: m.channel_id,
        author: { user_id: m.author_id, webhook_id: null, name: m.author_name, avatar_url: m.author_avatar, is_bot: m.author_is_bot },
        content: m.deleted ? "" : m.content,
        embeds: m.embeds as Json[],
        mentions: [...m.mentions],
        mention_everyone: m.mention_everyone,
        reply_to: m.reply_to,
        attachments: m.attachments.flatMap((id) => {
            const att = store.attachments.get(id);
            return att ? [attachmentRecord(att)] : [];
        }),
        p2p_files: m.p2p_files as Json[],
        created_at: formatInstant(m.created_at),
        edited_at: m.edited_at === null ? null : formatInstant(m.edited_at),
        thread_id: m.thread_id,
        also_in_channel: m.also_in_channel,
        thread: threadSummary(store, m),
        reactions: reactionList(m),
        mention_here: m.mention_here,
        buttons: m.buttons as Json[],
        command: null,
        deleted: m.deleted ? { deleted_at: formatInstant(m.deleted.at), deleted_by: m.deleted.by } : null,
        reply_preview: replyPreview(store, m),
        chat_tool: (m.chat_tool ?? null) as Json,
    };
}

export function reactionList(m: Message): Json[] {
    return [...m.reactions.entries()].map(([emoji, users]) => ({ emoji, count: users.length, user_ids: [...users] }));
}

export function readStateRecord(store: Store, c: Channel): Json {
    const timeline = store.timeline(c.id);
    const last = timeline.length > 0 ? timeline[timeline.length - 1]!.id : null;
    return { channel_id: c.id, last_read_id: last, last_message_id: last, mention_count: 0, unread_count: 0 };
}

export function errorBody(code: string, message: string): Json {
    return { code, message };
}

export function categoryRecord(c: Category): Json {
    return { id: c.id, name: c.name, position: c.position };
}

export function categoryList(store: Store): Json {
    return [...store.categories.values()].sort((a, b) => a.position - b.position).map(categoryRecord);
}

export function moderationRecord(store: Store, channelId: string): Json {
    const m = moderationOf(store, channelId);
    return {
        channel_id: channelId, voice_approval: m.voice_approval, voice_waiting: store.voice.pending(channelId).length > 0,
        owner_id: m.owner_id, moderators: [...m.moderators], blocks: m.blocks.map((b) => ({ ...b })),
    };
}

export function moderationList(store: Store, channels: Channel[]): Json {
    return channels.filter((c) => c.kind !== "dm").map((c) => moderationRecord(store, c.id));
}
