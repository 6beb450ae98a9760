import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { FakeAnswer, FakeCall } from "../../src/bridge/fake";
import { kCues, voiceSoundCue } from "../../src/features/voice/audio";
import { fakeRoomFactory, type FakeRoom, type FakeScript } from "../../src/features/voice/fakeRoom";
import {
  deviceErrorText,
  kDefaultMedia,
  registerWants,
  resetVoice,
  setRoomFactory,
  voice,
  voiceStore,
} from "../../src/features/voice/store";
import { sessionStore, withPermission } from "../../src/state";
import { settle, withFakeNative } from "../support/fake_bridge";
import { baseState, Ids } from "../support/state_fixture";

const box = withFakeNative();
const creds = { url: "ws://127.0.0.1:7880", token: "secret-token", mute_on_join: false };
let rooms: FakeRoom[];
let script: FakeScript;

type Route = (call: FakeCall) => FakeAnswer;
function serve(routes: Record<string, Route | FakeAnswer>): void {
  box.fake.answer("api_call", (c) => {
    const r = routes[`${String(c.args.method)} ${String(c.args.path)}`];
    return typeof r === "function" ? r(c) : (r ?? { ok: null });
  });
}
const apiCalls = () => box.fake.callsOf("api_call").map((c) => `${String(c.args.method)} ${String(c.args.path)}`);
const s = () => voiceStore.getState();
const room = () => rooms.at(-1) as FakeRoom;

function stubDevices(): void {
  const track = () => ({ kind: "audio", readyState: "live", stop: vi.fn() });
  Object.defineProperty(navigator, "mediaDevices", {
    configurable: true,
    value: { getUserMedia: vi.fn(() => Promise.resolve({ getTracks: () => [track()] })) },
  });
}

function setModeration(channelId: string, over: Record<string, unknown> = {}): void {
  const st = sessionStore.getState();
  sessionStore.setState({
    channelMod: { ...st.channelMod, [channelId]: { channel_id: channelId, moderators: [], blocks: [], ...over } },
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  sessionStore.setState(baseState());
  resetVoice();
  script = {};
  const f = fakeRoomFactory(() => script);
  rooms = f.rooms;
  setRoomFactory(f.create);
  box.fake.answer("voice_join", { ok: creds });
  stubDevices();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("joining", () => {
  it("connects with the store's room options and automatic subscription off", async () => {
    setModeration(Ids.voice);
    await voice.join(Ids.voice);
    expect(room().connects).toEqual([{ url: creds.url, token: creds.token, options: { autoSubscribe: false } }]);
    expect(room().options).toMatchObject({
      adaptiveStream: { pixelDensity: 1, pauseVideoInBackground: true },
      dynacast: true,
      audioCaptureDefaults: { noiseSuppression: true, echoCancellation: true, autoGainControl: true },
    });
    expect(s()).toMatchObject({ channelId: Ids.voice, connecting: false, error: null });
    expect(s().room).toBe(room());
  });

  it("ignores a second join of the room being connected and leaves silently for another", async () => {
    setModeration(Ids.voice);
    setModeration(Ids.general);
    box.fake.answer("voice_join", { ok: creds, held: true });
    void voice.join(Ids.voice);
    void voice.join(Ids.voice);
    await settle();
    expect(box.fake.callsOf("voice_join")).toHaveLength(1);
    const second = voice.join(Ids.general);
    box.fake.release("voice_join");
    await settle();
    await second;
    expect(rooms).toHaveLength(1);
    expect(s().channelId).toBe(Ids.general);
  });

  it("leaving takes me off the room's list at once and leaves the others listed", async () => {
    setModeration(Ids.voice);
    await voice.join(Ids.voice);
    const me = sessionStore.getState().me!.user.id;
    const listed = (user_id: string) => ({ channel_id: Ids.voice, user_id, joined_at: "2027-01-04T01:00:00Z" });
    sessionStore.setState({ voice: { [Ids.voice]: { [me]: listed(me), [Ids.minjun]: listed(Ids.minjun) } as never } });
    const left = voice.leave();
    expect(Object.keys(sessionStore.getState().voice[Ids.voice] ?? {})).toEqual([Ids.minjun]);
    await left;
    expect(room().disconnects).toBe(1);
  });

  it("cancels the old admission request when another join starts during the poll", async () => {
    serve({
      [`POST /channels/${Ids.voice}/voice/admission`]: { ok: { id: "r1", status: "pending" } },
      [`GET /channels/${Ids.voice}/voice/admission/r1`]: { ok: { status: "pending" } },
    });
    setModeration(Ids.general);
    void voice.join(Ids.voice);
    await settle();
    expect(s().waiting).toBe(true);
    await vi.advanceTimersByTimeAsync(1_200);
    expect(apiCalls()).toContain(`GET /channels/${Ids.voice}/voice/admission/r1`);
    await voice.join(Ids.general);
    await settle();
    expect(apiCalls()).toContain(`DELETE /channels/${Ids.voice}/voice/admission/r1`);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(apiCalls().filter((c) => c.startsWith("GET"))).toHaveLength(1);
    expect(s()).toMatchObject({ channelId: Ids.general, waiting: false });
  });

  it.each([
    ["approved", null],
    ["denied", "음성 채널에 연결할 수 없습니다. 방 관리자가 입장 요청을 거절했습니다."],
    ["gone", "음성 채널에 연결할 수 없습니다. 입장 요청이 만료되었거나 방 설정이 변경되었습니다. 다시 참여해 주세요."],
  ])("an admission that ends %s", async (status, error) => {
    serve({
      [`POST /channels/${Ids.voice}/voice/admission`]: { ok: { id: "r1", status: "pending" } },
      [`GET /channels/${Ids.voice}/voice/admission/r1`]: { ok: { status } },
      [`POST /channels/${Ids.voice}/voice/join`]: { ok: creds },
    });
    const joined = voice.join(Ids.voice);
    await vi.advanceTimersByTimeAsync(1_200);
    await joined;
    expect(s().error).toBe(error);
    expect(s().channelId).toBe(error ? null : Ids.voice);
    const join = box.fake.callsOf("api_call").find((c) => c.args.path === `/channels/${Ids.voice}/voice/join`);
    expect(join?.args.query ?? null).toEqual(error ? null : { request_id: "r1" });
  });

  it.each([
    ["no token", { url: creds.url }, "음성 채널에 연결할 수 없습니다. 잘못된 응답입니다."],
    ["an external ws: address", { ...creds, url: "ws://voice.example.com" }, "음성 채널에 연결할 수 없습니다. 외부 음성 서버에는 암호화된 WSS 주소가 필요합니다."],
  ])("refuses %s before connecting", async (_name, answer, error) => {
    setModeration(Ids.voice);
    box.fake.answer("voice_join", { ok: answer });
    await voice.join(Ids.voice);
    expect(s()).toMatchObject({ room: null, channelId: null, connecting: false, error });
    expect(rooms.flatMap((r) => r.connects)).toEqual([]);
    expect(s().error).not.toContain(creds.token);
  });

  it("never shows the room token in a connection failure", async () => {
    setModeration(Ids.voice);
    script = { connectError: new Error(`signal failed: ws://127.0.0.1:7880/rtc?access_token=${creds.token}`) };
    await voice.join(Ids.voice);
    expect(s().error).toBe("음성 채널에 연결할 수 없습니다. signal failed: ws://127.0.0.1:7880/rtc?access_token=…");
  });

  it("joins a call with its id and skips admission", async () => {
    serve({ [`POST /channels/${Ids.dm}/voice/join`]: { ok: creds } });
    await voice.join(Ids.dm, "call-1");
    expect(box.fake.callsOf("api_call")[0]?.args.query).toEqual({ call_id: "call-1" });
    expect(s()).toMatchObject({ channelId: Ids.dm, callId: "call-1" });
  });
});

describe("microphone on entry", () => {
  const ids = (n: number) => Array.from({ length: n }, (_, i) => `peer-${i}`);
  it.each([
    { name: "nine people", peers: 8, answer: {}, notice: null, mic: true },
    { name: "ten people", peers: 9, answer: {}, notice: "참가자가 많아 마이크를 끄고 입장했습니다. 발언할 때 켜 주세요.", mic: false },
    { name: "mute_on_join", peers: 0, answer: { mute_on_join: true }, notice: "방 설정에 따라 마이크를 끄고 입장했습니다. 발언할 때 켜 주세요.", mic: false },
    {
      name: "publishing needs approval",
      peers: 0,
      answer: {},
      perms: { canPublish: true, canPublishSources: ["camera" as const] },
      notice: "마이크를 켜려면 방장이나 관리자에게 승인을 요청하세요.",
      mic: false,
    },
  ])("$name", async ({ peers, answer, perms, notice, mic }) => {
    setModeration(Ids.voice);
    script = { peers: ids(peers), permissions: perms };
    box.fake.answer("voice_join", { ok: { ...creds, ...answer } });
    await voice.join(Ids.voice);
    await settle();
    expect(s().notice).toBe(notice);
    expect(room().local.isMicrophoneEnabled).toBe(mic);
    expect(room().local.micCalls.filter((c) => c.on)).toHaveLength(mic ? 1 : 0);
    if (mic) expect(room().local.micCalls[0]?.publish).toEqual({ audioPreset: "speech", dtx: true, red: true, forceStereo: false });
  });

  it("stays silent without SPEAK or when blocked", async () => {
    const st = sessionStore.getState();
    const channel = st.channels[Ids.voice]!;
    sessionStore.setState({ channels: { ...st.channels, [Ids.voice]: { ...channel, my_permissions: withPermission(channel.my_permissions, "SPEAK", false) } } });
    setModeration(Ids.voice);
    await voice.join(Ids.voice);
    expect(room().local.micCalls).toEqual([]);
    expect(s().notice).toBeNull();
  });
});

describe("in the room", () => {
  beforeEach(async () => {
    setModeration(Ids.voice);
    await voice.join(Ids.voice);
    await settle();
  });

  it("subscribes audio always and video only while a view wants it", async () => {
    const mic = room().publish(Ids.jiwoo, "microphone");
    const cam = room().publish(Ids.jiwoo, "camera");
    const mutedCam = room().publish(Ids.minjun, "camera", { muted: true });
    expect([mic.subscribed, cam.subscribed, mutedCam.subscribed]).toEqual([true, false, false]);
    expect(document.querySelectorAll("#lk-audio audio")).toHaveLength(1);
    const unregister = registerWants({ cameras: new Set([Ids.jiwoo, Ids.minjun]), screen: null });
    expect([cam.subscribed, mutedCam.subscribed]).toEqual([true, false]);
    room().setMuted(mutedCam, false);
    expect(mutedCam.subscribed).toBe(true);
    unregister();
    expect(cam.subscribed).toBe(true);
    await vi.advanceTimersByTimeAsync(0);
    expect([cam.subscribed, mutedCam.subscribed]).toEqual([false, false]);
  });

  it("says why when the server removed me, and nothing on a plain disconnect", async () => {
    room().publish(Ids.jiwoo, "microphone");
    room().removeMe();
    expect(s()).toMatchObject({ room: null, channelId: null, notice: "관리자가 음성 채널에서 나를 내보냈습니다." });
    expect(document.querySelectorAll("#lk-audio audio")).toHaveLength(0);
    await voice.join(Ids.voice);
    await room().disconnect();
    expect(s()).toMatchObject({ room: null, notice: null });
  });

  it("follows a moderator's move into the new room", async () => {
    setModeration(Ids.general);
    sessionStore.setState({ activeId: Ids.voice, view: { kind: "channel" } });
    voice.movedTo({ from_channel_id: Ids.voice, channel_id: Ids.general, moved_by: Ids.jiwoo });
    await settle();
    expect(sessionStore.getState().activeId).toBe(Ids.general);
    expect(s().channelId).toBe(Ids.general);
    expect(s().notice).toBe("이지우님이 나를 '일반' 채널로 옮겼습니다");
    voice.movedTo({ from_channel_id: Ids.voice, channel_id: Ids.dev, moved_by: null });
    expect(s().channelId).toBe(Ids.general);
  });

  it("applies and stores per-peer playback, and deafening silences all", async () => {
    const peer = room().addPeer(Ids.jiwoo);
    voice.setPeerVolume(Ids.jiwoo, 3);
    expect(peer.volumes.microphone).toBe(2);
    expect(JSON.parse(localStorage.getItem("qz.voice.peers")!)).toEqual({ [Ids.jiwoo]: { volume: 2, muted: false } });
    voice.setPeerVolume(Ids.jiwoo, 1);
    expect(JSON.parse(localStorage.getItem("qz.voice.peers")!)).toEqual({});
    expect(room().local.isMicrophoneEnabled).toBe(true);
    await voice.toggleDeafen();
    expect([peer.volumes.microphone, peer.volumes.screen_share_audio]).toEqual([0, 0]);
    expect(room().local.isMicrophoneEnabled).toBe(false);
    await voice.toggleDeafen();
    expect(peer.volumes.microphone).toBe(1);
    expect(room().local.isMicrophoneEnabled).toBe(true);
  });

  it("polls a microphone request until it is decided", async () => {
    room().setPermissions({ canPublish: false, canPublishSources: [] });
    let status = "pending";
    serve({
      [`POST /channels/${Ids.voice}/voice/mic`]: { ok: { id: "m1" } },
      [`GET /channels/${Ids.voice}/voice/mic/m1`]: () => ({ ok: { status } }),
    });
    void voice.requestMic();
    await settle();
    expect(s().micRequest).toBe(`/channels/${Ids.voice}/voice/mic/m1`);
    await vi.advanceTimersByTimeAsync(1_500);
    status = "approved";
    await vi.advanceTimersByTimeAsync(1_500);
    expect(s()).toMatchObject({ micRequest: null, notice: "승인되었습니다. 직접 마이크를 켜 주세요." });
    expect(apiCalls().filter((c) => c.startsWith("GET"))).toHaveLength(2);
  });

  it("restarts only the tracks whose settings changed", async () => {
    await voice.setMedia({ noiseSuppression: false });
    await voice.setMedia({ videoinput: "cam-2" });
    expect(room().local.restarts.map((r) => r.source)).toEqual(["microphone"]);
    expect(JSON.parse(localStorage.getItem("qz.media.prefs")!)).toMatchObject({ noiseSuppression: false, videoinput: "cam-2" });
  });
});

describe("direct calls and settings", () => {
  it("leaves a call when the other member hangs up and does not come back", async () => {
    serve({ [`POST /channels/${Ids.dm}/voice/join`]: { ok: creds } });
    await voice.join(Ids.dm, "call-1");
    room().addPeer(Ids.jiwoo);
    room().removePeer(Ids.jiwoo);
    await vi.advanceTimersByTimeAsync(999);
    expect(s().callId).toBe("call-1");
    await vi.advanceTimersByTimeAsync(1);
    expect(s()).toMatchObject({ callId: null, room: null });
  });

  it("keeps a manual order of at most 200 and reads bad stored prefs as defaults", () => {
    const ids = Array.from({ length: 250 }, (_, i) => `u${i}`);
    voice.setOrder(Ids.voice, ids);
    expect(s().order[Ids.voice]).toHaveLength(200);
    voice.setOrder(Ids.voice, ["u5"]);
    expect(s().order[Ids.voice]?.slice(0, 2)).toEqual(["u5", "u0"]);
    voice.resetOrder(Ids.voice);
    expect(JSON.parse(localStorage.getItem("qz.voice.order")!)).toEqual({});
    localStorage.setItem("qz.media.prefs", "{not json");
    resetVoice();
    expect(s().media).toEqual(kDefaultMedia);
  });

  it.each([
    [Object.assign(new Error("Permission denied"), { name: "NotAllowedError" }), "마이크 권한이 거부되었습니다. 시스템 설정 > 개인정보 보호에서 허용해 주세요."],
    [Object.assign(new Error("Requested device not found"), { name: "NotFoundError" }), "마이크 장치를 찾을 수 없습니다."],
    [new Error("busy"), "마이크를 켤 수 없습니다: busy"],
  ])("device failure text for %s", (error, text) => {
    expect(deviceErrorText("마이크", error)).toBe(text);
  });
});

describe("sound cues", () => {
  it("schedules the notes of a cue after its lead time", () => {
    const starts: [number, number][] = [];
    const param = () => ({ value: 0, setValueAtTime: vi.fn(), exponentialRampToValueAtTime: vi.fn() });
    const node = () => ({ gain: param(), connect: vi.fn((n: unknown) => n) });
    class Ctx {
      state = "running";
      currentTime = 10;
      destination = {};
      createGain = node;
      createOscillator = () => {
        const osc = { type: "", frequency: { value: 0 }, connect: vi.fn((n: unknown) => n), start: (t: number) => starts.push([osc.frequency.value, t]), stop: vi.fn() };
        return osc;
      };
      addEventListener = vi.fn();
      removeEventListener = vi.fn();
    }
    vi.stubGlobal("AudioContext", Ctx);
    voiceSoundCue("peerJoin");
    expect(starts).toEqual(kCues.peerJoin.notes.map(([f, at]) => [f, 10 + 0.02 + at]));
    vi.unstubAllGlobals();
  });
});
