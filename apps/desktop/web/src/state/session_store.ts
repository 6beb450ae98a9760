// The one state store of the signed-in client. Every change publishes new copies of the
// changed maps; unchanged maps keep their identity, so screens re-render only on change.
import { createStore } from "zustand/vanilla";
import { blocks, hiddenDms } from "./dm_stores";
import { navBadgeStore } from "./nav_badges";
import { hooks } from "./hooks";
import { kFixedReactions, readQuickReactions } from "./reactions";
import { shownMaps, unseenMaps } from "./maps";
import type {
  Category,
  Channel,
  ChannelModeration,
  Id,
  Keyed,
  Me,
  Member,
  Message,
  OrgUnit,
  ReadState,
  Role,
  Section,
  UserGroup,
  VoiceParticipant,
} from "./types";

export type Phase = "boot" | "login" | "app";
export type ConnStatus = "connecting" | "connected" | "disconnected";
export type HistoryMark = "loading" | "partial" | "complete";

export interface View {
  kind: string;
  [key: string]: unknown;
}

export interface Panel {
  kind: string;
  channelId?: Id;
  rootId?: Id;
  [key: string]: unknown;
}

export interface Modal {
  kind: string;
  [key: string]: unknown;
}

export interface ThreadWindow {
  messages: Message[];
  loading: boolean;
}

export interface FolderRules {
  enabled: boolean;
  threshold: number;
  frequent: number;
  inactive: number;
  archive: number;
}

export interface FolderUsage {
  since: number;
  last?: number;
  counts?: Record<string, number>;
  archived?: boolean;
  restored?: number;
}

export interface Folders {
  rules: FolderRules;
  usage: Record<string, FolderUsage>;
}

export interface SessionState {
  phase: Phase;
  loginNotice: string | null;
  serverUrl: string;
  me: Me | null;
  conn: ConnStatus;
  connRetry: { attempt: number; at: number } | null;
  localIdle: boolean;
  channels: Record<Id, Channel>;
  members: Record<Id, Member>;
  onlineDevices: Record<Id, string[]> | null;
  roles: Record<Id, Role>;
  voice: Record<Id, Record<Id, VoiceParticipant>>;
  channelMod: Record<Id, ChannelModeration>;
  messages: Record<Id, Message[]>;
  replyTargets: Record<string, Id>;
  history: Record<Id, HistoryMark>;
  detached: Record<Id, true>;
  typing: Record<Id, Record<Id, number>>;
  reads: Record<Id, ReadState>;
  dmReceipts: Record<Id, Id>;
  readMarker: Record<Id, Id | null>;
  voiceUnseen: Record<Id, Id[]>;
  sections: Section[];
  categories: Category[];
  quickReactions: string[];
  folders: Folders;
  groups: Record<Id, UserGroup>;
  orgUnits: OrgUnit[];
  commands: unknown[];
  saved: Record<Id, Keyed>;
  scheduled: Record<Id, Keyed>;
  unreadThreads: Record<Id, true>;
  threadBadges: Record<Id, [Id, number]>;
  activityUnseen: number;
  noticeRevision: number;
  approvalRevision: number;
  leaveCalendarRevision: number;
  approvalsEnabled: boolean;
  following: Record<Id, boolean>;
  threads: Record<Id, ThreadWindow>;
  ephemeral: Record<Id, Message[]>;
  channelMembers: Record<Id, Id[]>;
  highlight: Id | null;
  activeId: Id | null;
  view: View;
  panel: Panel | null;
  modal: Modal | null;
}

export const kTypingMs = 8_000;
export const kPageSize = 50;

/** The automatic channel folders before anything was recorded. */
export const defaultFolders = (): Folders => ({ rules: { enabled: true, threshold: 20, frequent: 10, inactive: 30, archive: 90 }, usage: {} });

export function initialState(): SessionState {
  return {
    phase: "boot",
    loginNotice: null,
    serverUrl: "",
    me: null,
    conn: "connecting",
    connRetry: null,
    localIdle: false,
    channels: {},
    members: {},
    onlineDevices: null,
    roles: {},
    voice: {},
    channelMod: {},
    messages: {},
    replyTargets: {},
    history: {},
    detached: {},
    typing: {},
    reads: {},
    dmReceipts: {},
    readMarker: {},
    voiceUnseen: {},
    sections: [],
    categories: [],
    quickReactions: [...kFixedReactions],
    folders: defaultFolders(),
    groups: {},
    orgUnits: [],
    commands: [],
    saved: {},
    scheduled: {},
    unreadThreads: {},
    threadBadges: {},
    activityUnseen: 0,
    noticeRevision: 0,
    approvalRevision: 0,
    leaveCalendarRevision: 0,
    approvalsEnabled: false,
    following: {},
    threads: {},
    ephemeral: {},
    channelMembers: {},
    highlight: null,
    activeId: null,
    view: { kind: "channel" },
    panel: null,
    modal: null,
  };
}

export const sessionStore = createStore<SessionState>(() => initialState());
type Listener = (state: SessionState, previous: SessionState) => void;

// Listeners are called from here, so a run of gateway events can tell them once, after the run.
const listeners = new Set<Listener>();
// The state listeners last saw, while a run holds their call back.
let held: SessionState | null = null;
const readState = sessionStore.getState;
const replaceState = sessionStore.setState;
sessionStore.subscribe((s, previous) => {
  if (held) return;
  for (const listener of listeners) listener(s, previous);
});
sessionStore.subscribe = (listener: Listener) => {
  listeners.add(listener);
  return () => listeners.delete(listener);
};

/** Tells the listeners of a run of held changes, once. */
function release(): void {
  shownMaps();
  if (!held) return;
  const previous = held;
  held = null;
  const s = readState();
  if (s !== previous) for (const listener of listeners) listener(s, previous);
}

/**
 * Applies `apply` to the store with the listeners told at the end of the task instead of now;
 * the maps it makes may be written again in place until anyone reads the state.
 */
export function holding(apply: () => void): void {
  if (!held) {
    held = readState();
    queueMicrotask(release);
  }
  unseenMaps();
  apply();
}

/** The state as the reducer reads it: not yet shown to anyone. */
export const currentState = () => readState();

sessionStore.getState = () => {
  shownMaps();
  return readState();
};

// The store's own merge (Object.assign into an empty object) leaves an object of this many fields
// in V8's slow dictionary form, and every event then copies a dictionary; a spread keeps it fast.
// A change from outside a held run first tells the listeners of the run.
sessionStore.setState = ((partial: SessionState | Partial<SessionState> | ((s: SessionState) => SessionState | Partial<SessionState>), replace?: boolean) => {
  release();
  const current = readState();
  const next = typeof partial === "function" ? partial(current) : partial;
  if (replace) replaceState(next as SessionState, true);
  else if (next !== current) replaceState({ ...current, ...next }, true);
}) as typeof sessionStore.setState;

/** A change made inside holding(): the listeners hear of it at the end of the run. */
export function setHeld(change: Partial<SessionState>): void {
  replaceState({ ...readState(), ...change }, true);
}

export const getState = () => sessionStore.getState();
export const setState = (partial: Partial<SessionState>) => sessionStore.setState(partial);

const resetListeners = new Set<() => void>();

/** Lets modules with state of their own (pending read marks, caches) reset with the session. */
export function onSessionReset(listener: () => void): () => void {
  resetListeners.add(listener);
  return () => resetListeners.delete(listener);
}

/** Forgets everything of the signed-in user: the stores here and every registered one. */
function resetUserStores(): void {
  hiddenDms.reset();
  blocks.reset();
  navBadgeStore.setState({}, true);
  for (const listener of resetListeners) listener();
}

export function startSession(serverUrl: string, me: Me): void {
  const previous = getState();
  const sameUser = previous.me?.user.id === me.user.id && previous.serverUrl === serverUrl;
  // Another user straight after one still signed in: nothing of the first may show.
  if (previous.me && !sameUser) {
    resetUserStores();
    sessionStore.setState({ ...initialState(), phase: previous.phase, serverUrl: previous.serverUrl }, true);
  }
  hiddenDms.reset();
  blocks.reset();
  if (sameUser) {
    hiddenDms.refresh().catch((e: unknown) => console.warn("hidden conversations load failed", e));
    blocks.refresh().catch((e: unknown) => console.warn("blocked users load failed", e));
  }
  setState({
    phase: "app",
    loginNotice: null,
    serverUrl,
    me,
    quickReactions: readQuickReactions(serverUrl, me.user.id),
  });
  hooks.loadFolders(serverUrl, me.user.id);
}

export function toLogin(notice: string | null = null): void {
  const { serverUrl } = getState();
  resetUserStores();
  sessionStore.setState({ ...initialState(), phase: "login", loginNotice: notice, serverUrl }, true);
}

export function setConn(status: ConnStatus): void {
  setState(status === "connected" ? { conn: status, connRetry: null } : { conn: status, onlineDevices: null });
}

export const setModal = (modal: Modal | null) => setState({ modal });
export const setView = (view: View) => setState({ view });
export const openPanel = (panel: Panel | null) => setState({ panel });
export const setFolders = (folders: Folders) => setState({ folders });

export function addEphemeral(message: Message): void {
  const s = getState();
  const list = s.ephemeral[message.channel_id] ?? [];
  setState({ ephemeral: { ...s.ephemeral, [message.channel_id]: [...list, message] } });
}

export function dismissEphemeral(channelId: Id, messageId: Id): void {
  const s = getState();
  const list = s.ephemeral[channelId];
  if (!list?.some((m) => m.id === messageId)) return;
  setState({ ephemeral: { ...s.ephemeral, [channelId]: list.filter((m) => m.id !== messageId) } });
}
