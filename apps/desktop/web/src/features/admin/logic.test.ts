import { describe, expect, it } from "vitest";
import { withPermission, type Member } from "../../state";
import {
  batches,
  checkServerUrl,
  choicesText,
  idPath,
  isLoopbackHook,
  loadCommand,
  memberOrder,
  moveErrorText,
  moveRequest,
  normaliseCommands,
  parseChoices,
  pollMinutes,
  reorderCategory,
  reviewStart,
  sameOverwrites,
  sampleCommand,
  setTri,
  triState,
  voiceErrorText,
  withParticle,
  type Tri,
} from "./logic";

const u1 = "5f0e3c2a-8b41-4d7e-9a10-000000000001";

describe("overwrite bits", () => {
  // allow 18432 = SEND_MESSAGES (2048) + ADD_REACTIONS (16384)
  it.each<[number, number, "SEND_MESSAGES" | "ADD_REACTIONS" | "VIEW_CHANNEL", Tri]>([
    [18432, 0, "SEND_MESSAGES", "allow"],
    [0, 2048, "SEND_MESSAGES", "deny"],
    [0, 0, "SEND_MESSAGES", "inherit"],
    [2048, 2048, "SEND_MESSAGES", "allow"],
    [18432, 1024, "VIEW_CHANNEL", "deny"],
  ])("allow %d deny %d: %s is %s", (allow, deny, bit, tri) => expect(triState(allow, deny, bit)).toBe(tri));

  it("each press moves one bit between the sets and keeps the rest, bits 31 and 34 included", () => {
    expect(setTri(18432, 0, "SEND_MESSAGES", "deny")).toEqual({ allow: 16384, deny: 2048 });
    expect(setTri(16384, 2048, "SEND_MESSAGES", "inherit")).toEqual({ allow: 16384, deny: 0 });
    expect(setTri(0, 2048, "SEND_MESSAGES", "allow")).toEqual({ allow: 2048, deny: 0 });
    const high = 2 ** 34 + 2 ** 31;
    expect(setTri(high, 0, "VIEW_CHANNEL", "allow").allow).toBe(high + 1024);
    expect(withPermission(0, "CREATE_PRIVATE_VOICE", true)).toBe(2147483648);
    expect(withPermission(2 ** 34 + 1, "ADMINISTRATOR", false)).toBe(2 ** 34);
  });

  it("same overwrites ignore order, not length or values", () => {
    const a = { kind: "role" as const, target_id: "r1", allow: 1024, deny: 0 };
    const b = { kind: "user" as const, target_id: "u1", allow: 0, deny: 2048 };
    expect(sameOverwrites([], [])).toBe(true);
    expect(sameOverwrites([a, b], [b, a])).toBe(true);
    expect(sameOverwrites([a], [a, b])).toBe(false);
    expect(sameOverwrites([a], [{ ...a, deny: 1 }])).toBe(false);
  });
});

describe("paths from data", () => {
  it("ids must be lower-case UUIDs", () => {
    expect(idPath`/channels/${u1}/overwrites/${"role"}/${u1}`).toBe(`/channels/${u1}/overwrites/role/${u1}`);
    for (const bad of ["../admin", u1.toUpperCase(), "x", "", `${u1}/x`]) expect(() => idPath`/apps/${bad}`).toThrow("잘못된 요청 주소입니다.");
  });
});

describe("categories", () => {
  const list = [
    { id: "a", name: "A", position: 0 },
    { id: "b", name: "B", position: 3 },
    { id: "c", name: "C", position: 3 },
  ];
  it.each([
    ["b", -1, [{ id: "b", position: 0 }, { id: "a", position: 3 }]],
    ["b", 1, [{ id: "b", position: 4 }, { id: "c", position: 3 }]],
    ["c", -1, [{ id: "c", position: 2 }, { id: "b", position: 3 }]],
    ["a", -1, []],
    ["c", 1, []],
  ] as const)("moving %s by %d", (id, dir, out) => expect(reorderCategory(list, id, dir)).toEqual(out));

  it.each([
    [{ current: null, chosen: "k", isPrivate: false, ticked: true, matches: false }, { category_id: "k", sync_permissions: true }],
    [{ current: null, chosen: "k", isPrivate: true, ticked: true, matches: false }, { category_id: "k", sync_permissions: false }],
    [{ current: "k", chosen: "k", isPrivate: false, ticked: true, matches: false }, { sync_permissions: true }],
    [{ current: "k", chosen: null, isPrivate: false, ticked: true, matches: false }, { category_id: null, sync_permissions: false }],
    [{ current: null, chosen: "k", isPrivate: false, ticked: true, matches: true }, { category_id: "k", sync_permissions: false }],
  ])("move request %#", (input, req) => expect(moveRequest(input)).toEqual(req));
});

describe("channel creation and members", () => {
  it.each([
    ["개발팀", "개발팀과"],
    ["디자인 파트", "디자인 파트와"],
    ["QA", "QA와"],
  ])("%s takes its particle", (word, out) => expect(withParticle(word)).toBe(out));

  it("250 people go in 100, 100 and 50", () => {
    expect(batches(Array.from({ length: 250 }, (_, i) => i)).map((b) => b.length)).toEqual([100, 100, 50]);
    expect(batches([])).toEqual([]);
  });

  it("member order: active, away, offline, bots, each by Korean name; disabled hidden", () => {
    const m = (name: string, over: Partial<Member> = {}, bot = false): Member => ({ user: { id: name, username: name, display_name: name, is_bot: bot }, role_ids: [], online: true, ...over });
    const out = memberOrder([m("하늘", { online: false }), m("봇", {}, true), m("나래", { auto_away: true }), m("다은"), m("가온"), m("꺼짐", { is_disabled: true })]);
    expect(out.map((x) => x.user.display_name)).toEqual(["가온", "다은", "나래", "하늘", "봇"]);
  });
});

describe("voice wording", () => {
  it.each([
    ["Voice Server unreachable", false, "저장했지만 음성 서버에 바로 적용하지 못했습니다. 다시 입장하면 적용됩니다."],
    ["FORBIDDEN", false, "이 사람을 관리할 권한이 없습니다."],
    ["only the channel owner", false, "이 사람을 관리할 권한이 없습니다."],
    ["Cannot disconnect", true, "이 참여자를 내보낼 권한이 없습니다."],
    ["boom", true, "fallback"],
  ])("%s", (msg, removing, out) => expect(voiceErrorText(msg, removing, "fallback")).toBe(out));

  it.each([
    ["Cannot Move user", "지우님을 옮길 권한이 없습니다"],
    ["cannot join the destination", "지우님은 그 채널에 들어갈 수 없습니다"],
    ["user not in this voice channel", "지우님은 이미 이 채널에 없습니다"],
    ["boom", "옮기지 못했습니다: boom"],
  ])("move %s", (msg, out) => expect(moveErrorText(msg, "지우", msg)).toBe(out));
});

describe("integration addresses", () => {
  it.each([
    ["https://git.example.com/group/x", { ok: true, origin: "https://git.example.com" }],
    ["http://10.0.0.5:8080", { ok: true, origin: "http://10.0.0.5:8080" }],
    ["https://me:pw@git.example.com", { ok: false, error: "계정 정보, 쿼리, #이 없는 HTTPS 주소를 입력하세요." }],
    ["https://git.example.com/?a=1", { ok: false, error: "계정 정보, 쿼리, #이 없는 HTTPS 주소를 입력하세요." }],
    ["https://git.example.com/#x", { ok: false, error: "계정 정보, 쿼리, #이 없는 HTTPS 주소를 입력하세요." }],
    ["git.example.com", { ok: false, error: "https://로 시작하는 서버 주소를 입력하세요." }],
    ["ftp://git.example.com", { ok: false, error: "https://로 시작하는 서버 주소를 입력하세요." }],
  ])("%s", (text, out) => expect(checkServerUrl(text)).toEqual(out));

  it("loopback hooks and poll minutes", () => {
    expect(["http://localhost:8080/h", "https://127.0.0.2/", "http://[::1]/", "http://0.0.0.0"].every(isLoopbackHook)).toBe(true);
    expect(isLoopbackHook("https://hooks.example.com")).toBe(false);
    expect([pollMinutes(20), pollMinutes(90), pollMinutes(300)]).toEqual([1, 2, 5]);
  });

  it("webhook sample quotes the address; none for quotes or white space", () => {
    expect(sampleCommand("https://h.example/hooks/a")).toContain("'https://h.example/hooks/a'");
    expect(sampleCommand("https://h.example/a'b")).toBeNull();
    expect(sampleCommand("https://h.example/a b")).toBeNull();
  });
});

describe("commands", () => {
  it("normalised: lower case, one leading slash, empty ones dropped, hints only when set", () => {
    const c = (command: string, usage_hint: string | null = null) => ({ command, description: " d ", usage_hint, options: [], channel_ids: [] });
    expect(normaliseCommands([c("DEPLOY"), c("/Build "), c("  "), c("x", "  [a] ")])).toEqual([
      { command: "/deploy", description: "d", options: [], channel_ids: [] },
      { command: "/build", description: "d", options: [], channel_ids: [] },
      { command: "/x", description: "d", usage_hint: "[a]", options: [], channel_ids: [] },
    ]);
    const opt = { type: "string", name: "a", description: "", required: false, choices: [], options: [] };
    expect(loadCommand({ command: "/a", usage_hint: "x", options: [opt] }).usage_hint).toBeNull();
  });

  it("choices: a bare word, a pair and a trailing comma make two", () => {
    expect(parseChoices("운영, 스테이징 = staging,")).toEqual([
      { name: "운영", value: "운영" },
      { name: "스테이징", value: "staging" },
    ]);
    expect(choicesText([{ name: "운영", value: "운영" }, { name: "스테이징", value: "staging" }])).toBe("운영, 스테이징=staging");
  });

  it("a reviewer cannot grant bits he lacks", () => {
    const requested = 1024 + 2048 + 32; // VIEW_CHANNEL, SEND_MESSAGES, MANAGE_MESSAGES
    expect(reviewStart(requested, 1024 + 2048)).toBe(1024 + 2048);
  });
});
