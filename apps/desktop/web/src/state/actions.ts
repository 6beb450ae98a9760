// The store's actions: applying gateway events with their follow-ups, moving around, loading
// history and threads, and telling the server what the user has read.
import { CommandBridge } from "../bridge";
import { reduceEvent, isJoinedText, type EventEnv } from "./apply_event";
import { blockStore, blocks, hiddenDmStore, hiddenDms } from "./dm_stores";
import { delegateEvent, hooks } from "./hooks";
import { without } from "./maps";
import { mergeMessage, mergeMissing, readCounters } from "./messages";
import { buildQuickReactions, readQuickReactions, storeQuickReactions } from "./reactions";
import { StorageKeys } from "./storage";
import { errorText, path, restRequest } from "./rest";
import { currentState, getState, holding, kPageSize, onSessionReset, setHeld, setState, sessionStore, type SessionState } from "./session_store";
import type { Channel, Id, Message, ReadState, ServerEvent } from "./types";

const kReadDelayMs = 600;
const kJumpCompleteIndex = 25;
const kBulkReads = 6;

const warn = (what: string, error: unknown) => console.warn(what, errorText(error));

/** Whether no voice room without its chat covers the main area. */
export function roomVisible(channelId: Id, force = false): boolean {
  return force || !hooks.voiceCoversChat(channelId);
}

function eventEnv(): EventEnv {
  return {
    now: Date.now(),
    blocked: blockStore.getState().blocked,
    hiddenDms: hiddenDmStore.getState().hidden,
    windowFocused: typeof document !== "undefined" && document.hasFocus(),
    chatVisible: (id) => roomVisible(id),
  };
}

/** Applies one gateway event (or one made by a screen) to the store. */
export function applyEvent(event: ServerEvent): void {
  if (!event || typeof event !== "object" || typeof event.t !== "string") return;
  if (delegateEvent(event)) return;
  const before = getState();
  const change = reduceEvent(before, event, eventEnv());
  if (change) setState(change);
  followUp(before, event);
}

// Kinds that come in floods, whose follow-ups read no map of the state before them.
const kHeldKinds = new Set(["message_create", "typing_start", "presence_update", "read_update"]);

/**
 * Applies one event from the live connection: a flood of them within one task reaches the
 * listeners once, at its end, and copies each map it changes once.
 */
export function applyGatewayEvent(event: ServerEvent): void {
  if (!event || typeof event !== "object" || typeof event.t !== "string" || !kHeldKinds.has(event.t)) {
    applyEvent(event);
    return;
  }
  holding(() => {
    const before = currentState();
    const change = reduceEvent(before, event, eventEnv());
    if (change) setHeld(change);
    followUp(before, event);
  });
}

function followUp(before: SessionState, event: ServerEvent): void {
  const s = currentState();
  const d = event.d as Record<string, unknown> | undefined;
  switch (event.t) {
    case "ready":
      if (s === before) return;
      if (s.phase === "app") {
        hooks.syncFolders(s.channels);
        hiddenDms.refresh().catch((e: unknown) => warn("hidden conversations load failed", e));
        blocks.refresh().catch((e: unknown) => warn("blocked users load failed", e));
      }
      if (s.activeId) void loadHistory(s.activeId);
      if (s.panel?.kind === "thread" && s.panel.channelId && s.panel.rootId) void loadThread(s.panel.channelId, s.panel.rootId);
      return;
    case "message_create": {
      const m = event.d as Message;
      if (s !== before && m.author?.user_id === s.me?.user.id && isJoinedText(s.channels[m.channel_id])) {
        hooks.countChannelUse(m.channel_id);
      }
      return;
    }
    case "dm_hidden":
      if (d && typeof d.channel_id === "string" && typeof d.message_id === "string") {
        hiddenDms.apply({ [d.channel_id]: d.message_id });
      }
      return;
    case "channel_upsert": {
      const c = event.d as Channel;
      if (s !== before && isJoinedText(before.channels[c.id]) !== isJoinedText(c)) hooks.syncFolders(s.channels);
      return;
    }
    case "channel_remove":
      if (s !== before) hooks.syncFolders(s.channels);
      return;
  }
}

/** A history page as the command answers it; anything else is a failed load. */
async function listPage(channelId: Id, options: Parameters<typeof CommandBridge.listMessages>[1]): Promise<Message[]> {
  const page: unknown = await CommandBridge.listMessages(channelId, options);
  if (!Array.isArray(page)) throw new Error("잘못된 응답입니다.");
  return page as Message[];
}

function shownChannel(s: SessionState): Id | null {
  return s.view.kind === "channel" ? s.activeId : null;
}

export function select(channelId: Id): void {
  const s = getState();
  if (isJoinedText(s.channels[channelId]) && shownChannel(s) !== channelId) hooks.countChannelUse(channelId);
  const change: Partial<SessionState> = {
    activeId: channelId,
    view: { kind: "channel" },
    readMarker: { ...s.readMarker, [channelId]: s.reads[channelId]?.last_read_id ?? null },
  };
  if (channelId in s.voiceUnseen) change.voiceUnseen = without(s.voiceUnseen, channelId);
  if (s.panel && s.panel.kind !== "thread" && s.panel.channelId !== undefined && s.panel.channelId !== channelId) {
    change.panel = null;
  }
  const reload = s.channels[channelId] && (!(channelId in s.history) || s.detached[channelId]);
  if (reload) {
    change.messages = without(s.messages, channelId);
    change.detached = without(s.detached, channelId);
  }
  setState(change);
  if (reload) void loadHistory(channelId);
}

export function openThread(channelId: Id, rootId: Id, highlight?: Id): void {
  const s = getState();
  setState({ panel: { kind: "thread", channelId, rootId }, highlight: highlight ?? s.highlight });
  void loadThread(channelId, rootId);
}

function withHistory(channelId: Id, mark: SessionState["history"][Id] | undefined): Partial<SessionState> {
  const history = getState().history;
  return { history: mark ? { ...history, [channelId]: mark } : without(history, channelId) };
}

export async function jumpTo(channelId: Id, messageId: Id, rootId?: Id): Promise<void> {
  const s = getState();
  if (!s.channels[channelId]) return;
  if (rootId) {
    if (shownChannel(s) !== channelId) select(channelId);
    openThread(channelId, rootId, messageId);
    return;
  }
  if (isJoinedText(s.channels[channelId]) && shownChannel(s) !== channelId) hooks.countChannelUse(channelId);
  setState({ activeId: channelId, view: { kind: "channel" }, highlight: messageId });
  if ((getState().messages[channelId] ?? []).some((m) => m.id === messageId)) return;
  setState(withHistory(channelId, "loading"));
  try {
    const page = await listPage(channelId, { around: messageId });
    const index = page.findIndex((m) => m.id === messageId);
    if (index < 0) throw new Error("원문을 찾을 수 없습니다.");
    const last = page[page.length - 1];
    const newest = getState().reads[channelId]?.last_message_id;
    const behind = !!newest && !!last && last.id < newest;
    const detached = behind ? { ...getState().detached, [channelId]: true as const } : without(getState().detached, channelId);
    setState({
      messages: { ...getState().messages, [channelId]: page },
      ...withHistory(channelId, index < kJumpCompleteIndex ? "complete" : "partial"),
      detached,
    });
  } catch (error) {
    warn("jump failed", error);
    setState({ ...withHistory(channelId, undefined), ...(getState().highlight === messageId ? { highlight: null } : {}) });
  }
}

export async function loadHistory(channelId: Id, older = false): Promise<void> {
  const s = getState();
  const mark = s.history[channelId];
  if (mark === "loading" || (older && mark === "complete")) return;
  const first = s.messages[channelId]?.[0];
  if (older && !first) return;
  const had = new Set((s.messages[channelId] ?? []).map((m) => m.id));
  setState(withHistory(channelId, "loading"));
  try {
    const page = await listPage(channelId, older && first ? { before: first.id } : {});
    const now = getState().messages[channelId] ?? [];
    // Older pages go in front; a newest page replaces the window but keeps what arrived meanwhile.
    const list = mergeMissing(page, older ? now : now.filter((m) => !had.has(m.id)));
    setState({
      messages: { ...getState().messages, [channelId]: list },
      ...withHistory(channelId, page.length < kPageSize ? "complete" : "partial"),
    });
  } catch (error) {
    warn("history load failed", error);
    setState(withHistory(channelId, undefined));
  }
}

export async function loadNewer(channelId: Id): Promise<void> {
  const s = getState();
  const window = s.messages[channelId];
  const last = window?.[window.length - 1];
  if (!s.detached[channelId] || !last) return;
  try {
    const page = await listPage(channelId, { after: last.id });
    let list = getState().messages[channelId] ?? [];
    for (const m of page) list = mergeMessage(list, m);
    const detached = page.length < kPageSize ? without(getState().detached, channelId) : getState().detached;
    setState({ messages: { ...getState().messages, [channelId]: list }, detached });
  } catch (error) {
    warn("newer page failed", error);
  }
}

export async function loadThread(channelId: Id, rootId: Id): Promise<void> {
  const known = getState().threads[rootId]?.messages ?? [];
  setState({ threads: { ...getState().threads, [rootId]: { messages: known, loading: true } } });
  try {
    const answer = await restRequest<Message[] | { messages?: Message[] }>("GET", path`/channels/${channelId}/messages/${rootId}/thread`);
    const page = Array.isArray(answer) ? answer : Array.isArray(answer?.messages) ? answer.messages : [];
    const meanwhile = getState().threads[rootId]?.messages ?? [];
    setState({ threads: { ...getState().threads, [rootId]: { messages: mergeMissing(page, meanwhile), loading: false } } });
  } catch (error) {
    warn("thread load failed", error);
    const s = getState();
    setState({ threads: without(s.threads, rootId), ...(s.panel?.kind === "thread" && s.panel.rootId === rootId ? { panel: null } : {}) });
  }
}

export async function loadChannelMembers(channelId: Id): Promise<void> {
  try {
    const ids = await restRequest<Id[]>("GET", path`/channels/${channelId}/members`);
    if (Array.isArray(ids)) setState({ channelMembers: { ...getState().channelMembers, [channelId]: ids } });
  } catch (error) {
    warn("members load failed", error);
  }
}

// Pending read marks and their timers; both end with the session.
const pendingReads = new Map<Id, Id>();
const readTimers = new Map<Id, ReturnType<typeof setTimeout>>();
onSessionReset(() => {
  pendingReads.clear();
  for (const t of readTimers.values()) clearTimeout(t);
  readTimers.clear();
});

function dialogOpen(): boolean {
  if (typeof document === "undefined") return false;
  return !!document.querySelector("dialog[open], .modal-backdrop") || getState().modal !== null;
}

function isMember(c: Channel | undefined): boolean {
  return !!c && (!!c.membership || c.kind === "dm");
}

async function sendReadMark(channelId: Id, rs: ReadState, newest: Id): Promise<void> {
  const text = getState().channels[channelId]?.kind === "text";
  if (text) pendingReads.set(channelId, newest);
  try {
    const answer = await restRequest<ReadState>("POST", path`/channels/${channelId}/read`, {
      body: { message_id: newest, force: false },
    });
    const s = getState();
    if (s.reads[channelId] === rs && answer && typeof answer === "object") {
      setState({ reads: { ...s.reads, [channelId]: answer } });
    }
  } catch (error) {
    if (pendingReads.get(channelId) === newest) pendingReads.delete(channelId);
    warn("mark read failed", error);
    throw error;
  }
}

/** Marks the shown channel read 600 ms after the last call, when the user can see its end. */
export function markRead(channelId: Id, inView: () => boolean): void {
  const running = readTimers.get(channelId);
  if (running) clearTimeout(running);
  readTimers.set(
    channelId,
    setTimeout(() => {
      readTimers.delete(channelId);
      const s = getState();
      if (s.localIdle || shownChannel(s) !== channelId) return;
      if (typeof document !== "undefined" && (!document.hasFocus() || document.hidden)) return;
      if (s.detached[channelId] || !roomVisible(channelId) || !inView() || dialogOpen()) return;
      const rs = s.reads[channelId];
      const channel = s.channels[channelId];
      if (!rs || !isMember(channel) || !rs.last_message_id) return;
      const newest = rs.last_message_id;
      if (channel?.kind === "text") {
        if (pendingReads.get(channelId) === newest) return;
      } else if (rs.last_read_id && rs.last_read_id >= newest) return;
      sendReadMark(channelId, rs, newest).catch(() => undefined);
    }, kReadDelayMs),
  );
}

export async function readThread(channelId: Id, rootId: Id, through?: Id): Promise<void> {
  const badge = getState().threadBadges[rootId];
  await restRequest("POST", path`/channels/${channelId}/messages/${rootId}/read`, {
    query: through ? { through } : null,
  });
  const s = getState();
  if (badge && s.threadBadges[rootId] === badge) {
    setState({ unreadThreads: without(s.unreadThreads, rootId), threadBadges: without(s.threadBadges, rootId) });
  }
}

export interface ReadTargets {
  rooms: [Id, Id][];
  threads: [Id, Id][];
}

/** Marks every room and thread read, six at a time; answers the number that failed. */
export async function readTargets(targets: ReadTargets): Promise<number> {
  const start = getState();
  const tasks: (() => Promise<void>)[] = [];
  for (const [channelId, messageId] of targets.rooms) {
    const rs = start.reads[channelId];
    tasks.push(async () => {
      const now = getState().reads[channelId];
      if (!now || now !== rs || now.last_message_id !== messageId) return;
      await sendReadMark(channelId, now, messageId);
    });
  }
  for (const [channelId, rootId] of targets.threads) {
    const badge = start.threadBadges[rootId];
    tasks.push(async () => {
      if (getState().threadBadges[rootId] !== badge) return;
      await readThread(channelId, rootId);
    });
  }
  let failed = 0;
  let next = 0;
  const worker = async () => {
    while (next < tasks.length) {
      const task = tasks[next++];
      try {
        await task?.();
      } catch {
        failed++;
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(kBulkReads, tasks.length) }, worker));
  return failed;
}

export function readActivity(): Promise<number> {
  const s = getState();
  const rooms: [Id, Id][] = [];
  for (const c of Object.values(s.channels)) {
    const rs = s.reads[c.id];
    if (c.kind === "dm" || !c.membership || !rs?.last_message_id) continue;
    if (readCounters(rs).mentions > 0) rooms.push([c.id, rs.last_message_id]);
  }
  const threads: [Id, Id][] = [];
  for (const root of Object.keys(s.unreadThreads)) {
    const badge = s.threadBadges[root];
    if (badge) threads.push([badge[0], root]);
  }
  return readTargets({ rooms, threads });
}

/** Opens (or finds) the direct conversation with a user and shows it. */
export async function openDm(userId: Id, toast: (text: string) => void): Promise<Channel | null> {
  try {
    const channel = (await CommandBridge.openDm(userId)) as Channel;
    applyEvent({ t: "channel_upsert", d: channel });
    select(channel.id);
    return channel;
  } catch (error) {
    console.warn("open dm failed", errorText(error));
    toast(errorText(error));
    return null;
  }
}

/** Adds or removes the user's reaction, and keeps the quick list in recent-use order. */
export async function toggleReaction(channelId: Id, message: Message, emoji: string): Promise<void> {
  const s = getState();
  const me = s.me?.user.id;
  const target = path`/channels/${channelId}/messages/${message.id}/reactions/${emoji}`;
  const mine = !!me && (message.reactions ?? []).some((r) => r.emoji === emoji && r.user_ids.includes(me));
  if (mine) {
    await restRequest("DELETE", target);
    return;
  }
  await restRequest("PUT", target);
  const after = getState();
  if (!me || after.me?.user.id !== me || after.serverUrl !== s.serverUrl) return;
  const list = buildQuickReactions([emoji, ...after.quickReactions]);
  if (list.join("\u0000") === after.quickReactions.join("\u0000")) return;
  setState({ quickReactions: list });
  storeQuickReactions(after.serverUrl, me, list);
}

/** Another window of the same user stored a new quick list: read it again. */
export function watchQuickReactions(): () => void {
  const onStorage = (event: StorageEvent) => {
    const s = getState();
    if (!s.me || event.key !== StorageKeys.recentReactions(s.serverUrl, s.me.user.id)) return;
    setState({ quickReactions: readQuickReactions(s.serverUrl, s.me.user.id) });
  };
  window.addEventListener("storage", onStorage);
  return () => window.removeEventListener("storage", onStorage);
}

export { sessionStore };
