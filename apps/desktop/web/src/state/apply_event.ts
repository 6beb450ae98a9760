// The reducer of gateway events: a pure function of the state, the event and a few facts
// from outside the store. It answers the changed fields only, or null when nothing changes;
// an event with a missing or ill-typed content changes nothing and throws nothing.
import { put, without } from "./maps";
import { mergeMessage, readCounters, replaceMessage, unreadMessages } from "./messages";
import { kTypingMs, type SessionState } from "./session_store";
import type {
  Channel,
  ChannelModeration,
  Id,
  Keyed,
  Me,
  Member,
  Message,
  ReadState,
  ReadyPayload,
  Role,
  ServerEvent,
  UserGroup,
  VoiceParticipant,
} from "./types";

export interface EventEnv {
  now: number;
  blocked: Record<Id, true>;
  hiddenDms: Record<Id, Id>;
  windowFocused: boolean;
  /** Whether the chat of a channel is visible (no voice room without its chat covers it). */
  chatVisible: (channelId: Id) => boolean;
}

export type Change = Partial<SessionState> | null;

const isObj = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const isStr = (v: unknown): v is string => typeof v === "string";
const isList = Array.isArray;

function byKey<T>(list: unknown, key: (item: T) => unknown): Record<Id, T> {
  const out: Record<Id, T> = {};
  if (!isList(list)) return out;
  for (const item of list as T[]) {
    const k = isObj(item) ? key(item) : undefined;
    if (isStr(k)) out[k] = item;
  }
  return out;
}

const hasId = (d: unknown): d is Keyed => isObj(d) && isStr(d.id);
const isMessage = (d: unknown): d is Message => hasId(d) && isStr(d.channel_id);
const isMember = (d: unknown): d is Member => isObj(d) && isObj(d.user) && isStr(d.user.id);
const isPair = (d: unknown, a: string, b: string): d is Record<string, string> => isObj(d) && isStr(d[a]) && isStr(d[b]);

export const isJoinedText = (c: Channel | undefined): boolean => !!c && c.kind === "text" && !!c.membership;


function firstJoinedText(channels: Iterable<Channel>): Id | null {
  for (const c of channels) if (isJoinedText(c)) return c.id;
  return null;
}

function isMine(s: SessionState, m: Message): boolean {
  return !!s.me && !!m.author?.user_id && m.author.user_id === s.me.user.id;
}

function ready(s: SessionState, d: ReadyPayload): Change {
  const channels = byKey<Channel>(d.channels, (c) => c.id);
  const voice: SessionState["voice"] = {};
  for (const p of isList(d.voice) ? d.voice : []) {
    if (!isPair(p, "channel_id", "user_id")) continue;
    voice[p.channel_id] = { ...(voice[p.channel_id] ?? {}), [p.user_id]: p as unknown as VoiceParticipant };
  }
  const reads = byKey<ReadState>(d.reads, (r) => r.channel_id);
  const activeId =
    s.activeId && channels[s.activeId] ? s.activeId : firstJoinedText(isList(d.channels) ? d.channels : []);
  const unreadThreads: Record<Id, true> = {};
  for (const id of isList(d.unread_threads) ? d.unread_threads : []) if (isStr(id)) unreadThreads[id] = true;
  return {
    channels,
    roles: byKey<Role>(d.roles, (r) => r.id),
    groups: byKey<UserGroup>(d.groups, (g) => g.id),
    saved: byKey<Keyed>(d.saved, (x) => x.id),
    scheduled: byKey<Keyed>(d.scheduled, (x) => x.id),
    members: byKey<Member>(d.members, (m) => (isObj(m.user) ? m.user.id : undefined)),
    channelMod: byKey<ChannelModeration>(d.channel_moderation, (m) => m.channel_id),
    reads,
    voice,
    unreadThreads,
    activeId,
    conn: "connected",
    connRetry: null,
    me: d.me,
    onlineDevices: isObj(d.online_devices) ? d.online_devices : {},
    dmReceipts: isObj(d.dm_receipts) ? d.dm_receipts : {},
    sections: isList(d.sections) ? d.sections : [],
    categories: isList(d.categories) ? d.categories : [],
    orgUnits: isList(d.org_units) ? d.org_units : [],
    commands: isList(d.commands) ? d.commands : [],
    threadBadges: isObj(d.thread_badges) ? d.thread_badges : {},
    activityUnseen: typeof d.activity_unseen === "number" ? d.activity_unseen : 0,
    voiceUnseen: {},
    noticeRevision: s.noticeRevision + 1,
    approvalRevision: s.approvalRevision + 1,
    leaveCalendarRevision: s.leaveCalendarRevision + 1,
    readMarker: activeId ? { [activeId]: reads[activeId]?.last_read_id ?? null } : {},
    history: {},
    messages: {},
    detached: {},
    threads: {},
    channelMembers: {},
  };
}

function messageCreate(s: SessionState, m: Message, env: EventEnv): Change {
  const change: Partial<SessionState> = {};
  const ch = m.channel_id;
  const channel = s.channels[ch];
  const mine = isMine(s, m);
  const author = m.author?.user_id ?? undefined;

  if (author && s.typing[ch]?.[author] !== undefined) {
    change.typing = { ...s.typing, [ch]: without(s.typing[ch] ?? {}, author) };
  }
  const isReply = !!m.thread_id && m.thread_id !== m.id;
  const thread = m.thread_id ? s.threads[m.thread_id] : undefined;
  if (thread && m.thread_id) {
    change.threads = { ...s.threads, [m.thread_id]: { ...thread, messages: mergeMessage(thread.messages, m) } };
  }
  if (isReply && !m.also_in_channel) return change;

  const window = s.messages[ch];
  if (window && !s.detached[ch]) change.messages = { ...s.messages, [ch]: mergeMessage(window, m) };

  const member = !!channel && (!!channel.membership || channel.kind === "dm");
  const rs: ReadState | undefined =
    s.reads[ch] ??
    (member ? { channel_id: ch, last_read_id: null, last_message_id: null, mention_count: 0, unread_count: 0 } : undefined);
  if (rs && (!rs.last_message_id || rs.last_message_id < m.id)) {
    const hiddenUpTo = env.hiddenDms[ch];
    const previous =
      hiddenUpTo !== undefined && (!rs.last_message_id || hiddenUpTo >= rs.last_message_id) ? 0 : unreadMessages(rs);
    const counts = !mine && !(author && env.blocked[author]) && !m.deleted;
    const mentioning =
      channel?.kind === "dm" || !!m.mention_everyone || (!!s.me && (m.mentions ?? []).includes(s.me.user.id));
    const next: ReadState = {
      ...rs,
      last_message_id: m.id,
      last_read_id: mine ? m.id : rs.last_read_id,
      unread_count: mine ? 0 : previous + (counts ? 1 : 0),
      mention_count: mine ? 0 : (previous > 0 ? readCounters(rs).mentions : 0) + (counts && mentioning ? 1 : 0),
    };
    change.reads = put(s.reads, ch, next);
  }

  if (ch === s.activeId) {
    const seen = s.view.kind === "channel" && env.chatVisible(ch) && !s.localIdle && env.windowFocused;
    const marker = s.readMarker[ch];
    const atEnd = ch in s.readMarker && (!rs?.last_message_id || (marker != null && marker >= rs.last_message_id));
    if (mine || (seen && atEnd)) change.readMarker = { ...s.readMarker, [ch]: m.id };
  }

  if (channel?.kind === "voice" && !mine && !env.chatVisible(ch) && !(author && env.blocked[author]) && !m.deleted) {
    const unseen = s.voiceUnseen[ch] ?? [];
    if (!unseen.includes(m.id)) change.voiceUnseen = { ...s.voiceUnseen, [ch]: [...unseen, m.id] };
  }
  return change;
}

function eachThread(
  s: SessionState,
  pick: (root: Id, t: SessionState["threads"][Id]) => boolean,
  edit: (list: Message[]) => Message[],
): SessionState["threads"] | undefined {
  let out: SessionState["threads"] | undefined;
  for (const [root, t] of Object.entries(s.threads)) {
    if (!pick(root, t)) continue;
    const list = edit(t.messages);
    if (list !== t.messages) (out ??= { ...s.threads })[root] = { ...t, messages: list };
  }
  return out;
}

function messageUpdate(s: SessionState, m: Message): Change {
  const change: Partial<SessionState> = {};
  const root = m.thread_id ?? m.id;
  const threads = eachThread(
    s,
    (r, t) => r === root || t.messages[0]?.reply_to === m.id,
    (list) => replaceMessage(list, m.id, m),
  );
  if (threads) change.threads = threads;
  const window = s.messages[m.channel_id];
  if (window) {
    const list = replaceMessage(window, m.id, m);
    if (list !== window) change.messages = { ...s.messages, [m.channel_id]: list };
  }
  if (m.deleted) {
    if (s.highlight === m.id) change.highlight = null;
    const unseen = s.voiceUnseen[m.channel_id];
    if (unseen?.includes(m.id)) change.voiceUnseen = { ...s.voiceUnseen, [m.channel_id]: unseen.filter((x) => x !== m.id) };
  }
  return change;
}

function messageDelete(s: SessionState, ch: Id, id: Id): Change {
  const change: Partial<SessionState> = {};
  let threads = s.threads;
  if (id in threads) threads = without(threads, id);
  const edited = eachThread({ ...s, threads }, () => true, (list) => replaceMessage(list, id));
  threads = edited ?? threads;
  if (threads !== s.threads) change.threads = threads;
  const window = s.messages[ch];
  if (window) {
    const list = replaceMessage(window, id);
    if (list !== window) change.messages = { ...s.messages, [ch]: list };
  }
  const unseen = s.voiceUnseen[ch];
  if (unseen?.includes(id)) change.voiceUnseen = { ...s.voiceUnseen, [ch]: unseen.filter((x) => x !== id) };
  if (id in s.unreadThreads) change.unreadThreads = without(s.unreadThreads, id);
  if (id in s.threadBadges) change.threadBadges = without(s.threadBadges, id);
  if (s.panel?.kind === "thread" && s.panel.rootId === id) change.panel = null;
  return change;
}

function reactionUpdate(s: SessionState, ch: Id, id: Id, value: unknown): Change {
  const reactions = isList(value) ? (value as Message["reactions"]) : [];
  const edit = (list: Message[]) =>
    list.some((m) => m.id === id) ? list.map((m) => (m.id === id ? { ...m, reactions } : m)) : list;
  const change: Partial<SessionState> = {};
  const window = s.messages[ch];
  if (window) {
    const list = edit(window);
    if (list !== window) change.messages = { ...s.messages, [ch]: list };
  }
  const threads = eachThread(s, () => true, edit);
  if (threads) change.threads = threads;
  return change;
}

function threadUpdate(s: SessionState, d: Record<string, unknown>): Change {
  const root = d.thread_id as Id;
  const following = d.following === true;
  const change: Partial<SessionState> = { following: { ...s.following, [root]: following } };
  if (following && d.unread === true) {
    const count = typeof d.unread_count === "number" ? d.unread_count : 1;
    change.unreadThreads = { ...s.unreadThreads, [root]: true };
    change.threadBadges = { ...s.threadBadges, [root]: [d.channel_id as Id, count] };
  } else {
    change.unreadThreads = without(s.unreadThreads, root);
    change.threadBadges = without(s.threadBadges, root);
  }
  return change;
}

function channelRemove(s: SessionState, id: Id): Change {
  if (!(id in s.channels)) return null;
  const channels = without(s.channels, id);
  const change: Partial<SessionState> = { channels };
  for (const field of ["messages", "history", "reads", "dmReceipts"] as const) {
    const map = s[field] as Record<Id, unknown>;
    if (id in map) (change as Record<string, unknown>)[field] = without(map, id);
  }
  if (s.activeId === id) change.activeId = firstJoinedText(Object.values(channels));
  if (s.panel?.channelId === id) change.panel = null;
  return change;
}

function memberUpsert(s: SessionState, m: Member): Change {
  const old = s.members[m.user.id];
  const moved =
    !old || old.profile?.org_unit_id !== m.profile?.org_unit_id || !!old.is_disabled !== !!m.is_disabled;
  return {
    members: { ...s.members, [m.user.id]: m },
    ...(moved ? { leaveCalendarRevision: s.leaveCalendarRevision + 1 } : {}),
  };
}

function presenceDevices(s: SessionState, d: Record<string, unknown>): Change {
  if (s.onlineDevices === null || !isObj(d.devices)) return null;
  const away = new Set(isList(d.auto_away) ? d.auto_away.filter(isStr) : []);
  let online = { ...s.onlineDevices };
  let members: Record<Id, Member> | undefined;
  for (const [user, list] of Object.entries(d.devices)) {
    const devices = isList(list) ? list.filter(isStr) : [];
    if (devices.length > 0) online[user] = devices;
    else online = without(online, user);
    const m = (members ?? s.members)[user];
    const isOn = devices.length > 0;
    const isAway = away.has(user);
    if (m && (m.online !== isOn || !!m.auto_away !== isAway)) {
      (members ??= { ...s.members })[user] = { ...m, online: isOn, auto_away: isAway };
    }
  }
  return members ? { onlineDevices: online, members } : { onlineDevices: online };
}

function presenceUpdate(s: SessionState, d: Record<string, unknown>): Change {
  const m = s.members[d.user_id as Id];
  if (!m) return null;
  const online = d.online === true;
  const autoAway = d.auto_away === true;
  if (m.online === online && !!m.auto_away === autoAway) return null;
  return { members: put(s.members, m.user.id, { ...m, online, auto_away: autoAway }) };
}

function putIn<T>(field: keyof SessionState, s: SessionState, key: Id, value: T): Change {
  return { [field]: put(s[field] as Record<Id, T>, key, value) } as Change;
}

function dropFrom(field: keyof SessionState, s: SessionState, key: unknown): Change {
  if (!isStr(key)) return null;
  const map = s[field] as Record<Id, unknown>;
  return key in map ? ({ [field]: without(map, key) } as Change) : null;
}

type Handler = (s: SessionState, d: unknown, env: EventEnv) => Change;

// Kinds whose content is two ids (a channel and a message or user).
const pair = (a: string, b: string, f: (s: SessionState, x: Id, y: Id, d: Record<string, unknown>, env: EventEnv) => Change): Handler =>
  (s, d, env) => (isPair(d, a, b) ? f(s, d[a] as Id, d[b] as Id, d, env) : null);

const list = (field: keyof SessionState): Handler => (_s, d) => (isList(d) ? ({ [field]: d } as Change) : null);
const keyed = (field: keyof SessionState): Handler => (s, d) => (hasId(d) ? putIn(field, s, d.id, d) : null);
const removeBy = (field: keyof SessionState, key: string): Handler => (s, d) => (isObj(d) ? dropFrom(field, s, d[key]) : null);
const bump = (field: "noticeRevision" | "approvalRevision" | "leaveCalendarRevision"): Handler => (s) =>
  ({ [field]: s[field] + 1 }) as Change;
const nothing: Handler = () => null;

/** Every kind the reducer knows; delegated kinds change nothing here. */
export const handlers: Record<string, Handler> = {
  ready: (s, d) => (isObj(d) && isObj(d.me) && isList(d.channels) ? ready(s, d as unknown as ReadyPayload) : null),
  message_create: (s, d, env) => (isMessage(d) ? messageCreate(s, d, env) : null),
  message_update: (s, d) => (isMessage(d) ? messageUpdate(s, d) : null),
  message_delete: pair("channel_id", "message_id", (s, ch, id) => messageDelete(s, ch, id)),
  reaction_update: pair("channel_id", "message_id", (s, ch, id, d) => reactionUpdate(s, ch, id, d.reactions)),
  // The hidden-conversation store itself is updated by the caller.
  dm_hidden: pair("channel_id", "message_id", (s, ch) => {
    let badges: Record<Id, [Id, number]> | undefined;
    for (const [root, badge] of Object.entries(s.threadBadges)) {
      if (badge[0] === ch && badge[1] !== 0) (badges ??= { ...s.threadBadges })[root] = [badge[0], 0];
    }
    return badges ? { threadBadges: badges } : null;
  }),
  read_update: (s, d) => (isObj(d) && isStr(d.channel_id) ? putIn("reads", s, d.channel_id, d as unknown as ReadState) : null),
  dm_receipt: pair("channel_id", "message_id", (s, ch, id) => {
    const stored = s.dmReceipts[ch];
    return stored !== undefined && stored >= id ? null : putIn("dmReceipts", s, ch, id);
  }),
  activity_update: (_s, d) => (isObj(d) && typeof d.unseen === "number" ? { activityUnseen: d.unseen } : null),
  thread_update: (s, d) => (isPair(d, "thread_id", "channel_id") ? threadUpdate(s, d) : null),
  sections_update: list("sections"),
  categories_update: list("categories"),
  org_update: list("orgUnits"),
  commands_update: list("commands"),
  group_upsert: keyed("groups"),
  saved_upsert: keyed("saved"),
  scheduled_upsert: keyed("scheduled"),
  role_upsert: keyed("roles"),
  group_remove: removeBy("groups", "group_id"),
  role_remove: removeBy("roles", "role_id"),
  saved_remove: removeBy("saved", "id"),
  scheduled_remove: removeBy("scheduled", "id"),
  ephemeral: (s, d) =>
    isMessage(d) ? putIn("ephemeral", s, d.channel_id, [...(s.ephemeral[d.channel_id] ?? []), d]) : null,
  channel_member_add: pair("channel_id", "user_id", (s, ch, user) => {
    const ids = s.channelMembers[ch];
    return ids && !ids.includes(user) ? putIn("channelMembers", s, ch, [...ids, user]) : null;
  }),
  channel_member_remove: pair("channel_id", "user_id", (s, ch, user) => {
    const ids = s.channelMembers[ch];
    return ids?.includes(user) ? putIn("channelMembers", s, ch, ids.filter((x) => x !== user)) : null;
  }),
  channel_upsert: (s, d) => (hasId(d) ? putIn("channels", s, d.id, d as unknown as Channel) : null),
  channel_remove: (s, d) => (isObj(d) && isStr(d.channel_id) ? channelRemove(s, d.channel_id) : null),
  member_upsert: (s, d) => (isMember(d) ? memberUpsert(s, d) : null),
  me_update: (_s, d) => (isObj(d) && isObj(d.user) && isStr(d.user.id) ? { me: d as unknown as Me } : null),
  presence_devices: (s, d) => (isObj(d) ? presenceDevices(s, d) : null),
  presence_update: (s, d) => (isObj(d) && isStr(d.user_id) ? presenceUpdate(s, d) : null),
  typing_start: pair("channel_id", "user_id", (s, ch, user, _d, env) => {
    if (s.me && user === s.me.user.id) return null;
    return putIn("typing", s, ch, { ...(s.typing[ch] ?? {}), [user]: env.now + kTypingMs });
  }),
  voice_join: pair("channel_id", "user_id", (s, ch, user, d) =>
    putIn("voice", s, ch, { ...(s.voice[ch] ?? {}), [user]: d as unknown as VoiceParticipant }),
  ),
  voice_leave: pair("channel_id", "user_id", (s, ch, user) => {
    const room = s.voice[ch];
    return room && user in room ? putIn("voice", s, ch, without(room, user)) : null;
  }),
  voice_move: nothing,
  channel_moderation: (s, d) =>
    isObj(d) && isStr(d.channel_id) ? putIn("channelMod", s, d.channel_id, d as unknown as ChannelModeration) : null,
  voice_note_update: nothing,
  voice_note_line: nothing,
  ai_suggestion: nothing,
  ai_suggestion_closed: nothing,
  leave_calendar_sync: bump("leaveCalendarRevision"),
  approvals_sync: bump("approvalRevision"),
  notices_sync: bump("noticeRevision"),
  calendar_sync: nothing,
  task_upsert: nothing,
  task_remove: nothing,
  project_upsert: nothing,
  project_remove: nothing,
  gtd_reviewed: nothing,
  notify: nothing,
  heartbeat_ack: nothing,
};

/** The state change of one event; null when nothing changes. */
export function reduceEvent(s: SessionState, event: ServerEvent, env: EventEnv): Change {
  const handler = Object.hasOwn(handlers, event.t) ? handlers[event.t] : undefined;
  if (!handler) return null;
  const change = handler(s, event.d, env);
  return change && Object.keys(change).length > 0 ? change : null;
}
