// The real media-room client behind the store's narrow room interface; the only module that
// imports it, so it lands in the voice chunk alone.
import {
  AudioPresets,
  ConnectionState,
  DisconnectReason,
  LocalAudioTrack,
  LocalVideoTrack,
  Room,
  RoomEvent as LkEvent,
  setLogLevel,
  Track,
  type Participant,
  type RemoteParticipant,
  type RemoteTrackPublication,
} from "livekit-client";
import type {
  AudioCapture,
  CreateRoom,
  LocalPeer,
  MediaRoom,
  RemotePeer,
  RemotePublication,
  RoomEvent,
  RoomOptions,
  SpeechPublish,
  TrackSource,
  VideoCapture,
} from "./room";

// The protocol's numbering of track sources in publish permissions.
const kSourceByNumber: Record<number, TrackSource> = {
  1: "camera",
  2: "microphone",
  3: "screen_share",
  4: "screen_share_audio",
};

const lkSource: Record<TrackSource, Track.Source> = {
  microphone: Track.Source.Microphone,
  camera: Track.Source.Camera,
  screen_share: Track.Source.ScreenShare,
  screen_share_audio: Track.Source.ScreenShareAudio,
  unknown: Track.Source.Unknown,
};

function toSource(source: Track.Source): TrackSource {
  return (Object.keys(lkSource) as TrackSource[]).find((k) => lkSource[k] === source) ?? "unknown";
}

const publications = new WeakMap<RemoteTrackPublication, RemotePublication>();
const peers = new WeakMap<RemoteParticipant, RemotePeer>();

function wrapPublication(pub: RemoteTrackPublication): RemotePublication {
  let w = publications.get(pub);
  if (!w) {
    w = {
      get sid() {
        return pub.trackSid;
      },
      get kind() {
        return pub.kind === Track.Kind.Video ? ("video" as const) : ("audio" as const);
      },
      get source() {
        return toSource(pub.source);
      },
      get muted() {
        return pub.isMuted;
      },
      get subscribed() {
        return pub.isSubscribed;
      },
      get track() {
        return pub.track?.mediaStreamTrack ?? null;
      },
      setSubscribed: (on) => pub.setSubscribed(on),
      attach: () => pub.track?.attach() ?? null,
      detach: () => pub.track?.detach() ?? [],
    };
    publications.set(pub, w);
  }
  return w;
}

function wrapPeer(p: RemoteParticipant): RemotePeer {
  let w = peers.get(p);
  if (!w) {
    w = {
      identity: p.identity,
      get isSpeaking() {
        return p.isSpeaking;
      },
      publications: () => [...p.trackPublications.values()].map(wrapPublication),
      setVolume: (volume, source) => p.setVolume(volume, lkSource[source] as Track.Source.Microphone),
    };
    peers.set(p, w);
  }
  return w;
}

function capture(c: AudioCapture) {
  return { ...c, deviceId: c.deviceId || undefined };
}

function publishOptions(p: SpeechPublish | undefined) {
  return p && { audioPreset: AudioPresets[p.audioPreset], dtx: p.dtx, red: p.red, forceStereo: p.forceStereo };
}

function wrapLocal(room: Room): LocalPeer {
  const lp = () => room.localParticipant;
  const localTrack = (source: TrackSource) => lp().getTrackPublication(lkSource[source])?.track;
  return {
    get identity() {
      return lp().identity;
    },
    get permissions() {
      const p = lp().permissions;
      return p && { canPublish: p.canPublish, canPublishSources: p.canPublishSources.map((n) => kSourceByNumber[n] ?? "unknown") };
    },
    get isMicrophoneEnabled() {
      return lp().isMicrophoneEnabled;
    },
    get isCameraEnabled() {
      return lp().isCameraEnabled;
    },
    get isScreenShareEnabled() {
      return lp().isScreenShareEnabled;
    },
    get isSpeaking() {
      return lp().isSpeaking;
    },
    track: (source) => localTrack(source)?.mediaStreamTrack ?? null,
    setMicrophoneEnabled: async (on, c, p) => {
      await lp().setMicrophoneEnabled(on, c && capture(c), publishOptions(p));
    },
    setCameraEnabled: async (on, c) => {
      await lp().setCameraEnabled(on, c && { deviceId: c.deviceId || undefined });
    },
    setScreenShareEnabled: async (on, options) => {
      await lp().setScreenShareEnabled(on, options);
    },
    restartTrack: async (source, c) => {
      const track = localTrack(source);
      if (track instanceof LocalAudioTrack) await track.restartTrack(capture(c as AudioCapture));
      else if (track instanceof LocalVideoTrack) await track.restartTrack({ deviceId: (c as VideoCapture).deviceId || undefined });
    },
  };
}

function isRemote(p: Participant | undefined, room: Room): p is RemoteParticipant {
  return p !== undefined && p !== room.localParticipant;
}

// The client's own diagnostics may carry the room address with its token: errors only.
setLogLevel("error");

export const createLivekitRoom: CreateRoom = (options: RoomOptions): MediaRoom => {
  const room = new Room({
    // The two-connection signalling path ("/rtc") is the one every media room answers; trying
    // the single-connection path first leaves a failed request with the room token in its
    // address in the console when the room does not serve it.
    singlePeerConnection: false,
    adaptiveStream: options.adaptiveStream,
    dynacast: options.dynacast,
    webAudioMix: options.audioContext ? { audioContext: options.audioContext } : false,
    audioCaptureDefaults: capture(options.audioCaptureDefaults),
    videoCaptureDefaults: { deviceId: options.videoCaptureDefaults.deviceId || undefined },
  });
  const local = wrapLocal(room);
  return {
    get connected() {
      return room.state === ConnectionState.Connected;
    },
    local,
    get canPlaybackAudio() {
      return room.canPlaybackAudio;
    },
    get activeSpeakers() {
      return room.activeSpeakers.map((p) => p.identity);
    },
    remotes: () => [...room.remoteParticipants.values()].map(wrapPeer),
    connect: (url, token, o) => room.connect(url, token, { autoSubscribe: o.autoSubscribe }),
    disconnect: () => room.disconnect(),
    on(handler) {
      const emit = (e: RoomEvent) => handler(e);
      const remoteTrack = (type: "trackPublished" | "trackMuted" | "trackUnmuted" | "trackUnpublished", local: RoomEvent["type"]) =>
        (pub: RemoteTrackPublication | unknown, p: Participant) => {
          if (isRemote(p, room)) emit({ type, peer: wrapPeer(p), publication: wrapPublication(pub as RemoteTrackPublication) });
          else emit({ type: local } as RoomEvent);
        };
      const subscription = (type: "trackSubscribed" | "trackUnsubscribed") =>
        (_t: unknown, pub: RemoteTrackPublication, p: RemoteParticipant) => emit({ type, peer: wrapPeer(p), publication: wrapPublication(pub) });
      const listeners: [LkEvent, (...args: never[]) => void][] = [
        [LkEvent.Reconnecting, () => emit({ type: "reconnecting" })],
        [LkEvent.Reconnected, () => emit({ type: "reconnected" })],
        [LkEvent.TrackPublished, remoteTrack("trackPublished", "localTrackPublished")],
        [LkEvent.TrackUnpublished, remoteTrack("trackUnpublished", "localTrackUnpublished")],
        [LkEvent.TrackMuted, remoteTrack("trackMuted", "localTrackMuted")],
        [LkEvent.TrackUnmuted, remoteTrack("trackUnmuted", "localTrackUnmuted")],
        [LkEvent.TrackSubscribed, subscription("trackSubscribed")],
        [LkEvent.TrackUnsubscribed, subscription("trackUnsubscribed")],
        [LkEvent.LocalTrackPublished, () => emit({ type: "localTrackPublished" })],
        [LkEvent.LocalTrackUnpublished, () => emit({ type: "localTrackUnpublished" })],
        [LkEvent.ParticipantPermissionsChanged, () => emit({ type: "permissionsChanged" })],
        [LkEvent.ActiveSpeakersChanged, () => emit({ type: "activeSpeakers" })],
        [LkEvent.AudioPlaybackStatusChanged, () => emit({ type: "playbackStatus" })],
        [LkEvent.ParticipantConnected, (p: RemoteParticipant) => emit({ type: "participantConnected", peer: wrapPeer(p) })],
        [LkEvent.ParticipantDisconnected, (p: RemoteParticipant) => emit({ type: "participantDisconnected", peer: wrapPeer(p) })],
        [LkEvent.Disconnected, (reason?: DisconnectReason) => emit({ type: "disconnected", removed: reason === DisconnectReason.PARTICIPANT_REMOVED })],
      ];
      for (const [event, fn] of listeners) room.on(event, fn as never);
      return () => {
        for (const [event, fn] of listeners) room.off(event, fn as never);
      };
    },
    setCaptureDefaults(audio, video) {
      room.options.audioCaptureDefaults = capture(audio);
      room.options.videoCaptureDefaults = { ...room.options.videoCaptureDefaults, deviceId: video.deviceId || undefined };
    },
    switchActiveDevice: async (kind, deviceId) => {
      await room.switchActiveDevice(kind, deviceId);
    },
    startAudio: () => room.startAudio(),
  };
};
