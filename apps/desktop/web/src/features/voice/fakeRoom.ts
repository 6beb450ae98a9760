// A scripted media room for tests: peers, their tracks, permissions, speakers, reconnects and
// removal are driven by the test; local tracks are captured with the page's real
// getUserMedia / getDisplayMedia. Only test bundles import this module.
import type {
  AudioCapture,
  CreateRoom,
  LocalPeer,
  MediaRoom,
  PublishPermission,
  RemotePeer,
  RemotePublication,
  RoomEvent,
  RoomOptions,
  SpeechPublish,
  TrackSource,
  VideoCapture,
} from "./room";

let sids = 0;

export class FakePublication implements RemotePublication {
  readonly sid = `TR_${++sids}`;
  subscribed = false;
  track: MediaStreamTrack | null = null;
  elements: HTMLMediaElement[] = [];
  subscribeCalls: boolean[] = [];
  constructor(
    readonly room: FakeRoom,
    readonly peer: FakePeer,
    readonly kind: "audio" | "video",
    readonly source: TrackSource,
    public muted = false,
    readonly media: MediaStreamTrack | null = null,
  ) {}
  setSubscribed(on: boolean): void {
    this.subscribeCalls.push(on);
    if (on === this.subscribed) return;
    this.subscribed = on;
    this.track = on ? this.media : null;
    this.room.emit({ type: on ? "trackSubscribed" : "trackUnsubscribed", peer: this.peer, publication: this });
  }
  attach(): HTMLMediaElement | null {
    const el = document.createElement(this.kind === "audio" ? "audio" : "video");
    el.autoplay = true;
    el.dataset.peer = this.peer.identity;
    if (this.media && "srcObject" in el) el.srcObject = new MediaStream([this.media]);
    this.elements.push(el);
    return el;
  }
  detach(): HTMLMediaElement[] {
    const out = this.elements;
    this.elements = [];
    return out;
  }
}

export class FakePeer implements RemotePeer {
  isSpeaking = false;
  pubs: FakePublication[] = [];
  volumes: Partial<Record<"microphone" | "screen_share_audio", number>> = {};
  constructor(readonly identity: string) {}
  publications(): RemotePublication[] {
    return this.pubs;
  }
  setVolume(volume: number, source: "microphone" | "screen_share_audio"): void {
    this.volumes[source] = volume;
  }
}

class FakeLocal implements LocalPeer {
  permissions: PublishPermission | undefined = { canPublish: true, canPublishSources: [] };
  isSpeaking = false;
  tracks = new Map<TrackSource, MediaStreamTrack>();
  micCalls: { on: boolean; capture?: AudioCapture; publish?: SpeechPublish }[] = [];
  restarts: { source: string; capture: AudioCapture | VideoCapture }[] = [];
  failNext: Error | null = null;
  constructor(
    readonly room: FakeRoom,
    readonly identity: string,
  ) {}
  get isMicrophoneEnabled() {
    return this.tracks.has("microphone");
  }
  get isCameraEnabled() {
    return this.tracks.has("camera");
  }
  get isScreenShareEnabled() {
    return this.tracks.has("screen_share");
  }
  track(source: TrackSource): MediaStreamTrack | null {
    return this.tracks.get(source) ?? null;
  }
  private async toggle(source: TrackSource, on: boolean, capture: () => Promise<MediaStream>): Promise<void> {
    if (this.failNext) {
      const e = this.failNext;
      this.failNext = null;
      throw e;
    }
    if (on && !this.tracks.has(source)) {
      const stream = await capture();
      const track = stream.getTracks().find((t) => t.kind === (source === "microphone" ? "audio" : "video")) ?? stream.getTracks()[0];
      if (track) this.tracks.set(source, track);
      this.room.emit({ type: "localTrackPublished" });
    } else if (!on && this.tracks.has(source)) {
      this.tracks.get(source)?.stop();
      this.tracks.delete(source);
      this.room.emit({ type: "localTrackUnpublished" });
    }
  }
  async setMicrophoneEnabled(on: boolean, capture?: AudioCapture, publish?: SpeechPublish): Promise<void> {
    this.micCalls.push({ on, capture, publish });
    const c = capture ?? this.room.options.audioCaptureDefaults;
    await this.toggle("microphone", on, () =>
      navigator.mediaDevices.getUserMedia({
        audio: {
          deviceId: c.deviceId,
          noiseSuppression: c.noiseSuppression,
          echoCancellation: c.echoCancellation,
          autoGainControl: c.autoGainControl,
        },
      }),
    );
  }
  async setCameraEnabled(on: boolean, capture?: VideoCapture): Promise<void> {
    await this.toggle("camera", on, () => navigator.mediaDevices.getUserMedia({ video: { deviceId: capture?.deviceId } }));
  }
  async setScreenShareEnabled(on: boolean, options: { audio: boolean }): Promise<void> {
    await this.toggle("screen_share", on, () => navigator.mediaDevices.getDisplayMedia({ video: true, audio: options.audio }));
  }
  async restartTrack(source: "microphone" | "camera", capture: AudioCapture | VideoCapture): Promise<void> {
    this.restarts.push({ source, capture });
    await Promise.resolve();
  }
}

export interface FakeScript {
  /** Peers already in the room when I connect. */
  peers?: string[];
  /** Publish rights granted on connecting. */
  permissions?: PublishPermission;
  connectError?: Error;
  identity?: string;
}

export class FakeRoom implements MediaRoom {
  connected = false;
  canPlaybackAudio = true;
  activeSpeakers: string[] = [];
  peers = new Map<string, FakePeer>();
  connects: { url: string; token: string; options: { autoSubscribe: false } }[] = [];
  disconnects = 0;
  startAudioCalls = 0;
  outputs: string[] = [];
  private handlers = new Set<(e: RoomEvent) => void>();
  readonly local: FakeLocal;
  /** Resolves a connect held by `holdConnect`. */
  release: (() => void) | null = null;
  holdConnect = false;

  constructor(
    public options: RoomOptions,
    readonly script: FakeScript = {},
  ) {
    this.local = new FakeLocal(this, script.identity ?? "me");
  }

  emit(e: RoomEvent): void {
    for (const h of [...this.handlers]) h(e);
  }
  on(handler: (e: RoomEvent) => void): () => void {
    this.handlers.add(handler);
    return () => this.handlers.delete(handler);
  }
  remotes(): RemotePeer[] {
    return [...this.peers.values()];
  }
  async connect(url: string, token: string, options: { autoSubscribe: false }): Promise<void> {
    this.connects.push({ url, token, options });
    if (this.holdConnect) await new Promise<void>((resolve) => (this.release = resolve));
    if (this.script.connectError) throw this.script.connectError;
    for (const id of this.script.peers ?? []) this.peers.set(id, new FakePeer(id));
    if (this.script.permissions) this.local.permissions = this.script.permissions;
    this.connected = true;
  }
  async disconnect(): Promise<void> {
    this.disconnects++;
    if (!this.connected) return;
    this.connected = false;
    for (const t of this.local.tracks.values()) t.stop();
    this.local.tracks.clear();
    this.emit({ type: "disconnected", removed: false });
    await Promise.resolve();
  }
  setCaptureDefaults(audio: AudioCapture, video: VideoCapture): void {
    this.options = { ...this.options, audioCaptureDefaults: audio, videoCaptureDefaults: video };
  }
  async switchActiveDevice(kind: string, deviceId: string): Promise<void> {
    if (kind === "audiooutput") this.outputs.push(deviceId);
    await Promise.resolve();
  }
  async startAudio(): Promise<void> {
    this.startAudioCalls++;
    this.canPlaybackAudio = true;
    this.emit({ type: "playbackStatus" });
    await Promise.resolve();
  }

  // --- the script ---
  addPeer(id: string): FakePeer {
    const peer = new FakePeer(id);
    this.peers.set(id, peer);
    this.emit({ type: "participantConnected", peer });
    return peer;
  }
  removePeer(id: string): void {
    const peer = this.peers.get(id);
    if (!peer) return;
    this.peers.delete(id);
    this.emit({ type: "participantDisconnected", peer });
  }
  publish(id: string, source: TrackSource, options: { muted?: boolean; track?: MediaStreamTrack | null } = {}): FakePublication {
    const peer = this.peers.get(id) ?? this.addPeer(id);
    const kind = source === "microphone" || source === "screen_share_audio" ? "audio" : "video";
    const pub = new FakePublication(this, peer, kind, source, options.muted ?? false, options.track ?? null);
    peer.pubs.push(pub);
    this.emit({ type: "trackPublished", peer, publication: pub });
    return pub;
  }
  setMuted(pub: FakePublication, muted: boolean): void {
    pub.muted = muted;
    this.emit({ type: muted ? "trackMuted" : "trackUnmuted", peer: pub.peer, publication: pub });
  }
  setPermissions(p: PublishPermission): void {
    this.local.permissions = p;
    this.emit({ type: "permissionsChanged" });
  }
  setSpeakers(ids: string[]): void {
    this.activeSpeakers = ids;
    for (const peer of this.peers.values()) peer.isSpeaking = ids.includes(peer.identity);
    this.local.isSpeaking = ids.includes(this.local.identity);
    this.emit({ type: "activeSpeakers" });
  }
  reconnect(): void {
    this.emit({ type: "reconnecting" });
    this.emit({ type: "reconnected" });
  }
  /** The server takes me out of the room. */
  removeMe(): void {
    this.connected = false;
    this.emit({ type: "disconnected", removed: true });
  }
}

/** A factory that records every room it makes. */
export function fakeRoomFactory(script: FakeScript | (() => FakeScript) = {}): { create: CreateRoom; rooms: FakeRoom[] } {
  const rooms: FakeRoom[] = [];
  return {
    rooms,
    create: (options) => {
      const room = new FakeRoom(options, typeof script === "function" ? script() : script);
      rooms.push(room);
      return room;
    },
  };
}
