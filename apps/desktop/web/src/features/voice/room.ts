// The media-room client as the voice store uses it: only these operations, so the store can be
// driven by the real client or by a scripted room in tests.

export type TrackSource = "microphone" | "camera" | "screen_share" | "screen_share_audio" | "unknown";

export interface AudioCapture {
  deviceId?: string;
  noiseSuppression: boolean;
  echoCancellation: boolean;
  autoGainControl: boolean;
}

export interface VideoCapture {
  deviceId?: string;
}

export interface RoomOptions {
  /** Adaptive stream: pixel density 1, video paused while the page is in the background. */
  adaptiveStream: { pixelDensity: 1; pauseVideoInBackground: true };
  dynacast: true;
  /** Remote audio is mixed through this context. */
  audioContext: AudioContext | null;
  audioCaptureDefaults: AudioCapture;
  videoCaptureDefaults: VideoCapture;
}

/** How the microphone is published: tuned for speech. */
export interface SpeechPublish {
  audioPreset: "speech";
  dtx: true;
  red: true;
  forceStereo: false;
}

export const kSpeechPublish: SpeechPublish = { audioPreset: "speech", dtx: true, red: true, forceStereo: false };

export interface RemotePublication {
  readonly sid: string;
  readonly kind: "audio" | "video";
  readonly source: TrackSource;
  readonly muted: boolean;
  readonly subscribed: boolean;
  /** The received track once subscribed. */
  readonly track: MediaStreamTrack | null;
  setSubscribed(on: boolean): void;
  /** Plays a subscribed audio track in a new element. */
  attach(): HTMLMediaElement | null;
  /** Stops playing; returns the elements it played in. */
  detach(): HTMLMediaElement[];
}

export interface RemotePeer {
  readonly identity: string;
  readonly isSpeaking: boolean;
  publications(): RemotePublication[];
  setVolume(volume: number, source: "microphone" | "screen_share_audio"): void;
}

export interface PublishPermission {
  canPublish: boolean;
  /** Empty: every source. */
  canPublishSources: TrackSource[];
}

export interface LocalPeer {
  readonly identity: string;
  readonly permissions: PublishPermission | undefined;
  readonly isMicrophoneEnabled: boolean;
  readonly isCameraEnabled: boolean;
  readonly isScreenShareEnabled: boolean;
  readonly isSpeaking: boolean;
  track(source: TrackSource): MediaStreamTrack | null;
  setMicrophoneEnabled(on: boolean, capture?: AudioCapture, publish?: SpeechPublish): Promise<void>;
  setCameraEnabled(on: boolean, capture?: VideoCapture): Promise<void>;
  setScreenShareEnabled(on: boolean, options: { audio: boolean }): Promise<void>;
  /** Captures the given source again with new constraints (device or processing changed). */
  restartTrack(source: "microphone" | "camera", capture: AudioCapture | VideoCapture): Promise<void>;
}

export type RoomEvent =
  | { type: "reconnecting" | "reconnected" }
  | { type: "trackPublished" | "trackMuted" | "trackUnmuted"; peer: RemotePeer; publication: RemotePublication }
  | { type: "trackSubscribed" | "trackUnsubscribed"; peer: RemotePeer; publication: RemotePublication }
  | { type: "trackUnpublished"; peer: RemotePeer; publication: RemotePublication }
  | { type: "localTrackPublished" | "localTrackUnpublished" | "localTrackMuted" | "localTrackUnmuted" }
  | { type: "permissionsChanged" | "activeSpeakers" | "playbackStatus" }
  | { type: "participantConnected" | "participantDisconnected"; peer: RemotePeer }
  /** `removed`: the server took this participant out of the room. */
  | { type: "disconnected"; removed: boolean };

export interface MediaRoom {
  readonly connected: boolean;
  readonly local: LocalPeer;
  readonly canPlaybackAudio: boolean;
  /** Identities of the current speakers, loudest first. */
  readonly activeSpeakers: string[];
  remotes(): RemotePeer[];
  connect(url: string, token: string, options: { autoSubscribe: false }): Promise<void>;
  disconnect(): Promise<void>;
  on(handler: (event: RoomEvent) => void): () => void;
  setCaptureDefaults(audio: AudioCapture, video: VideoCapture): void;
  switchActiveDevice(kind: "audioinput" | "videoinput" | "audiooutput", deviceId: string): Promise<void>;
  startAudio(): Promise<void>;
}

export type CreateRoom = (options: RoomOptions) => MediaRoom;
