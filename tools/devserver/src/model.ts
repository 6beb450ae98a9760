// In-memory state of the organisation: accounts, sessions, channels, messages and stored files.
import { randomBytes } from "node:crypto";
import { Perm, kAllPermissions, has, union, without } from "./perms.js";
import type { Json } from "./json.js";

export interface Profile {
    job_grade: string | null;
    title: string | null;
    department: string | null;
    phone: string | null;
    email: string | null;
    timezone: string | null;
    status: { emoji: string; text: string; expires_at: number | null } | null;
    away: boolean;
    /** Do-not-disturb until this instant (ms), and the daily quiet window ("HH:MM" texts, kept as given). */
    dnd_until?: number | null;
    dnd_schedule?: { start: string; end: string } | null;
    /** Fields only the profile and organisation screens set. */
    mobile?: string | null;
    org_unit_id?: string | null;
    responsibilities?: string | null;
    work_location?: string | null;
    work_hours?: string | null;
    bio?: string | null;
}

export interface OrgUnit {
    id: string;
    parent_id: string | null;
    name: string;
    position: number;
    leader_id: string | null;
}

export interface UserGroup {
    id: string;
    handle: string;
    name: string;
    description: string;
    member_ids: string[];
}

/** Employment of one account: dates as "YYYY-MM-DD". */
export interface Employment {
    hire_date: string | null;
    resignation_date: string | null;
    /** Earlier periods, kept by a rehire. */
    previous: { hire_date: string | null; resignation_date: string | null }[];
}

export interface Account {
    id: string;
    username: string;
    display_name: string;
    avatar_url: string | null;
    is_bot: boolean;
    email: string | null;
    password: string;
    /** One-time code asked after the password (second factor), when set. */
    otp: string | null;
    /** The password is temporary: sign-in asks for a new one first. */
    must_change_password: boolean;
    role_ids: string[];
    is_disabled: boolean;
    invisible: boolean;
    visibility_revision: number;
    profile: Profile;
}

export interface Role {
    id: string;
    name: string;
    color: number | null;
    position: number;
    permissions: number;
    is_default: boolean;
}

export type ChannelKind = "text" | "voice" | "dm";

export interface Membership {
    starred: boolean;
    muted: boolean;
    notify_all: boolean;
    /** One of the member's own sidebar sections. */
    section_id?: string | null;
}

export interface Channel {
    id: string;
    kind: ChannelKind;
    name: string;
    topic: string | null;
    position: number;
    is_private: boolean;
    org_unit_id: string | null;
    category_id: string | null;
    /** Joined users and their own settings; for a direct conversation the recipients. */
    members: Map<string, Membership>;
    /** Permissions taken from everyone but administrators in this channel. */
    deny_everyone: number;
    /** Role and user overwrites, applied by Store.channelPermissions. */
    overwrites: Overwrite[];
    /** Voice channels: joiners start muted. */
    voice_mute_on_join: boolean;
}

export interface Overwrite {
    kind: "role" | "user";
    target_id: string;
    /** Assigned bits only (0 to 34), so plain numbers hold them. */
    allow: number;
    deny: number;
}

export interface Webhook {
    id: string;
    channel_id: string;
    name: string;
    avatar_url: string | null;
    created_by: string | null;
    created_at: number;
    /** No posting address issued yet; the creator activates it. */
    pending_url?: boolean;
}

export interface Attachment {
    id: string;
    channel_id: string;
    uploader_id: string;
    filename: string;
    content_type: string;
    data: Buffer;
    message_id: string | null;
    /** Kept only until this time (epoch ms), extended at most three times. */
    retention?: { expires_at: number; extensions: number };
}

export interface Message {
    id: string;
    channel_id: string;
    author_id: string | null;
    author_name: string;
    author_avatar: string | null;
    author_is_bot: boolean;
    content: string;
    embeds: unknown[];
    mentions: string[];
    mention_everyone: boolean;
    mention_here: boolean;
    reply_to: string | null;
    attachments: string[];
    p2p_files: unknown[];
    created_at: number;
    edited_at: number | null;
    thread_id: string | null;
    also_in_channel: boolean;
    /** Emoji to the users who reacted with it, in the order the reactions were first given. */
    reactions: Map<string, string[]>;
    buttons: unknown[];
    deleted: { at: number; by: string | null } | null;
    /** A poll or ladder shown by the message, when it is one. */
    chat_tool?: Record<string, unknown> | null;
}

export interface Session {
    token: string;
    user_id: string;
    created_at: number;
}

export interface Category {
    id: string;
    name: string;
    position: number;
    overwrites: Overwrite[];
}

/** A channel's owner, moderators, voice blocks and voice admission settings. */
export interface Moderation {
    owner_id: string | null;
    moderators: string[];
    blocks: { user_id: string; mic: boolean; camera: boolean }[];
    voice_approval: boolean;
    exempt: string[];
    mute_on_join: boolean;
    mic_approval: boolean;
}

export const emptyModeration = (): Moderation => ({ owner_id: null, moderators: [], blocks: [], voice_approval: false, exempt: [], mute_on_join: false, mic_approval: false });

/** The channel's moderation record, created empty on first use. */
export function moderationOf(store: Store, channelId: string): Moderation {
    let m = store.moderation.get(channelId);
    if (!m) store.moderation.set(channelId, (m = emptyModeration()));
    return m;
}

export type VoiceRequestKind = "admission" | "mic";

/** A request to enter a voice room that needs approval, or to switch the microphone on. */
export interface VoiceRequest {
    id: string;
    kind: VoiceRequestKind;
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

/** Voice rooms as the server sees them: requests, who is in which room, calls and notes. */
export class VoiceState {
    readonly requests = new Map<string, VoiceRequest>();
    /** channel id → user id → joined_at */
    readonly participants = new Map<string, Map<string, string>>();
    readonly calls = new Map<string, CallInvite>();
    readonly notes = new Map<string, VoiceNote>();
    readonly lines = new Map<string, NoteLine[]>();
    readonly segments: Segment[] = [];

    pending(channelId: string, kind?: VoiceRequestKind): VoiceRequest[] {
        return [...this.requests.values()].filter((r) => r.channel_id === channelId && r.status === "pending" && (kind === undefined || r.kind === kind));
    }

    liveNote(channelId: string): VoiceNote | undefined {
        return [...this.notes.values()].find((n) => n.channel_id === channelId && n.status === "live");
    }
}

/** An app: a bot account with its owner, requested and granted permissions and commands. */
export interface BotApp {
    bot_id: string;
    owner_id: string;
    description: string | null;
    requested_permissions: number;
    granted_permissions: number;
    intents: number;
    installed: boolean;
    request: "pending" | "rejected" | "approved" | null;
    review_note: string | null;
    channel_ids: string[];
    interaction_url: string;
    commands: unknown[];
    has_signing_secret: boolean;
}

export class Store {
    readonly accounts = new Map<string, Account>();
    readonly apps = new Map<string, BotApp>();
    readonly categories = new Map<string, Category>();
    readonly moderation = new Map<string, Moderation>();
    readonly voice = new VoiceState();
    /** Control switch: admission answers as a server that predates the microphone settings. */
    legacyAdmission = false;
    /** Control switch: new incoming webhooks wait for their address ("URL 발급"). */
    pendingWebhookUrls = false;

    readonly roles = new Map<string, Role>();
    readonly channels = new Map<string, Channel>();
    readonly messages = new Map<string, Message>();
    readonly attachments = new Map<string, Attachment>();
    readonly sessions = new Map<string, Session>();
    readonly webhooks = new Map<string, Webhook>();
    readonly orgUnits = new Map<string, OrgUnit>();
    readonly groups = new Map<string, UserGroup>();
    readonly employment = new Map<string, Employment>();
    /** Offer ids their owners have withdrawn. */
    readonly withdrawnOffers = new Set<string>();
    /** Each user's own sidebar sections, in their order. */
    readonly sections = new Map<string, { id: string; name: string; position: number }[]>();
    /** Transfer id to the offer its "request" signal asked for, as the gateway forwarded it. */
    readonly transferOffers = new Map<string, string>();
    maxUploadBytes = 50 * 1024 * 1024;
    /** The peer-to-peer part of the client configuration, changed through the control API. */
    iceServers: Json[] = [];
    p2pRelay: "auto" | "always" | "off" = "auto";
    p2pRelayMaxMb = 0;
    p2pRestart = false;

    accountByLogin(login: string): Account | undefined {
        const wanted = login.trim().toLowerCase();
        for (const a of this.accounts.values()) {
            if (a.username.toLowerCase() === wanted || a.email?.toLowerCase() === wanted) return a;
        }
        return undefined;
    }

    openSession(userId: string): Session {
        const session = { token: randomBytes(32).toString("base64url"), user_id: userId, created_at: Date.now() };
        this.sessions.set(session.token, session);
        return session;
    }

    /** The account behind a token, or undefined for an unknown token or a disabled account. */
    accountByToken(token: string): Account | undefined {
        const s = this.sessions.get(token);
        const a = s ? this.accounts.get(s.user_id) : undefined;
        return a && !a.is_disabled ? a : undefined;
    }

    /** The permissions the account's roles grant across the organisation. */
    basePermissions(a: Account): number {
        let set = 0;
        for (const r of this.roles.values()) {
            if (r.is_default || a.role_ids.includes(r.id)) set = union(set, r.permissions);
        }
        return has(set, Perm.ADMINISTRATOR) ? kAllPermissions : set;
    }

    canSee(a: Account, c: Channel): boolean {
        if (c.kind === "dm" || c.is_private) return c.members.has(a.id);
        return has(this.channelPermissions(a, c), Perm.VIEW_CHANNEL);
    }

    /**
     * The account's permissions in a channel. Administrators hold every bit. For everyone else,
     * starting from the roles' union less the channel's deny_everyone, in this order: the default
     * role's overwrite, then the overwrites of the account's other roles taken together (their
     * denies and allows each combined), then the account's own overwrite; each step removes its
     * deny bits and then adds its allow bits.
     */
    channelPermissions(a: Account, c: Channel): number {
        const base = this.basePermissions(a);
        if (base === kAllPermissions) return base;
        let set = BigInt(without(base, c.deny_everyone));
        const apply = (allow: bigint, deny: bigint) => {
            set = (set & ~deny) | allow;
        };
        const roleOverwrites = c.overwrites.filter((o) => o.kind === "role");
        for (const o of roleOverwrites) if (this.roles.get(o.target_id)?.is_default) apply(BigInt(o.allow), BigInt(o.deny));
        let allow = 0n;
        let deny = 0n;
        for (const o of roleOverwrites) {
            if (this.roles.get(o.target_id)?.is_default || !a.role_ids.includes(o.target_id)) continue;
            allow |= BigInt(o.allow);
            deny |= BigInt(o.deny);
        }
        apply(allow, deny);
        for (const o of c.overwrites) if (o.kind === "user" && o.target_id === a.id) apply(BigInt(o.allow), BigInt(o.deny));
        return Number(set);
    }

    visibleChannels(a: Account): Channel[] {
        return [...this.channels.values()].filter((c) => this.canSee(a, c)).sort((x, y) => Number(x.kind === "dm") - Number(y.kind === "dm") || x.position - y.position);
    }

    /** Messages of a channel's main timeline, oldest first. */
    timeline(channelId: string): Message[] {
        return [...this.messages.values()]
            .filter((m) => m.channel_id === channelId && (m.thread_id === null || m.also_in_channel))
            .sort((x, y) => (x.id < y.id ? -1 : 1));
    }

    replies(rootId: string): Message[] {
        return [...this.messages.values()].filter((m) => m.thread_id === rootId).sort((x, y) => (x.id < y.id ? -1 : 1));
    }

    findDm(userA: string, userB: string): Channel | undefined {
        for (const c of this.channels.values()) {
            if (c.kind !== "dm" || c.members.size !== (userA === userB ? 1 : 2)) continue;
            if (c.members.has(userA) && c.members.has(userB)) return c;
        }
        return undefined;
    }
}

export function defaultMembership(): Membership {
    return { starred: false, muted: false, notify_all: false };
}
