import { describe, expect, it } from "vitest";
import { initialState, type Channel, type Message, type SessionState } from "../../state";
import { abilities, deleteQuestion, menuLabels, remindPresets, type MenuFacts } from "./actions";

const MANAGE_CHANNELS = 2;
const MANAGE_MESSAGES = 32;
const SEND = 2048 | 16384 | 32768;
const chan = (kind: Channel["kind"] = "text", perms = SEND): Channel => ({ id: "c", kind, name: "일반", my_permissions: perms, membership: {} });
const member = (id: string, role_ids: string[] = []) => ({ user: { id, username: id, display_name: id }, role_ids, online: false });

function state(me: string, perms = SEND): Pick<SessionState, "me" | "channels" | "channelMod" | "members" | "roles"> {
  return {
    ...initialState(),
    me: { user: { id: me, username: me, display_name: me }, permissions: 0 },
    channels: { c: chan("text", perms) },
    channelMod: { c: { channel_id: "c", owner_id: "owner", moderators: ["mod"], blocks: [] } },
    members: { owner: member("owner"), mod: member("mod"), admin: member("admin", ["r-admin"]), user: member("user"), me: member("me") },
    roles: { "r-admin": { id: "r-admin", name: "관리", color: null, position: 1, permissions: MANAGE_CHANNELS, is_default: false } },
  };
}
const msg = (author: Message["author"], over: Partial<Message> = {}): Message => ({ id: "m", channel_id: "c", author, content: "x", ...over });

describe("delete rights", () => {
  it.each<[string, string, Message["author"], boolean, number?]>([
    ["moderator → member", "mod", { user_id: "user", name: "u" }, true],
    ["moderator → owner", "mod", { user_id: "owner", name: "o" }, false],
    ["moderator → administrator", "mod", { user_id: "admin", name: "a" }, false],
    ["owner → moderator", "owner", { user_id: "mod", name: "m" }, true],
    ["moderator → webhook", "mod", { webhook_id: "w", name: "hook" }, true],
    ["member → member", "user", { user_id: "mod", name: "m" }, false],
    ["member with MANAGE_MESSAGES → owner", "user", { user_id: "owner", name: "o" }, true, SEND | MANAGE_MESSAGES],
    ["own message", "user", { user_id: "user", name: "u" }, true],
  ])("%s", (_, me, author, expected, perms) => {
    const s = state(me, perms);
    expect(abilities(s, msg(author), s.channels.c, "channel", false).deleteForEveryone).toBe(expected);
  });

  it("ephemeral messages cannot be deleted; a direct conversation allows deleting for oneself", () => {
    const s = state("user");
    expect(abilities(s, msg({ user_id: "user", name: "u" }), s.channels.c, "channel", true)).toMatchObject({ deleteForEveryone: false, deleteForSelf: false, allowed: false });
    const dm = chan("dm");
    expect(abilities({ ...s, channels: { c: dm } }, msg({ user_id: "mod", name: "m" }), dm, "channel", false)).toMatchObject({ deleteForEveryone: false, deleteForSelf: true });
  });
});

describe("menu", () => {
  const facts: MenuFacts = { context: "channel", dm: false, threadReply: false, shownInChannel: true, authorIsUser: true, authorIsBot: false, blocked: false, saved: false };
  it("someone else's message, in order", () => {
    const s = state("user");
    expect(menuLabels(abilities(s, msg({ user_id: "mod", name: "m" }), s.channels.c, "channel", false), facts)).toEqual([
      "메시지 전달", "답장", "주제 대화 열기", "sep", "나중에 알림 받기", "보관함에 저장", "할 일로 추가", "읽지 않음으로 표시", "텍스트 복사", "메시지 신고", "사용자 차단",
    ]);
  });
  it.each<[string, Partial<Message>, boolean]>([
    ["plain", {}, true],
    ["forwarded", { forwarded_from: { author_name: "a", created_at: "" } }, false],
    ["with buttons", { buttons: [{ action_id: "a", label: "b" }] }, false],
    ["chat tool", { chat_tool: { kind: "poll" } }, false],
  ])("own %s message: edit offered = %s", (_, over, edit) => {
    const s = state("user");
    const labels = menuLabels(abilities(s, msg({ user_id: "user", name: "u" }, over), s.channels.c, "channel", false), { ...facts, saved: true });
    expect(labels.includes("메시지 수정")).toBe(edit);
    expect(labels.slice(-1)).toEqual(["메시지 삭제"]);
    expect(labels).toContain("보관함에서 빼기");
  });
});

describe("reminders and delete texts", () => {
  it.each([
    ["2026-12-31T15:00:00", "2027-01-01T09:00", "2027-01-04T09:00"],
    // On a Monday, the Monday a week later.
    ["2026-12-28T08:00:00", "2026-12-29T09:00", "2027-01-04T09:00"],
  ])("from %s", (now, tomorrow, monday) => {
    const p = remindPresets(new Date(now));
    const local = (d: Date) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}T${String(d.getHours()).padStart(2, "0")}:${String(d.getMinutes()).padStart(2, "0")}`;
    expect(p.map((x) => x.label)).toEqual(["20분 후", "1시간 후", "3시간 후", "내일 오전 9시", "다음 주 월요일 오전 9시"]);
    const [in20, , , next, monday9] = p.map((x) => x.at);
    expect([next && local(next), monday9 && local(monday9), (in20?.getTime() ?? 0) - new Date(now).getTime()]).toEqual([tomorrow, monday, 20 * 60_000]);
  });
  it("delete questions", () => {
    const a = { allowed: true, own: true, canReply: true, canReact: true, deleteForEveryone: true, deleteForSelf: true, canEdit: true };
    expect(deleteQuestion(a, true, 0)).toBe("이 메시지를 어떻게 삭제할까요? 나에게서 삭제하면 대화 상대에게는 그대로 보입니다.");
    expect(deleteQuestion({ ...a, deleteForEveryone: false }, true, 0)).toBe("나에게서 이 메시지를 삭제할까요? 대화 상대에게는 그대로 보입니다.");
    expect(deleteQuestion(a, false, 3)).toBe("모두에게서 이 메시지를 삭제할까요? 주제 대화의 글 3개는 그대로 남습니다.");
  });
});
