// One conversation with its composer, a few messages in each look (reactions, a reply, an
// edit, a thread, an AI suggestion) and the AI features on, for the message and composer
// state screenshots.
import { createRoot } from "react-dom/client";
import { createFakeNative } from "../../../src/bridge/fake";

const fake = createFakeNative().install(window);
(window as unknown as { __qzFake: unknown }).__qzFake = fake;

const channelId = "0190aaaa-0000-7000-8000-000000000001";
const id = (i: number) => `0190${i.toString(16).padStart(8, "0")}-0000-7000-8000-000000000000`;
const at = (min: number) => new Date(Date.parse("2026-12-31T01:00:00Z") + min * 60_000).toISOString();
const kim = { user_id: "u1", name: "김하늘" };
const me = { user_id: "me", name: "나" };
const messages = [
  { id: id(1), channel_id: channelId, author: kim, content: "내일 오후 3시에 **디자인 검토** 회의 어떠세요?", created_at: at(0), reactions: [{ emoji: "👍", count: 2, user_ids: ["u1", "me"] }, { emoji: "🎉", count: 1, user_ids: ["u2"] }] },
  { id: id(2), channel_id: channelId, author: me, content: "좋습니다. 자료는 제가 준비할게요.", created_at: at(2), reply_to: id(1), reply_preview: { author_id: "u1", author_name: "김하늘", excerpt: "내일 오후 3시에 디자인 검토 회의 어떠세요?", thread_id: null } },
  { id: id(3), channel_id: channelId, author: kim, content: "Please share the draft before the meeting.", created_at: at(30), edited_at: at(31), thread: { reply_count: 2, last_reply_at: at(40), participant_ids: ["u1", "me"] } },
  { id: id(4), channel_id: channelId, author: me, content: "네, 오늘 안에 올리겠습니다.", created_at: at(45) },
];
const suggestion = { id: "s1", message_id: id(1), channel_id: channelId, kind: "event", title: "디자인 검토", starts_at: "2027-01-01T06:00:00Z", ends_at: "2027-01-01T07:00:00Z", all_day: false, attendee_ids: ["u1"] };

fake.answer("list_messages", () => ({ ok: messages }));
fake.answer("api_call", (call) => {
  const { path } = call.args as { path: string };
  if (path === "/ai/status") return { ok: { enabled: true, languages: [{ code: "en", name: "영어" }, { code: "ko", name: "한국어" }], suggestions: true } };
  if (path === "/ai/suggestions") return { ok: [suggestion] };
  if (path === "/ai/translate") return { ok: { text: "회의 전에 초안을 공유해 주세요." } };
  if (path === "/ai/compose") return { ok: { text: "자료는 오늘 중으로 공유드리겠습니다." } };
  if (path === "/calendars") return { ok: [{ id: "cal-me", name: "내 일정", color: "#2563eb", hidden: false, my_role: "owner", owner_id: "me", shares: [] }] };
  return { ok: [] };
});

async function start(): Promise<void> {
  const [{ sessionStore, select }, { ChannelView }, ai] = await Promise.all([
    import("../../../src/state"),
    import("../../../src/features/conversation/channel_view"),
    import("../../../src/features/ai"),
    import("../../../src/features/install"),
    import("../../../src/features/install_frame"),
  ]);
  sessionStore.setState({
    phase: "app",
    me: { user: { id: "me", username: "me", display_name: "나" }, permissions: 0xffffffff },
    members: {
      u1: { user: { id: "u1", username: "kim", display_name: "김하늘" }, role_ids: [], online: true },
      u2: { user: { id: "u2", username: "lee", display_name: "이바다" }, role_ids: [], online: false },
    },
    channels: { [channelId]: { id: channelId, kind: "text", name: "디자인", my_permissions: 0xffffffff, membership: {} } },
    messages: { [channelId]: messages },
    history: { [channelId]: "complete" },
    quickReactions: ["👍", "✅", "🙏"],
  } as never);
  await ai.loadStatus();
  await ai.fetchSuggestions(channelId);
  select(channelId);
  const root = document.getElementById("root") as HTMLElement;
  // The timeline sizes itself to its parent: a fixed-height column stands in for the frame.
  Object.assign(root.style, { height: "640px", display: "flex", flexDirection: "column" });
  createRoot(root).render(<ChannelView channelId={channelId} />);
}
void start();
