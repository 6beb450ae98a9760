import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  applyEvent,
  applyGatewayEvent,
  blockStore,
  blocks,
  getState,
  hiddenDmStore,
  hiddenDms,
  hooks,
  jumpTo,
  loadHistory,
  markRead,
  readTargets,
  select,
  sessionStore,
  startSession,
  toLogin,
  toggleReaction,
  buildQuickReactions,
  type Message,
} from "../../src/state";
import { Ids, baseState, mid, msg, readyPayload } from "../support/state_fixture";
import { settle, withFakeNative } from "../support/fake_bridge";

const box = withFakeNative();
const page = (from: number, count: number, channel: string = Ids.general): Message[] =>
  Array.from({ length: count }, (_, i) => msg(from + i, channel));

beforeEach(() => {
  sessionStore.setState(baseState(), true);
  vi.spyOn(document, "hasFocus").mockReturnValue(true);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("history", () => {
  it.each([
    [50, "partial"],
    [49, "complete"],
  ])("a newest page of %i messages leaves the history %s", async (count, mark) => {
    box.fake.answer("list_messages", { ok: page(100, count) });
    sessionStore.setState({ history: {}, messages: {} });
    await loadHistory(Ids.general);
    expect(getState().history[Ids.general]).toBe(mark);
    expect(getState().messages[Ids.general]).toHaveLength(count);
  });

  it("messages that arrive during a load are kept; a failure forgets the mark", async () => {
    box.fake.answer("list_messages", { held: true });
    const loading = loadHistory(Ids.general);
    await settle();
    applyEvent({ t: "message_create", d: msg(500, Ids.general) });
    box.fake.release("list_messages", { ok: page(100, 3) });
    await loading;
    expect(getState().messages[Ids.general]?.map((m) => m.id)).toEqual([mid(100), mid(101), mid(102), mid(500)]);
    box.fake.answer("list_messages", { err: { code: "network", message: "끊김" } });
    sessionStore.setState({ history: {} });
    await loadHistory(Ids.general);
    expect(getState().history).toEqual({});
  });

  it.each([
    [24, "complete"],
    [25, "partial"],
  ])("a jump to the message at index %i leaves the history %s", async (index, mark) => {
    const list = page(100, 50);
    box.fake.answer("list_messages", { ok: list });
    await jumpTo(Ids.general, list[index]!.id);
    expect(getState().history[Ids.general]).toBe(mark);
    expect(getState().highlight).toBe(list[index]!.id);
  });

  it("a jump to a message that is gone clears the highlight", async () => {
    box.fake.answer("list_messages", { ok: page(100, 5) });
    await jumpTo(Ids.general, mid(999));
    expect(getState().highlight).toBeNull();
    expect(getState().history[Ids.general]).toBeUndefined();
    await jumpTo("unknown-channel", mid(1));
    expect(box.fake.callsOf("list_messages")).toHaveLength(1);
  });

  it("selecting the shown channel counts no use; a detached one reloads its newest page", async () => {
    const uses: string[] = [];
    const original = hooks.countChannelUse;
    hooks.countChannelUse = (id) => uses.push(id);
    try {
      sessionStore.setState({ activeId: Ids.general, detached: { [Ids.general]: true } });
      box.fake.answer("list_messages", { ok: page(100, 2) });
      select(Ids.general);
      await settle();
      expect(uses).toEqual([]);
      expect(box.fake.callsOf("list_messages")[0]?.args).toMatchObject({ channelId: Ids.general, before: null });
      expect(getState().detached).toEqual({});
      select(Ids.dev);
      expect(uses).toEqual([Ids.dev]);
    } finally {
      hooks.countChannelUse = original;
    }
  });

  it("ready loads the active channel and reloads the thread shown in the panel", async () => {
    sessionStore.setState({ activeId: Ids.dev, panel: { kind: "thread", channelId: Ids.general, rootId: mid(1) } });
    box.fake.answer("api_call", (call) => ({ ok: call.args.path === "/dms/hidden" ? { [Ids.dm]: mid(3) } : [] }));
    applyEvent({ t: "ready", d: readyPayload() });
    await settle(40);
    expect(box.fake.callsOf("list_messages")[0]?.args).toMatchObject({ channelId: Ids.dev });
    const paths = box.fake.callsOf("api_call").map((c) => c.args.path);
    expect(paths).toEqual(expect.arrayContaining(["/dms/hidden", "/users/@me/blocks", `/channels/${Ids.general}/messages/${mid(1)}/thread`]));
    expect(hiddenDmStore.getState().hidden).toEqual({ [Ids.dm]: mid(3) });
  });
});

describe("read marks", () => {
  const general = () => {
    sessionStore.setState({
      activeId: Ids.general,
      reads: { ...getState().reads, [Ids.general]: { channel_id: Ids.general, last_read_id: mid(1), last_message_id: mid(2), mention_count: 0, unread_count: 1 } },
    });
  };

  it("sends one mark per newest message, after 600 ms", async () => {
    vi.useFakeTimers();
    general();
    box.fake.answer("api_call", { ok: { channel_id: Ids.general, last_read_id: mid(2), last_message_id: mid(2), mention_count: 0, unread_count: 0 } });
    markRead(Ids.general, () => true);
    markRead(Ids.general, () => true);
    await vi.advanceTimersByTimeAsync(599);
    expect(box.fake.callsOf("api_call")).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    await settle();
    expect(box.fake.callsOf("api_call").map((c) => c.args)).toEqual([
      { method: "POST", path: `/channels/${Ids.general}/read`, query: null, body: { message_id: mid(2), force: false } },
    ]);
    expect(getState().reads[Ids.general]?.unread_count).toBe(0);
    markRead(Ids.general, () => true);
    await vi.advanceTimersByTimeAsync(600);
    expect(box.fake.callsOf("api_call")).toHaveLength(1);
  });

  it.each([
    ["idle", () => sessionStore.setState({ localIdle: true }), () => true],
    ["a dialog", () => sessionStore.setState({ modal: { kind: "status" } }), () => true],
    ["scrolled away", () => undefined, () => false],
    ["another view", () => sessionStore.setState({ view: { kind: "activity" } }), () => true],
    ["no focus", () => vi.spyOn(document, "hasFocus").mockReturnValue(false), () => true],
  ])("sends nothing while %s", async (_name, arrange, inView) => {
    vi.useFakeTimers();
    general();
    arrange();
    markRead(Ids.general, inView);
    await vi.advanceTimersByTimeAsync(1000);
    expect(box.fake.callsOf("api_call")).toHaveLength(0);
  });

  it("bulk reading counts failures and runs at most six at a time", async () => {
    let running = 0;
    let most = 0;
    box.fake.answer("api_call", (call) => {
      running++;
      most = Math.max(most, running);
      setTimeout(() => running--, 5);
      return String(call.args.path).includes(Ids.dev) ? { err: "실패", delayMs: 5 } : { ok: null, delayMs: 5 };
    });
    const reads = getState().reads;
    const rooms = Object.values(reads).filter((r) => r.last_message_id).map((r) => [r.channel_id, r.last_message_id!] as [string, string]);
    const failed = await readTargets({ rooms: [...rooms, ["unknown", "x"]], threads: [[Ids.dm, mid(1)]] });
    expect(failed).toBe(1);
    expect(box.fake.callsOf("api_call")).toHaveLength(rooms.length + 1);
    expect(most).toBeLessThanOrEqual(6);
    expect(getState().unreadThreads).toEqual({});
  });
});

describe("hidden conversations, blocks and quick reactions", () => {
  it("late answers after a reset are dropped", async () => {
    box.fake.answer("api_call", { held: true });
    const refresh = hiddenDms.refresh();
    const blocked = blocks.refresh();
    await settle();
    hiddenDms.reset();
    blocks.reset();
    box.fake.release(undefined, { ok: ["x"] });
    await Promise.all([refresh, blocked]);
    expect(hiddenDmStore.getState().hidden).toEqual({});
    expect(blockStore.getState().blocked).toEqual({});
    hiddenDms.apply({ [Ids.dm]: mid(5) });
    hiddenDms.apply({ [Ids.dm]: mid(4) });
    expect(hiddenDmStore.getState().hidden).toEqual({ [Ids.dm]: mid(5) });
  });

  it("a new emoji becomes the fifth quick reaction and pushes out the oldest extra one", async () => {
    sessionStore.setState({ quickReactions: buildQuickReactions(["😀", "🎉"]) });
    expect(getState().quickReactions).toEqual(["✅", "👍", "❤️", "🔥", "😀", "🎉"]);
    await toggleReaction(Ids.general, msg(1, Ids.general), "🙏");
    expect(getState().quickReactions).toEqual(["✅", "👍", "❤️", "🔥", "🙏", "😀"]);
    expect(box.fake.callsOf("api_call")[0]?.args).toMatchObject({ method: "PUT", path: `/channels/${Ids.general}/messages/${mid(1)}/reactions/%F0%9F%99%8F` });
    expect(localStorage.getItem(`qz.recentReactions.v1.${getState().serverUrl}.${Ids.admin}`)).toBe('["🙏","😀"]');
    expect(buildQuickReactions(["❤", "abc", "x".repeat(40), "👍\uFE0E"])).toEqual(["✅", "👍", "❤️", "🔥"]);
  });

  it("sign-in of another user does not see the first user's quick reactions; leaving resets everything", () => {
    localStorage.setItem(`qz.recentReactions.v1.https://a.${Ids.admin}`, '["🎉"]');
    startSession("https://a", readyPayload().me);
    expect(getState().quickReactions.at(-1)).toBe("🎉");
    startSession("https://a", { ...readyPayload().me, user: { ...readyPayload().me.user, id: Ids.jiwoo } });
    expect(getState().quickReactions).toEqual(["✅", "👍", "❤️", "🔥"]);
    toLogin("안내");
    const s = getState();
    expect([s.phase, s.loginNotice, s.serverUrl, s.channels, s.me]).toEqual(["login", "안내", "https://a", {}, null]);
  });

  it("broken storage leaves the defaults", () => {
    localStorage.setItem(`qz.recentReactions.v1.https://a.${Ids.admin}`, "{not json");
    startSession("https://a", readyPayload().me);
    expect(getState().quickReactions).toEqual(["✅", "👍", "❤️", "🔥"]);
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    startSession("https://b", readyPayload().me);
    expect(getState().phase).toBe("app");
  });
});

describe("the store through applyEvent", () => {
  it("bad events keep the same state object, and later events still apply", () => {
    const before = getState();
    applyEvent({ t: "message_create", d: { id: 5 } });
    applyEvent({ t: "channel_remove" });
    applyEvent({ t: "nothing_like_this", d: {} });
    applyEvent(null as never);
    expect(getState()).toBe(before);
    applyEvent({ t: "activity_update", d: { unseen: 7 } });
    expect(getState().activityUnseen).toBe(7);
  });
});

describe("a run of gateway events in one task", () => {
  const read = (n: number) => ({ t: "read_update", d: { channel_id: Ids.dev, last_read_id: null, last_message_id: mid(n), mention_count: 0, unread_count: n } });

  it("tells the listeners once, after the run, with the state from before it", async () => {
    const calls: (number | null | undefined)[][] = [];
    const stop = sessionStore.subscribe((s, p) => calls.push([s.reads[Ids.dev]?.unread_count, p.reads[Ids.dev]?.unread_count]));
    const start = getState().reads[Ids.dev]?.unread_count;
    for (let n = 1; n <= 5; n++) applyGatewayEvent(read(n));
    expect(calls).toEqual([]);
    await Promise.resolve();
    expect(calls).toEqual([[5, start]]);
    stop();
  });

  it("a map read in the middle of the run stays as it was read", () => {
    applyGatewayEvent(read(1));
    const seen = getState().reads;
    applyGatewayEvent(read(2));
    applyGatewayEvent(read(3));
    expect(seen[Ids.dev]?.unread_count).toBe(1);
    expect(getState().reads[Ids.dev]?.unread_count).toBe(3);
    expect(getState().reads).not.toBe(seen);
  });

  it("a change from elsewhere during the run first tells the listeners of the run", () => {
    const calls: string[] = [];
    const stop = sessionStore.subscribe((s, p) => calls.push(s.activityUnseen !== p.activityUnseen ? "activity" : "reads"));
    applyGatewayEvent(read(1));
    applyEvent({ t: "activity_update", d: { unseen: 3 } });
    expect(calls).toEqual(["reads", "activity"]);
    stop();
  });
});
