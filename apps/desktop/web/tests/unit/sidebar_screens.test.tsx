import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { applyEvent, defaultFolders, getState, hiddenDmStore, PermissionBits, sessionStore, setFolders, type Channel, type Member, type ReadState } from "../../src/state";
import { ChannelBulkDialog, runOneByOne } from "../../src/features/sidebar/bulk";
import { bulkRows, filterRows, rulesProblem, v7Time, visibleWindow, type BulkFilter } from "../../src/features/sidebar/bulk_model";
import { mayPlace, placeByDrop, placementDrop } from "../../src/features/sidebar/drag";
import { leaveDm } from "../../src/features/sidebar/dialogs";
import { dmListed } from "../../src/features/sidebar/placement";
import { toastStore } from "../../src/ui";
import { OnlinePanel, onlineRows } from "../../src/features/sidebar/online";
import { Sidebar, kReevaluateMs } from "../../src/features/sidebar/sidebar";
import { setSidebarClock } from "../../src/features/sidebar/actions";
import { advance, byText, click, mount, type } from "../support/dom";
import { withFakeNative } from "../support/fake_bridge";
import { Ids, baseState, msg } from "../support/state_fixture";

const box = withFakeNative();
const kDay = 86_400_000;
// 2026-12-01T00:00:00Z
const kNow = Date.UTC(2026, 11, 1);
const v7 = (ms: number, tail = "8000-000000000001") => {
  const hex = ms.toString(16).padStart(12, "0");
  return `${hex.slice(0, 8)}-${hex.slice(8)}-7000-${tail}`;
};
const text = (id: string, name: string, over: Partial<Channel> = {}): Channel => ({ id, kind: "text", name, position: 0, my_permissions: 0, membership: {}, ...over });
const read = (id: string, last: string | null): ReadState => ({ channel_id: id, last_read_id: last, last_message_id: last, mention_count: 0, unread_count: 0 });
const cid = (n: number) => `0c000000-0000-4000-8000-${String(n).padStart(12, "0")}`;

afterEach(() => {
  vi.useRealTimers();
  setSidebarClock(() => Date.now());
  document.body.replaceChildren();
});

describe("bulk manager rows", () => {
  it.each([
    [v7(kNow), kNow],
    [v7(0), 0],
    ["0c000000-0000-4000-8000-000000000001", null],
    ["m5", null],
    ["", null],
    [null, null],
  ])("v7Time(%s)", (id, want) => expect(v7Time(id)).toBe(want));

  const channels = {
    a: text("a", "가나다", { membership: { muted: true } }),
    b: text("b", "마바사", { membership: { starred: true } }),
    c: text("c", "아자차"),
    d: text("d", "다른 사람의 채널", { membership: null }),
  };
  const folders = {
    ...defaultFolders(),
    usage: { a: { since: kNow - 100 * kDay, last: kNow - 40 * kDay }, b: { since: kNow - 5 * kDay, last: kNow - kDay }, c: { since: kNow - 70 * kDay } },
  };
  const rows = bulkRows({
    channels,
    reads: { a: read("a", v7(kNow - 3 * kDay)), b: read("b", "not-a-uuid"), c: read("c", v7(kNow - kDay)) },
    folders,
    sections: [],
    unitName: () => undefined,
    categoryName: () => undefined,
    now: kNow,
  });
  const names = (f: Partial<BulkFilter>) => filterRows(rows, { query: "", folder: "all", idle: 0, sort: "activity", ...f }).map((r) => r.channel.name);

  it("lists joined text channels with their place and times, unknown ids as no record", () => {
    expect(rows.map((r) => [r.channel.id, r.place, r.idleDays, r.lastMessage])).toEqual([
      ["a", "채널", 40, kNow - 3 * kDay],
      ["b", "즐겨찾기", 1, null],
      ["c", "채널", 70, kNow - kDay],
    ]);
  });

  it.each<[Partial<BulkFilter>, string[]]>([
    [{}, ["마바사", "가나다", "아자차"]],
    [{ sort: "idle" }, ["아자차", "가나다", "마바사"]],
    [{ sort: "message" }, ["아자차", "가나다", "마바사"]],
    [{ sort: "name" }, ["가나다", "마바사", "아자차"]],
    [{ query: "바" }, ["마바사"]],
    [{ folder: "muted" }, ["가나다"]],
    [{ idle: 60 }, ["아자차"]],
    [{ idle: 30, sort: "name" }, ["가나다", "아자차"]],
  ])("filters and sorts %o", (f, want) => expect(names(f)).toEqual(want));

  it.each([
    [{}, null],
    [{ inactive: 90, archive: 90 }, "자동 보관 기간을 장기 미사용 기간보다 길게 설정해 주세요."],
    [{ inactive: 90, archive: 90, enabled: false }, null],
    [{ threshold: 0 }, "1부터 9999까지의 숫자를 입력해 주세요."],
    [{ frequent: 10_000 }, "1부터 9999까지의 숫자를 입력해 주세요."],
    [{ archive: Number.NaN }, "1부터 9999까지의 숫자를 입력해 주세요."],
  ])("rules %o", (over, want) => expect(rulesProblem({ ...defaultFolders().rules, ...over })).toBe(want));

  it("draws only the rows in view", () => {
    expect(visibleWindow(1000, 36, 0, 420)).toEqual({ from: 0, to: 18 });
    expect(visibleWindow(1000, 36, 36_000 - 420, 420)).toEqual({ from: 982, to: 1000 });
    expect(visibleWindow(3, 36, 0, 420)).toEqual({ from: 0, to: 3 });
  });

  it("processes one channel at a time and lists each failure", async () => {
    const seen: number[] = [];
    const list = [text("a", "하나"), text("b", "둘"), text("c", "셋")];
    const out = await runOneByOne(list, async (c) => {
      if (c.id === "b") throw new Error("거부됨");
    }, (i) => seen.push(i));
    expect(seen).toEqual([1, 2, 3]);
    expect(out).toEqual({ done: 2, failures: ["#둘 · 거부됨"] });
  });
});

async function chooseAction(host: HTMLElement, value: string) {
  const action = host.querySelector<HTMLSelectElement>('select[aria-label="작업 선택"]');
  if (!action) throw new Error("no action");
  await act(async () => {
    action.value = value;
    action.dispatchEvent(new Event("change", { bubbles: true }));
  });
}

function seedChannels(n: number) {
  const channels: Record<string, Channel> = {};
  for (let i = 0; i < n; i++) channels[cid(i)] = text(cid(i), `채널-${String(i).padStart(4, "0")}`, { position: i });
  sessionStore.setState({ ...baseState(), channels, reads: {}, sections: [], categories: [], orgUnits: [] });
}

describe("bulk manager dialog", () => {
  beforeEach(() => setSidebarClock(() => kNow));

  it("keeps the DOM bounded with 1,000 channels and mutes the picked ones in turn, failures listed", async () => {
    seedChannels(1000);
    box.fake.answer("api_call", (call) => {
      const id = String(call.args.path).split("/")[2] ?? "";
      if (id === cid(1)) return { err: { code: "http", message: "권한이 없습니다" } };
      const c = getState().channels[id] as Channel;
      return { ok: { ...c, membership: { ...c.membership, muted: true } } };
    });
    const { host, unmount } = await mount(ChannelBulkDialog, { modal: {}, onClose: () => undefined });
    expect(byText(host, "[role=tab]", "참여 중인 채널 1000")).toBeTruthy();
    expect(host.querySelectorAll(".bulk-body .bulk-row").length).toBeLessThan(40);
    await type(host.querySelector('input[aria-label="채널 이름 검색"]'), "채널-000");
    expect(host.querySelectorAll(".bulk-body .bulk-row")).toHaveLength(10);
    await click(host.querySelector(".bulk-actions input[type=checkbox]"));
    await type(host.querySelector('input[aria-label="채널 이름 검색"]'), "");
    await chooseAction(host, "mute");
    await click(byText(host, "button", "적용"));
    await act(async () => {
      for (let i = 0; i < 20; i++) await Promise.resolve();
    });
    await vi.waitFor(() => expect(host.querySelector(".bulk-outcome")?.textContent).toBe("9개 처리 완료 · 1개 실패#채널-0001 · 권한이 없습니다"));
    expect(box.fake.callsOf("api_call").map((c) => [c.args.method, c.args.path, c.args.body])[0]).toEqual(["PATCH", `/channels/${cid(0)}/members/@me`, { muted: true }]);
    expect(getState().channels[cid(9)]?.membership?.muted).toBe(true);
    await unmount();
  });

  it("leaving goes through the review first; settings refuse an archive period not above the inactive one", async () => {
    seedChannels(2);
    const { host, unmount } = await mount(ChannelBulkDialog, { modal: {}, onClose: () => undefined });
    await click(host.querySelector(".bulk-actions input[type=checkbox]"));
    await chooseAction(host, "leave");
    await click(byText(host, "button", "적용"));
    expect(host.querySelector(".bulk-review p")?.textContent).toBe("다음 2개 채널에서 나갈까요?");
    expect(byText(host, "button", "2개 채널 나가기")).toBeTruthy();
    expect(box.fake.callsOf("api_call")).toHaveLength(0);
    await click(byText(host, "button", "취소"));

    await click(byText(host, "[role=tab]", "자동 정리 설정"));
    const inputs = [...host.querySelectorAll<HTMLInputElement>(".bulk-settings input[type=number]")];
    expect(inputs.map((i) => i.value)).toEqual(["20", "10", "30", "90"]);
    await type(inputs[2] ?? null, "90");
    await click(byText(host, "button", "저장"));
    expect(host.textContent).toContain("자동 보관 기간을 장기 미사용 기간보다 길게 설정해 주세요.");
    expect(getState().folders.rules.inactive).toBe(30);
    await click(byText(host, "button", "기본값으로"));
    await type(inputs[0] ?? null, "5");
    await click(byText(host, "button", "저장"));
    expect(getState().folders.rules).toEqual({ ...defaultFolders().rules, threshold: 5 });
    await unmount();
  });
});

describe("sidebar re-evaluation", () => {
  it("moves a channel into the inactive folder on the 600,000 ms tick without any store change", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "setTimeout", "clearTimeout", "Date"] });
    vi.setSystemTime(kNow);
    seedChannels(20);
    // 30 days without use are reached five minutes from now.
    const usage = Object.fromEntries(Object.keys(getState().channels).map((id) => [id, { since: kNow, last: kNow }]));
    usage[cid(3)] = { since: kNow - 40 * kDay, last: kNow - 30 * kDay + 300_000 };
    setFolders({ ...defaultFolders(), usage });
    const { host, unmount } = await mount(Sidebar, {} as Record<string, never>);
    const inactive = () => host.querySelector('[data-section="auto:inactive"]');
    expect(inactive()).toBeNull();
    await advance(vi, kReevaluateMs - 1000);
    expect(inactive()).toBeNull();
    await advance(vi, 1000);
    expect(inactive()?.querySelector(".section-count")?.textContent).toBe("1");
    await unmount();
  });
});

describe("placement drop", () => {
  it.each([
    ["cat:k1", "x", false, { category_id: "k1", anchor_id: "x", after: false }],
    ["general", "x", true, { category_id: null, anchor_id: "x", after: true }],
    ["auto:quiet", "x", true, { category_id: null, anchor_id: "x", after: true }],
    ["voice", "x", true, null],
    ["favorites", "x", true, null],
    ["cat:k1", "self", true, null],
  ])("dropping on %s next to %s", (section, anchor, after, want) => {
    expect(placementDrop(text("self", "a"), section, anchor, after)).toEqual(want);
  });

  it("needs MANAGE_CHANNELS globally and in the channel, and no department", () => {
    const manage = 1 << PermissionBits.MANAGE_CHANNELS;
    const me = (p: number) => ({ me: { ...getState().me!, permissions: p } });
    expect(mayPlace(text("a", "a", { my_permissions: manage }), me(manage))).toBe(true);
    expect(mayPlace(text("a", "a"), me(manage))).toBe(false);
    expect(mayPlace(text("a", "a", { my_permissions: manage }), me(0))).toBe(false);
    expect(mayPlace(text("a", "a", { my_permissions: manage, org_unit_id: "u" }), me(manage))).toBe(false);
    expect(mayPlace({ ...text("a", "a", { my_permissions: manage }), kind: "dm" }, me(manage))).toBe(false);
  });
});

describe("online colleagues", () => {
  const member = (id: string, name: string, over: Partial<Member> = {}, profile: Record<string, unknown> = {}): Member => ({
    user: { id, username: name.toLowerCase(), display_name: name, avatar_url: null, is_bot: false } as Member["user"],
    role_ids: [],
    online: true,
    profile,
    ...over,
  });
  const members = {
    me: member("me", "나"),
    a: member("a", "가영", {}, { job_grade: "과장", title: "팀장", department: "영업팀" }),
    b: member("b", "나래", { auto_away: true }, { job_grade: "대리", title: "대리" }),
    c: member("c", "다솜", {}, { dnd_until: new Date(kNow + 60_000).toISOString() }),
    d: member("d", "라온", {}, { dnd_until: new Date(kNow - 60_000).toISOString() }),
    off: member("off", "마루", { online: false }),
    bot: member("bot", "봇", { user: { id: "bot", username: "bot", display_name: "봇", avatar_url: null, is_bot: true } as Member["user"] }),
    gone: member("gone", "바다", { is_disabled: true }),
  };

  it("lists active colleagues online with their lead and detail line", () => {
    const rows = onlineRows(members, { a: ["mobile", "desktop"], d: ["mobile"] }, "me", new Map(), kNow);
    expect(rows.map((r) => [r.member.user.id, r.lead, r.detail, r.devices.join("/")])).toEqual([
      ["a", "모바일 우선", "팀장 · 영업팀", "모바일/PC 앱"],
      ["b", "자리 비움", "@나래", ""],
      ["c", "알림 중지", "@다솜", ""],
      ["d", "", "@라온", "모바일"],
    ]);
  });

  it("opens the profile without START_DMS, filters, and waits for presence", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(kNow);
    const base = baseState();
    sessionStore.setState({ ...base, members, onlineDevices: null, me: { ...base.me!, user: { ...base.me!.user, id: "me" }, permissions: 0 } });
    const { host, unmount } = await mount(OnlinePanel, {} as Record<string, never>);
    expect(host.textContent).toContain("서버 연결 후 접속 상태를 확인합니다.");
    await act(async () => sessionStore.setState({ onlineDevices: {} }));
    expect(host.querySelector(".hint")?.textContent).toBe("4명");
    await type(host.querySelector("input"), "영업");
    expect(host.querySelector(".hint")?.textContent).toBe("1명 / 4명");
    const row = host.querySelector<HTMLButtonElement>(".online-row");
    expect(row?.title).toBe("가영 님의 프로필 보기");
    await click(row);
    expect(getState().panel).toEqual({ kind: "profile", userId: "a" });
    await type(host.querySelector("input"), "없는사람");
    expect(host.textContent).toContain("검색 결과가 없습니다.");
    await unmount();
  });
});

describe("leaving a direct conversation", () => {
  it.each([
    [false, "대화방에서 나갔습니다.", false],
    [true, "새 메시지가 도착해 대화가 다시 표시됩니다.", true],
  ])("a message arriving meanwhile: %s", async (arrives, toast, listed) => {
    sessionStore.setState({ ...baseState(), activeId: Ids.dm });
    const upTo = getState().reads[Ids.dm]?.last_message_id ?? null;
    box.fake.answer("api_call", { ok: null, held: true });
    const leaving = leaveDm(Ids.dm, upTo);
    if (arrives) applyEvent({ t: "message_create", d: msg(9, Ids.dm) });
    box.fake.release("api_call");
    expect(await leaving).toBe(toast);
    expect(box.fake.callsOf("api_call")[0]?.args).toMatchObject({ method: "PUT", path: `/dms/${Ids.dm}/hide`, body: { message_id: upTo } });
    const s = getState();
    expect(s.activeId).toBeNull();
    expect(dmListed(s.channels[Ids.dm] as Channel, s.reads, hiddenDmStore.getState().hidden, s.activeId)).toBe(listed);
  });
});

describe("administrators' placement drop", () => {
  it("places, then takes a starred channel back to its default place; a refusal shows the toast", async () => {
    const base = baseState();
    const general = base.channels[Ids.general] as Channel;
    sessionStore.setState({ ...base, channels: { ...base.channels, [Ids.general]: { ...general, membership: { ...general.membership, starred: true } } } });
    box.fake.answer("api_call", (call) => ({ ok: call.args.method === "PATCH" ? { ...general, membership: { ...general.membership, starred: false, section_id: null } } : null }));
    await placeByDrop(Ids.general, { category_id: null, anchor_id: Ids.notice, after: true });
    expect(box.fake.callsOf("api_call").map((c) => [c.args.method, c.args.path, c.args.body])).toEqual([
      ["PUT", `/channels/${Ids.general}/placement`, { category_id: null, anchor_id: Ids.notice, after: true }],
      ["PATCH", `/channels/${Ids.general}/members/@me`, { starred: false, section_id: null }],
    ]);
    expect(getState().channels[Ids.general]?.membership?.starred).toBe(false);

    box.fake.answer("api_call", { err: { code: "http", message: "권한이 없습니다" } });
    await placeByDrop(Ids.general, { category_id: null, anchor_id: Ids.notice, after: false });
    expect(toastStore.getState().toast?.text).toBe("채널을 이동하지 못했습니다. 권한이 없습니다");
  });
});
