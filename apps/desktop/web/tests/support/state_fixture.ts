// A session state built from the dev server's recorded snapshot, plus small record makers.
import ready from "../data/ready.json";
import { initialState, reduceEvent, type EventEnv, type SessionState, type Message, type ReadyPayload } from "../../src/state";

export const Ids = {
  admin: "5f0e3c2a-8b41-4d7e-9a10-000000000001",
  jiwoo: "5f0e3c2a-8b41-4d7e-9a10-000000000002",
  minjun: "5f0e3c2a-8b41-4d7e-9a10-000000000003",
  general: "c3d1a7f0-2e58-4b9a-8d20-000000000001",
  notice: "c3d1a7f0-2e58-4b9a-8d20-000000000002",
  dev: "c3d1a7f0-2e58-4b9a-8d20-000000000003",
  random: "c3d1a7f0-2e58-4b9a-8d20-000000000004",
  voice: "c3d1a7f0-2e58-4b9a-8d20-000000000005",
  dm: "c3d1a7f0-2e58-4b9a-8d20-000000000006",
  roleEveryone: "0b9c7a4e-1d2f-4a60-8c11-000000000001",
} as const;

export const readyPayload = (): ReadyPayload => structuredClone(ready) as unknown as ReadyPayload;

/** Message ids newer than everything in the snapshot, in creation order. */
export const mid = (n: number) => `01a2cc00-0000-7000-8000-${String(n).padStart(12, "0")}`;

export function msg(n: number, channel: string, over: Partial<Message> = {}): Message {
  return {
    id: mid(n),
    channel_id: channel,
    author: { user_id: Ids.jiwoo, name: "이지우" },
    content: `메시지 ${n}`,
    mentions: [],
    attachments: [],
    reactions: [],
    thread_id: null,
    ...over,
  };
}

export function env(over: Partial<EventEnv> = {}): EventEnv {
  return { now: 1_000_000, blocked: {}, hiddenDms: {}, windowFocused: true, chatVisible: () => true, ...over };
}

/** The state after the recorded ready, in phase "app", with a few windows loaded. */
export function baseState(): SessionState {
  const s = initialState();
  const change = reduceEvent({ ...s, phase: "app" }, { t: "ready", d: readyPayload() }, env());
  const state: SessionState = { ...s, phase: "app", serverUrl: "https://127.0.0.1:1", ...change };
  return {
    ...state,
    messages: { [Ids.general]: [msg(1, Ids.general), msg(2, Ids.general, { reply_to: mid(1), reply_preview: { author_id: Ids.jiwoo, author_name: "이지우", excerpt: "메시지 1", thread_id: null } })] },
    history: { [Ids.general]: "partial" },
    threads: { [mid(1)]: { messages: [msg(3, Ids.general, { thread_id: mid(1) })], loading: false } },
    channelMembers: { [Ids.general]: [Ids.admin, Ids.jiwoo] },
    typing: { [Ids.general]: { [Ids.jiwoo]: 999_999 } },
    threadBadges: { [mid(1)]: [Ids.dm, 2] },
    unreadThreads: { [mid(1)]: true },
  };
}
