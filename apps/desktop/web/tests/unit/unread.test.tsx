import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { unreadSummary } from "../../src/features/unread/summary";
import { trayBadgeSync } from "../../src/features/unread/badge_sync";
import { refreshUnread } from "../../src/features/unread/refresh";
import UnreadButton from "../../src/features/unread/unread_button";
import { getState, sessionStore, type ReadState, type SessionState } from "../../src/state";
import { baseState, Ids, mid } from "../support/state_fixture";
import { settle, withFakeNative } from "../support/fake_bridge";
import { byText, click, mount } from "../support/dom";

const box = withFakeNative();
afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = "";
});

const read = (channel: string, over: Partial<ReadState> = {}): ReadState => ({ channel_id: channel, last_read_id: mid(1), last_message_id: mid(5), mention_count: 0, ...over });

function state(over: Partial<SessionState> = {}): SessionState {
  const s = baseState();
  return { ...s, unreadThreads: {}, threadBadges: {}, ...over };
}

const muted = (s: SessionState, id: string): SessionState => {
  const c = s.channels[id];
  return c ? { ...s, channels: { ...s.channels, [id]: { ...c, membership: { ...c.membership, muted: true } } } } : s;
};

describe("unreadSummary", () => {
  it.each([
    ["a channel mention", { [Ids.general]: read(Ids.general, { mention_count: 2, unread_count: 5 }) }, {}, [["mention", 2]]],
    ["a channel message without mention", { [Ids.general]: read(Ids.general, { unread_count: 5 }) }, {}, []],
    ["a direct message with no unread_count", { [Ids.dm]: read(Ids.dm) }, {}, [["dm", 1]]],
    ["a direct message hidden up to its newest", { [Ids.dm]: read(Ids.dm) }, { [Ids.dm]: mid(5) }, []],
    ["a direct message newer than the hidden point", { [Ids.dm]: read(Ids.dm, { unread_count: 3 }) }, { [Ids.dm]: mid(4) }, [["dm", 3]]],
    ["a read channel", { [Ids.general]: read(Ids.general, { last_read_id: mid(5), mention_count: 1 }) }, {}, []],
  ])("%s", (_name, reads, hidden, items) => {
    const summary = unreadSummary(state({ reads }), hidden);
    expect(summary.items.map((i) => [i.kind, i.count])).toEqual(items);
    expect(summary.count).toBe(items.reduce((n, [, c]) => n + (c as number), 0));
  });

  it("muting, thread badges and leaving the application", () => {
    const reads = { [Ids.general]: read(Ids.general, { mention_count: 2 }) };
    expect(unreadSummary(muted(state({ reads }), Ids.general), {}).count).toBe(0);
    const threads = state({ unreadThreads: { [mid(1)]: true }, threadBadges: { [mid(1)]: [Ids.general, 3], [mid(2)]: [Ids.general, 9] } });
    expect(unreadSummary(threads, {}).items).toEqual([{ kind: "thread", channelId: Ids.general, count: 3, root: mid(1) }]);
    expect(unreadSummary(muted(threads, Ids.general), {}).count).toBe(0);
    expect(unreadSummary({ ...state({ reads }), phase: "login" }, {}).count).toBe(0);
  });
});

describe("trayBadgeSync", () => {
  it("one call at a time with one follow-up, one retry after a second, forced on focus", async () => {
    vi.useFakeTimers();
    sessionStore.setState(state());
    const calls: number[] = [];
    const answers: ((ok: boolean) => void)[] = [];
    const setter = (n: number) => {
      calls.push(n);
      return new Promise<void>((resolve, reject) => answers.push((ok) => (ok ? resolve() : reject(new Error("no")))));
    };
    const refresh = vi.fn(() => Promise.resolve());
    const stop = trayBadgeSync(setter, refresh);
    expect(calls).toEqual([0]);
    sessionStore.setState({ reads: { [Ids.dm]: read(Ids.dm) } });
    sessionStore.setState({ reads: { [Ids.dm]: read(Ids.dm, { unread_count: 4 }) } });
    expect(calls).toEqual([0]);
    answers.shift()?.(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toEqual([0, 4]);
    answers.shift()?.(false);
    await vi.advanceTimersByTimeAsync(999);
    expect(calls).toEqual([0, 4]);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toEqual([0, 4, 4]);
    answers.shift()?.(false);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(calls).toEqual([0, 4, 4]);
    // Twice refused: the same count is sent again at the next change.
    sessionStore.setState({ channels: { ...getState().channels } });
    expect(calls).toEqual([0, 4, 4, 4]);
    answers.shift()?.(true);
    await vi.advanceTimersByTimeAsync(0);
    sessionStore.setState({ channels: { ...getState().channels } });
    expect(calls).toHaveLength(4);
    window.dispatchEvent(new Event("focus"));
    window.dispatchEvent(new Event("focus"));
    expect(calls).toHaveLength(5);
    answers.shift()?.(true);
    await vi.advanceTimersByTimeAsync(0);
    // The follow-up finds the accepted value unchanged.
    expect(calls).toHaveLength(5);
    expect(refresh).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(10_000);
    window.dispatchEvent(new Event("focus"));
    expect(refresh).toHaveBeenCalledTimes(2);
    answers.shift()?.(true);
    await vi.advanceTimersByTimeAsync(0);
    sessionStore.setState({ phase: "login" });
    expect(calls.at(-1)).toBe(0);
    stop();
    answers.shift()?.(true);
    sessionStore.setState({ phase: "app" });
    await vi.advanceTimersByTimeAsync(0);
    expect(calls.at(-1)).toBe(0);
  });
});

describe("refreshUnread", () => {
  it("applies only entries that did not change meanwhile, and nothing after a channel change", async () => {
    const s = state({ reads: { [Ids.general]: read(Ids.general), [Ids.dm]: read(Ids.dm) }, unreadThreads: { [mid(1)]: true, [mid(2)]: true }, threadBadges: { [mid(1)]: [Ids.dm, 2], [mid(2)]: [Ids.dm, 1] } });
    sessionStore.setState(s);
    box.fake.answer("api_call", { held: true });
    const running = refreshUnread();
    await settle();
    expect(box.fake.callsOf("api_call")[0]?.args).toMatchObject({ method: "GET", path: "/users/@me/unread" });
    const changed = read(Ids.dm, { last_read_id: mid(5) });
    sessionStore.setState({ reads: { ...getState().reads, [Ids.dm]: changed } });
    box.fake.release("api_call", {
      ok: { reads: [read(Ids.general, { mention_count: 3 }), read(Ids.dm, { mention_count: 7 })], thread_badges: { [mid(1)]: [Ids.dm, 5], [mid(3)]: [Ids.general, 1] } },
    });
    await running;
    const after = getState();
    expect(after.reads[Ids.general]?.mention_count).toBe(3);
    expect(after.reads[Ids.dm]).toBe(changed);
    expect(after.threadBadges).toEqual({ [mid(1)]: [Ids.dm, 5], [mid(3)]: [Ids.general, 1] });
    expect(after.unreadThreads).toEqual({ [mid(1)]: true, [mid(3)]: true });
    box.fake.answer("api_call", { held: true });
    const second = refreshUnread();
    await settle();
    sessionStore.setState({ channels: { ...getState().channels } });
    box.fake.release("api_call", { ok: { reads: [read(Ids.general, { mention_count: 9 })], thread_badges: {} } });
    await second;
    expect(getState().reads[Ids.general]?.mention_count).toBe(3);
  });
});

describe("unread button and dialog", () => {
  it("lists the items, reads them all, reports partial failures and the empty list", async () => {
    sessionStore.setState(state({ reads: { [Ids.general]: read(Ids.general, { mention_count: 2 }), [Ids.dm]: read(Ids.dm, { unread_count: 1 }) } }));
    box.fake.answer("api_call", (call) => (String(call.args.path).includes(Ids.dm) ? { err: { code: "network", message: "x" } } : { ok: null }));
    const { host, unmount } = await mount(UnreadButton, {});
    const button = host.querySelector(".qv-unread-btn");
    expect(button?.getAttribute("aria-label")).toBe("안 읽음 3개");
    await click(button);
    const dialog = host.querySelector(".qv-unread-dialog");
    expect(dialog?.querySelector("h2")?.textContent).toBe("안 읽은 메시지 3개");
    expect([...(dialog?.querySelectorAll(".qv-unread-items button") ?? [])].map((b) => b.querySelector(".qv-unread-kind")?.textContent)).toEqual(["멘션", "다이렉트 메시지"]);
    await click(byText(host, "button", "목록의 대화 모두 읽음"));
    await act(async () => settle());
    expect(host.querySelector('.qv-unread-dialog [role="alert"]')?.textContent).toBe("1곳을 읽음 처리하지 못했습니다. 다시 시도해 주세요.");
    await act(async () => {
      sessionStore.setState({ reads: {} });
      await settle();
    });
    expect(host.querySelector(".qv-unread-empty")?.textContent).toBe("모두 읽었습니다.");
    expect(host.querySelector(".qv-unread-btn")).toBeNull();
    await unmount();
  });
});
