import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { FakeAnswer, FakeCall } from "../../src/bridge/fake";
import { answer, applyInvite, callStore, endPrompt, inDailyWindow, resetCalls, ring, watchCalls, type CallInvite } from "../../src/features/calls/store";
import { voiceSoundCue } from "../../src/features/voice/audio";
import { fakeRoomFactory, type FakeRoom } from "../../src/features/voice/fakeRoom";
import { resetVoice, setRoomFactory, voiceStore } from "../../src/features/voice/store";
import { blockStore, sessionStore } from "../../src/state";
import { settle, withFakeNative } from "../support/fake_bridge";
import { baseState, Ids } from "../support/state_fixture";

vi.mock("../../src/features/voice/audio", async (original) => ({
  ...(await original<typeof import("../../src/features/voice/audio")>()),
  voiceSoundCue: vi.fn(),
}));

const box = withFakeNative();
const creds = { url: "ws://127.0.0.1:7880", token: "t", mute_on_join: false };
let rooms: FakeRoom[];
let stopWatch: () => void;

const invite = (over: Partial<CallInvite> = {}): CallInvite => ({
  id: "call-1",
  channel_id: Ids.dm,
  caller_id: Ids.jiwoo,
  callee_id: Ids.admin,
  status: "ringing",
  ...over,
});

function serve(routes: Record<string, FakeAnswer | ((c: FakeCall) => FakeAnswer)>): void {
  box.fake.answer("api_call", (c) => {
    const r = routes[`${String(c.args.method)} ${String(c.args.path)}`];
    return typeof r === "function" ? r(c) : (r ?? { ok: null });
  });
}
const deletes = () =>
  box.fake
    .callsOf("api_call")
    .filter((c) => c.args.method === "DELETE")
    .map((c) => [c.args.path, (c.args.query as { decline?: boolean } | null)?.decline]);
const callPath = (id = "call-1") => `/channels/${Ids.dm}/voice/calls/${id}`;

beforeEach(() => {
  vi.useFakeTimers();
  vi.mocked(voiceSoundCue).mockClear();
  sessionStore.setState(baseState());
  resetVoice();
  resetCalls();
  const f = fakeRoomFactory();
  rooms = f.rooms;
  setRoomFactory(f.create);
  stopWatch = watchCalls();
});

afterEach(() => {
  stopWatch();
  resetCalls();
  vi.useRealTimers();
});

describe("incoming invitations", () => {
  it("declines a second call and a blocked caller's call without a prompt", async () => {
    applyInvite(invite());
    expect(callStore.getState().pending?.phase).toBe("incoming");
    applyInvite(invite({ id: "call-2" }));
    expect(callStore.getState().pending?.invite.id).toBe("call-1");
    resetCalls();
    blockStore.setState({ blocked: { [Ids.minjun]: true } });
    applyInvite(invite({ id: "call-3", caller_id: Ids.minjun }));
    expect(callStore.getState().pending).toBeNull();
    await settle();
    expect(deletes()).toEqual([
      [callPath("call-2"), true],
      [callPath("call-3"), true],
    ]);
    blockStore.setState({ blocked: {} });
  });

  it("ignores calls for others and records that are not invitations", () => {
    applyInvite(invite({ callee_id: Ids.minjun }));
    applyInvite({ ...invite(), status: "whatever" });
    applyInvite({ id: "x" });
    expect(callStore.getState().pending).toBeNull();
  });

  it("lets an unanswered prompt close after 60 s without telling the server", async () => {
    applyInvite(invite());
    await vi.advanceTimersByTimeAsync(60_000);
    expect(callStore.getState().pending).toBeNull();
    expect(deletes()).toEqual([]);
  });

  it("closes the prompt without joining when answered on another device", async () => {
    applyInvite(invite());
    applyInvite(invite({ status: "accepted" }));
    await settle();
    expect(callStore.getState().pending).toBeNull();
    expect(voiceStore.getState().channelId).toBeNull();
  });

  it("rings at once and every 3 s, except in do-not-disturb", async () => {
    applyInvite(invite());
    await vi.advanceTimersByTimeAsync(6_000);
    expect(voiceSoundCue).toHaveBeenCalledTimes(3);
    resetCalls();
    vi.mocked(voiceSoundCue).mockClear();
    const st = sessionStore.getState();
    const meMember = st.members[Ids.admin]!;
    sessionStore.setState({
      members: { ...st.members, [Ids.admin]: { ...meMember, profile: { dnd_until: new Date(Date.now() + 60_000).toISOString() } } },
    });
    applyInvite(invite());
    await vi.advanceTimersByTimeAsync(3_000);
    expect(voiceSoundCue).not.toHaveBeenCalled();
  });

  it.each([
    ["09:00", "18:00", "12:00", true],
    ["09:00", "18:00", "18:00", false],
    ["22:00", "07:00", "23:30", true],
    ["22:00", "07:00", "06:59", true],
    ["22:00", "07:00", "12:00", false],
  ])("a daily window %s–%s holds %s: %s", (start, end, at, inside) => {
    const [h, m] = at.split(":").map(Number);
    expect(inDailyWindow({ start, end }, new Date(2026, 0, 1, h, m))).toBe(inside);
  });

  it("joins the conversation's room with the call id after answering", async () => {
    serve({ [`POST /channels/${Ids.dm}/voice/join`]: { ok: creds } });
    applyInvite(invite());
    await answer();
    await settle();
    expect(callStore.getState().pending).toBeNull();
    expect(voiceStore.getState()).toMatchObject({ channelId: Ids.dm, callId: "call-1" });
    expect(box.fake.callsOf("api_call").map((c) => c.args.method)).toEqual(["PUT", "POST"]);
  });
});

describe("outgoing calls", () => {
  beforeEach(() => {
    serve({
      [`POST /channels/${Ids.dm}/voice/calls`]: { ok: { d: invite({ caller_id: Ids.admin, callee_id: Ids.jiwoo }) } },
      [`POST /channels/${Ids.dm}/voice/join`]: { ok: creds },
    });
  });

  it("cancels an unanswered ring after 60 s with a notice", async () => {
    await ring(Ids.dm);
    expect(callStore.getState().pending?.phase).toBe("outgoing");
    await vi.advanceTimersByTimeAsync(60_000);
    expect(deletes()).toEqual([[callPath(), false]]);
    expect(voiceStore.getState().notice).toBe("상대방이 응답하지 않았습니다.");
  });

  it("says when the other side declined", async () => {
    await ring(Ids.dm);
    applyInvite(invite({ caller_id: Ids.admin, callee_id: Ids.jiwoo, status: "declined" }));
    expect(voiceStore.getState().notice).toBe("상대방이 통화를 거절했습니다.");
  });

  it("enters the call when accepted, leaves after 35 s alone and removes the call", async () => {
    await ring(Ids.dm);
    applyInvite(invite({ caller_id: Ids.admin, callee_id: Ids.jiwoo, status: "accepted" }));
    await settle();
    expect(voiceStore.getState().callId).toBe("call-1");
    expect(rooms).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(35_000);
    expect(voiceStore.getState()).toMatchObject({ callId: null, notice: "상대방과 연결되지 않아 통화를 종료했습니다." });
    await settle();
    expect(deletes()).toEqual([[callPath(), false]]);
  });

  it("stays in the call while the other member is connected", async () => {
    await ring(Ids.dm);
    applyInvite(invite({ caller_id: Ids.admin, callee_id: Ids.jiwoo, status: "accepted" }));
    await settle();
    rooms[0]!.addPeer(Ids.jiwoo);
    await vi.advanceTimersByTimeAsync(35_000);
    expect(voiceStore.getState().callId).toBe("call-1");
    endPrompt();
  });

  it("cannot ring while in another room", async () => {
    box.fake.answer("voice_join", { ok: creds });
    sessionStore.setState({ channelMod: { [Ids.voice]: { channel_id: Ids.voice, moderators: [], blocks: [] } } });
    await import("../../src/features/voice/store").then((m) => m.join(Ids.voice));
    await ring(Ids.dm);
    expect(voiceStore.getState().notice).toBe("현재 통화를 종료한 뒤 다시 시도해 주세요.");
    expect(callStore.getState().pending).toBeNull();
  });
});
