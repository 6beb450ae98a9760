import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { fakeRoomFactory, type FakeRoom } from "../../src/features/voice/fakeRoom";
import { Gallery } from "../../src/features/voice/gallery";
import { columns, moved, pageCount } from "../../src/features/voice/gallery_layout";
import { PeerMenu } from "../../src/features/voice/peer_menu";
import StatusBar from "../../src/features/voice/status";
import { resetVoice, setRoomFactory, voice } from "../../src/features/voice/store";
import { sessionStore, type Member } from "../../src/state";
import { settle, withFakeNative } from "../support/fake_bridge";
import { baseState, Ids } from "../support/state_fixture";

const box = withFakeNative();
let rooms: FakeRoom[];
let root: Root;
let host: HTMLElement;

function render(node: React.ReactNode): void {
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  act(() => root.render(node));
}

beforeEach(async () => {
  vi.useFakeTimers();
  sessionStore.setState(baseState());
  resetVoice();
  const f = fakeRoomFactory({ identity: Ids.admin });
  rooms = f.rooms;
  setRoomFactory(f.create);
  box.fake.answer("voice_join", { ok: { url: "ws://127.0.0.1:1", token: "t", mute_on_join: false } });
  Object.defineProperty(navigator, "mediaDevices", {
    configurable: true,
    value: { getUserMedia: () => Promise.resolve({ getTracks: () => [{ kind: "audio", readyState: "live", stop: vi.fn() }] }) },
  });
});

afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  vi.useRealTimers();
});

it.each([
  [1, 1],
  [4, 2],
  [5, 3],
])("%i tiles take %i columns", (tiles, cols) => expect(columns(tiles)).toBe(cols));

it("reorders a dragged id before or after its drop target", () => {
  expect(moved(["a", "b", "c", "d"], "a", "c")).toEqual(["b", "c", "a", "d"]);
  expect(moved(["a", "b", "c", "d"], "d", "b")).toEqual(["a", "d", "b", "c"]);
  expect(pageCount(5, 4)).toBe(2);
});

describe("gallery", () => {
  beforeEach(async () => {
    sessionStore.setState({ channelMod: { [Ids.voice]: { channel_id: Ids.voice, moderators: [], blocks: [] } } });
    await voice.join(Ids.voice);
    await settle();
  });

  it("turns to the page of a remote speaker who speaks on another page for a second", async () => {
    for (const id of ["p1", "p2", "p3", "p4"]) rooms[0]!.addPeer(id);
    render(<Gallery channelId={Ids.voice} direct={false} onPeerMenu={() => undefined} />);
    expect(host.querySelector(".voice-pages span")?.textContent).toBe("1 / 2");
    act(() => rooms[0]!.setSpeakers(["p4"]));
    act(() => vi.advanceTimersByTime(999));
    expect(host.querySelector(".voice-pages span")?.textContent).toBe("1 / 2");
    act(() => vi.advanceTimersByTime(1));
    expect(host.querySelector(".voice-pages span")?.textContent).toBe("2 / 2");
    expect([...host.querySelectorAll(".voice-tile")].map((t) => t.getAttribute("data-user"))).toEqual(["p4"]);
  });

  it("subscribes to the cameras of the remote people on the shown page only", async () => {
    const cams = ["p1", "p2", "p3", "p4"].map((id) => rooms[0]!.publish(id, "camera"));
    render(<Gallery channelId={Ids.voice} direct={false} onPeerMenu={() => undefined} />);
    expect(cams.map((c) => c.subscribed)).toEqual([true, true, true, false]);
  });
});

describe("per-peer menu", () => {
  const asModerator = () => {
    const s = sessionStore.getState();
    const voiceChannel = s.channels[Ids.voice]!;
    sessionStore.setState({
      channels: { ...s.channels, [Ids.voice]: { ...voiceChannel, my_permissions: 2 ** 20 + 2 ** 21 } },
      roles: Object.fromEntries(Object.entries(s.roles).map(([id, r]) => [id, { ...r, permissions: 0 }])),
      members: { ...s.members, [Ids.jiwoo]: { ...(s.members[Ids.jiwoo] as Member), role_ids: [] }, [Ids.minjun]: { ...(s.members[Ids.minjun] as Member), role_ids: [] } },
      channelMod: { [Ids.voice]: { channel_id: Ids.voice, owner_id: Ids.minjun, moderators: [Ids.admin], blocks: [] } },
    });
  };

  it("offers a moderator no channel management of the owner, but of a plain participant", async () => {
    asModerator();
    // The participant first: the moderation part loads with the administration screens.
    render(<PeerMenu channelId={Ids.voice} userId={Ids.jiwoo} at={{ x: 0, y: 0 }} onClose={() => undefined} />);
    await vi.waitFor(() => expect(document.body.textContent).toContain("마이크 강제로 끄기"));
    expect(document.body.textContent).not.toContain("이 채널 관리자");
    act(() => root.unmount());
    render(<PeerMenu channelId={Ids.voice} userId={Ids.minjun} at={{ x: 0, y: 0 }} onClose={() => undefined} />);
    await act(() => settle());
    expect(document.body.textContent).not.toContain("채널 관리");
  });
});

describe("moderators' queue", () => {
  it("polls every 15 s while requests wait and stops when both lists are empty", async () => {
    let waiting = [{ id: "r1", user_id: Ids.jiwoo }];
    box.fake.answer("api_call", () => ({ ok: { waiting, mic_waiting: [] } }));
    sessionStore.setState({ channelMod: { [Ids.voice]: { channel_id: Ids.voice, voice_waiting: true, moderators: [], blocks: [] } } });
    render(<StatusBar />);
    await act(() => settle());
    expect(host.textContent).toContain("회의실 · 입장 요청 1명");
    expect(host.textContent).toContain("이지우");
    waiting = [];
    await act(() => vi.advanceTimersByTimeAsync(15_000));
    await act(() => settle());
    expect(host.textContent).not.toContain("입장 요청");
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(box.fake.callsOf("api_call")).toHaveLength(2);
  });
});
