// Mounts the conversation view on a seeded channel of ?count=N messages, answered page by page
// by the fake native side, for the browser tests and the benchmark.
import { createRoot } from "react-dom/client";
import { ChannelView } from "../../../src/features/conversation/channel_view";
import { timelineTuning } from "../../../src/features/conversation/timeline";
import { applyEvent, getState, jumpTo, select, sessionStore, type Message } from "../../../src/state";

const params = new URLSearchParams(location.search);
const count = Number(params.get("count") ?? 200);
const channelId = "0190aaaa-0000-7000-8000-000000000001";
const start = Date.parse("2026-12-01T00:00:00Z");
const id = (i: number) => `0190${i.toString(16).padStart(8, "0")}-0000-7000-8000-000000000000`;
const authors = [
  { user_id: "u1", name: "김하늘" },
  { user_id: "u2", name: "이바다" },
  { user_id: "me", name: "나" },
];
const make = (i: number): Message => ({
  id: id(i),
  channel_id: channelId,
  author: authors[Math.floor(i / 3) % 3] ?? { name: "?" },
  content: i % 7 === 0 ? `**${i}번** 메시지\n\n- 항목 하나\n- 항목 둘\n\n[링크](https://a.test/${i})` : `${i}번 메시지 @kim`,
  created_at: new Date(start + i * 97_000).toISOString(),
});
const all = Array.from({ length: count }, (_, i) => make(i));

type Fake = { answer(name: string, rule: (call: { args: Record<string, unknown> }) => { ok: unknown }): void };
const fake = (window as unknown as { __qzFake: Fake }).__qzFake;
const index = (mid: unknown) => all.findIndex((m) => m.id === mid);
fake.answer("list_messages", ({ args }) => {
  if (args.before) return { ok: all.slice(Math.max(0, index(args.before) - 50), index(args.before)) };
  if (args.after) return { ok: all.slice(index(args.after) + 1, index(args.after) + 51) };
  if (args.around) {
    const at = index(args.around);
    return { ok: at < 0 ? [] : all.slice(Math.max(0, at - 25), at + 25) };
  }
  return { ok: all.slice(-50) };
});

sessionStore.setState({
  phase: "app",
  me: { user: { id: "me", username: "me", display_name: "나" }, permissions: 0 },
  members: { u1: { user: { id: "u1", username: "kim", display_name: "김하늘" }, role_ids: [], online: true } },
  channels: { [channelId]: { id: channelId, kind: "text", name: "일반", my_permissions: 0xffff, membership: {} } },
  reads: { [channelId]: { channel_id: channelId, last_read_id: all.at(-5)?.id ?? null, last_message_id: all.at(-1)?.id ?? null, mention_count: 0 } },
});
select(channelId);
// ?loaded=N puts N messages in the window at once; ?all=1 draws every row (the benchmark's reference).
const loaded = Number(params.get("loaded") ?? 0);
if (loaded > 0) sessionStore.setState({ messages: { [channelId]: all.slice(-loaded) }, history: { [channelId]: "partial" } });
if (params.get("all")) timelineTuning.overscan = count;

let next = count;
Object.assign(window, {
  __qz: {
    channelId,
    id,
    getState,
    jump: (i: number) => jumpTo(channelId, id(i)),
    post: (mine = false) => {
      const m = { ...make(next++), author: mine ? { user_id: "me", name: "나" } : { user_id: "u1", name: "김하늘" } };
      applyEvent({ t: "message_create", d: m });
    },
  },
});

const root = document.getElementById("root") as HTMLElement;
// The timeline sizes itself to its parent: a fixed-height column stands in for the frame.
Object.assign(root.style, { height: "600px", display: "flex" });
createRoot(root).render(<ChannelView channelId={channelId} />);
