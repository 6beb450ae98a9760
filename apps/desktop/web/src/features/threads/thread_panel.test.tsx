import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { settle, withFakeNative } from "../../../tests/support/fake_bridge";
import { withDomRoot } from "../../../tests/support/dom_root";
import { getState, sessionStore, type Channel, type Message } from "../../state";
import { ThreadPanel } from "./thread_panel";

const native = withFakeNative();
const dom = withDomRoot();
const channel: Channel = { id: "0190aaaa-0000-7000-8000-000000000001", kind: "text", name: "일반", my_permissions: 0xffff, membership: {} };
const m = (n: number, over: Partial<Message> = {}): Message => ({ id: `0190aaaa-0000-7000-8000-00000000000${n}`, channel_id: channel.id, author: { user_id: "u1", name: "김" }, content: `글 ${n}`, created_at: `2026-12-31T00:00:0${n}Z`, ...over });
const root = m(1);
const replies = [m(2, { thread_id: root.id }), m(3, { thread_id: root.id })];
const reads = () => native.fake.callsOf("api_call").filter((c) => String(c.args.path).endsWith("/read")).map((c) => [c.args.path, c.args.query]);

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  vi.spyOn(document, "hasFocus").mockReturnValue(true);
  // The DOM here lays nothing out; the list needs a height to count as shown.
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(400);
  sessionStore.setState({
    me: { user: { id: "me", username: "me", display_name: "나" }, permissions: 0 },
    channels: { [channel.id]: channel },
    threads: { [root.id]: { messages: [root, ...replies], loading: false } },
    unreadThreads: { [root.id]: true },
    threadBadges: { [root.id]: [channel.id, 2] },
  });
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const open = () => dom.render(<ThreadPanel panel={{ kind: "thread", channelId: channel.id, rootId: root.id }} />);
const wait = async (ms: number) => {
  await act(async () => vi.advanceTimersByTime(ms));
  await act(async () => settle());
};

describe("thread panel", () => {
  it("marks the thread read through its last reply half a second after opening", async () => {
    await open();
    await wait(499);
    expect(reads()).toEqual([]);
    await wait(1);
    expect(reads()).toEqual([[`/channels/${channel.id}/messages/${root.id}/read`, { through: replies[1]?.id }]]);
    expect(getState().unreadThreads).toEqual({});
    expect(getState().threadBadges).toEqual({});
  });

  it("waits while a dialog is open or the user is idle, and closes when its root is deleted", async () => {
    sessionStore.setState({ localIdle: true });
    await open();
    await wait(600);
    sessionStore.setState({ localIdle: false, modal: { kind: "report" } });
    await act(async () => window.dispatchEvent(new Event("focus")));
    await wait(600);
    expect(reads()).toEqual([]);
    sessionStore.setState({ panel: { kind: "thread", channelId: channel.id, rootId: root.id }, threads: { [root.id]: { messages: [{ ...root, deleted: true }, ...replies], loading: false } } });
    await wait(0);
    expect(getState().panel).toBeNull();
  });
});
