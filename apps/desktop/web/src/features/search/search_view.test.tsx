import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { advance, byText, click, type } from "../../../tests/support/dom";
import { withDomRoot } from "../../../tests/support/dom_root";
import { settle, withFakeNative } from "../../../tests/support/fake_bridge";
import { baseState, Ids, msg } from "../../../tests/support/state_fixture";
import { sessionStore, StorageKeys } from "../../state";
import { forgetSearch, SearchView } from "./search_view";
import { QuickSwitcher, switcherEntries } from "./switcher";

const native = withFakeNative();
const dom = withDomRoot();
const searches = () => native.fake.callsOf("api_call").filter((c) => c.args.path === "/search");
type Call = ReturnType<typeof searches>[number];
type Answer = { ok?: unknown; err?: unknown };
const qOf = (c: Call) => (c.args.query as { q: string }).q;

beforeEach(() => {
  vi.useFakeTimers();
  forgetSearch();
  sessionStore.setState({ ...baseState(), view: { kind: "search", query: "" } });
  native.fake.answer("api_call GET /channels/browse", { ok: [] });
  native.fake.answer("api_call GET /search/files", { ok: { files: [], total: 0 } });
});
afterEach(() => vi.useRealTimers());

describe("search view", () => {
  it("sends one request per 250 ms pause, and an older slow answer never replaces a newer one", async () => {
    const pending: ((a: Answer) => void)[] = [];
    native.fake.answer("api_call GET /search", () => new Promise<Answer>((resolve) => pending.push(resolve)));
    await dom.render(<SearchView />);
    const input = dom.box.querySelector("input[type=search]");
    for (const text of ["배", "배포", "배포 일"]) {
      await type(input, text);
      await advance(vi, 100);
    }
    expect(searches()).toHaveLength(0);
    await advance(vi, 150);
    await type(input, "배포 일정");
    await advance(vi, 250);
    expect(searches().map(qOf)).toEqual(["배포 일", "배포 일정"]);

    pending[1]?.({ ok: { messages: [msg(9, Ids.general, { content: "새 답" })], total: 1 } });
    await advance(vi, 0);
    pending[0]?.({ ok: { messages: [msg(8, Ids.general, { content: "옛 답" })], total: 7 } });
    await advance(vi, 0);
    expect(dom.box.querySelectorAll(".search-card")).toHaveLength(1);
    expect(byText(dom.box, "[role=tab]", "메시지 1건")).toBeDefined();
  });

  it("searches the server but not channels and people with only a sender filter", async () => {
    native.fake.answer("api_call GET /search", { ok: { messages: [], total: 0 } });
    await dom.render(<SearchView />);
    const sender = dom.box.querySelector<HTMLSelectElement>("select[title='보낸 사람']");
    await import("react").then(({ act }) =>
      act(async () => {
        if (!sender) return;
        sender.value = Ids.jiwoo;
        sender.dispatchEvent(new Event("change", { bubbles: true }));
        await settle();
      }),
    );
    await advance(vi, 0);
    expect(searches().map((c) => c.args.query)).toEqual([{ q: "", limit: 20, offset: 0, author_id: Ids.jiwoo }]);
    expect(native.fake.callsOf("api_call").some((c) => c.args.path === "/channels/browse")).toBe(false);
    expect(byText(dom.box, "[role=tab]", "채널")).toBeDefined();
  });

  it("pages with the number shown and keeps the hits when a further page fails", async () => {
    let call = 0;
    native.fake.answer("api_call GET /search", () =>
      ++call === 1 ? { ok: { messages: [msg(1, Ids.general), msg(2, Ids.general)], total: 3 } } : { err: { code: "network", message: "연결 끊김" } },
    );
    sessionStore.setState({ view: { kind: "search", query: "메시지", tab: "messages" } });
    await dom.render(<SearchView />);
    await advance(vi, 0);
    await click(byText(dom.box, "button", "더 보기"));
    await advance(vi, 0);
    expect((searches()[1]?.args.query as { offset: number }).offset).toBe(2);
    expect(dom.box.querySelectorAll(".search-card")).toHaveLength(2);
    expect(dom.box.textContent).toContain("연결 끊김");
  });

  it("Enter records a recent search", async () => {
    native.fake.answer("api_call GET /search", { ok: { messages: [], total: 0 } });
    localStorage.setItem(StorageKeys.recentSearches, JSON.stringify(["이전"]));
    await dom.render(<SearchView />);
    const input = dom.box.querySelector("input[type=search]") as HTMLInputElement;
    await type(input, " 회의록 ");
    await import("react").then(({ act }) => act(async () => input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }))));
    expect(JSON.parse(localStorage.getItem(StorageKeys.recentSearches) ?? "[]")).toEqual(["회의록", "이전"]);
    expect(searches().map(qOf)).toEqual(["회의록"]);
  });
});

describe("switcher", () => {
  it("lists the search entry, people, then matching conversations without the listed person's DM", () => {
    const s = sessionStore.getState();
    const entries = switcherEntries(s, {}, "지우");
    expect(entries[0]).toEqual({ kind: "search", query: "지우" });
    expect(entries.some((e) => e.kind === "person" && e.member.user.id === Ids.jiwoo)).toBe(true);
    expect(entries.some((e) => e.kind === "conversation" && e.channel.id === Ids.dm)).toBe(false);
    expect(switcherEntries(s, {}, "#지우").some((e) => e.kind === "person")).toBe(false);
    expect(switcherEntries(s, {}, "").at(-1)).toEqual({ kind: "detailed" });
  });

  it("arrow keys wrap and Enter on the search entry opens the search view", async () => {
    await dom.render(<QuickSwitcher modal={{}} onClose={() => undefined} />);
    const input = dom.box.ownerDocument.querySelector(".quick-switcher input") as HTMLInputElement;
    await type(input, "general");
    const key = (k: string) => import("react").then(({ act }) => act(async () => input.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true }))));
    await key("ArrowUp");
    await key("ArrowDown");
    await key("Enter");
    expect(sessionStore.getState().view).toEqual({ kind: "search", query: "general", tab: "all" });
  });
});
