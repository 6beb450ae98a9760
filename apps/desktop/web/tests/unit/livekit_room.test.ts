import { describe, expect, it, vi } from "vitest";

const made: MockRoom[] = [];

class MockRoom {
  handlers = new Map<string, (...args: unknown[]) => void>();
  connect = vi.fn(() => Promise.resolve());
  state = "connected";
  remoteParticipants = new Map<string, unknown>();
  activeSpeakers: unknown[] = [];
  localParticipant = {
    identity: "me",
    permissions: { canPublish: true, canPublishSources: [1, 3] },
    setMicrophoneEnabled: vi.fn(() => Promise.resolve()),
    getTrackPublication: () => undefined,
  };
  constructor(readonly options: Record<string, unknown>) {
    made.push(this);
  }
  on(event: string, fn: (...args: unknown[]) => void) {
    this.handlers.set(event, fn);
    return this;
  }
  off() {
    return this;
  }
}

vi.mock("livekit-client", () => ({
  Room: MockRoom,
  AudioPresets: { speech: { maxBitrate: 24_000 } },
  ConnectionState: { Connected: "connected" },
  DisconnectReason: { CLIENT_INITIATED: 1, PARTICIPANT_REMOVED: 4 },
  LocalAudioTrack: function LocalAudioTrack() {},
  LocalVideoTrack: function LocalVideoTrack() {},
  setLogLevel: () => undefined,
  RoomEvent: new Proxy({}, { get: (_t, name) => String(name) }),
  Track: {
    Kind: { Audio: "audio", Video: "video" },
    Source: { Microphone: "microphone", Camera: "camera", ScreenShare: "screen_share", ScreenShareAudio: "screen_share_audio", Unknown: "unknown" },
  },
}));

const { createLivekitRoom } = await import("../../src/features/voice/livekitRoom");
const { kSpeechPublish } = await import("../../src/features/voice/room");

describe("the real room client behind the room interface", () => {
  const ctx = {} as AudioContext;
  const options = {
    adaptiveStream: { pixelDensity: 1, pauseVideoInBackground: true },
    dynacast: true,
    audioContext: ctx,
    audioCaptureDefaults: { deviceId: "", noiseSuppression: true, echoCancellation: false, autoGainControl: true },
    videoCaptureDefaults: { deviceId: "cam" },
  } as const;

  it("passes the room options, connects without automatic subscription and maps permissions", async () => {
    const room = createLivekitRoom(options);
    const lk = made.at(-1)!;
    expect(lk.options).toEqual({
      singlePeerConnection: false,
      adaptiveStream: { pixelDensity: 1, pauseVideoInBackground: true },
      dynacast: true,
      webAudioMix: { audioContext: ctx },
      audioCaptureDefaults: { deviceId: undefined, noiseSuppression: true, echoCancellation: false, autoGainControl: true },
      videoCaptureDefaults: { deviceId: "cam" },
    });
    await room.connect("wss://x", "t", { autoSubscribe: false });
    expect(lk.connect).toHaveBeenCalledWith("wss://x", "t", { autoSubscribe: false });
    expect(room.local.permissions).toEqual({ canPublish: true, canPublishSources: ["camera", "screen_share"] });
  });

  it("publishes the microphone with the speech options", async () => {
    const room = createLivekitRoom(options);
    await room.local.setMicrophoneEnabled(true, options.audioCaptureDefaults, kSpeechPublish);
    expect(made.at(-1)!.localParticipant.setMicrophoneEnabled).toHaveBeenCalledWith(
      true,
      { deviceId: undefined, noiseSuppression: true, echoCancellation: false, autoGainControl: true },
      { audioPreset: { maxBitrate: 24_000 }, dtx: true, red: true, forceStereo: false },
    );
  });

  it("hands subscriptions through and tells removal from other disconnects", () => {
    const room = createLivekitRoom(options);
    const lk = made.at(-1)!;
    const events: unknown[] = [];
    room.on((e) => events.push(e));
    const pub = { trackSid: "TR1", kind: "video", source: "camera", isMuted: false, isSubscribed: false, setSubscribed: vi.fn() };
    const peer = { identity: "u1", trackPublications: new Map([["TR1", pub]]), setVolume: vi.fn() };
    lk.handlers.get("TrackPublished")!(pub, peer);
    const published = events[0] as { publication: { setSubscribed: (on: boolean) => void; source: string }; peer: { identity: string } };
    expect([published.peer.identity, published.publication.source]).toEqual(["u1", "camera"]);
    published.publication.setSubscribed(true);
    expect(pub.setSubscribed).toHaveBeenCalledWith(true);
    lk.handlers.get("Disconnected")!(4);
    lk.handlers.get("Disconnected")!(1);
    expect(events.slice(1)).toEqual([
      { type: "disconnected", removed: true },
      { type: "disconnected", removed: false },
    ]);
  });
});
