// The one voice room the user is in: admission, credentials, the media-room connection,
// playback settings, device preferences, moderator moves and the sound cues.
import { createStore } from "zustand/vanilla";
import { CommandBridge } from "../../bridge";
import {
  applyEvent,
  errorText,
  getState as session,
  hasPermission,
  isObject,
  path,
  readJson,
  restRequest,
  select,
  StorageKeys,
  writeJson,
  type Id,
} from "../../state";
import { routeOutput, sharedAudio, voiceSoundCue, wakeAudio, type Cue } from "./audio";
import { kSpeechPublish, type AudioCapture, type CreateRoom, type MediaRoom, type RemotePeer, type RemotePublication, type VideoCapture } from "./room";
import { T } from "./texts";

export interface PeerSetting {
  volume: number;
  muted: boolean;
}

export interface MediaPrefs {
  audioinput: string;
  audiooutput: string;
  videoinput: string;
  noiseSuppression: boolean;
  echoCancellation: boolean;
  autoGainControl: boolean;
  muteLargeRooms: boolean;
}

export const kDefaultMedia: MediaPrefs = {
  audioinput: "",
  audiooutput: "",
  videoinput: "",
  noiseSuppression: true,
  echoCancellation: true,
  autoGainControl: true,
  muteLargeRooms: true,
};

export interface VoiceState {
  room: MediaRoom | null;
  channelId: Id | null;
  callId: Id | null;
  connecting: boolean;
  waiting: boolean;
  /** null, "sending", or the path of the pending request. */
  micRequest: string | null;
  error: string | null;
  notice: string | null;
  version: number;
  peers: Record<Id, PeerSetting>;
  deafened: boolean;
  media: MediaPrefs;
  order: Record<Id, Id[]>;
}

/** What a view wants to receive: the cameras of some users and one screen share. */
export interface WantSet {
  cameras: ReadonlySet<Id>;
  screen: Id | null;
}

export const kAdmissionPollMs = 1_200;
export const kMicPollMs = 1_500;
export const kOrderLimit = 200;
export const kLargeRoom = 10;
const kReconnectQuietMs = 2_000;
const kPeerCueGapMs = 250;
const kHangUpCheckMs = 1_000;
const kLoopbackHosts = new Set(["localhost", "127.0.0.1", "[::1]"]);

const isPeers = (v: unknown): v is Record<Id, PeerSetting> => isObject(v);
const isOrder = (v: unknown): v is Record<Id, Id[]> => isObject(v) && Object.values(v).every((l) => Array.isArray(l));

function readMedia(): MediaPrefs {
  const stored = readJson<Record<string, unknown>>(StorageKeys.mediaPrefs, isObject, {});
  const out = { ...kDefaultMedia };
  for (const key of Object.keys(kDefaultMedia) as (keyof MediaPrefs)[]) {
    if (typeof stored[key] === typeof kDefaultMedia[key]) (out as Record<string, unknown>)[key] = stored[key];
  }
  return out;
}

function initial(): VoiceState {
  return {
    room: null,
    channelId: null,
    callId: null,
    connecting: false,
    waiting: false,
    micRequest: null,
    error: null,
    notice: null,
    version: 0,
    peers: readJson(StorageKeys.voicePeers, isPeers, {}),
    deafened: false,
    media: readMedia(),
    order: readJson(StorageKeys.voiceOrder, isOrder, {}),
  };
}

export const voiceStore = createStore<VoiceState>(() => initial());
const get = () => voiceStore.getState();
const set = (partial: Partial<VoiceState>) => voiceStore.setState(partial);
const bump = () => set({ version: get().version + 1 });

// Outside the visible state.
let generation = 0;
let admissionPath: string | null = null;
let micBackOn = false;
let quietUntil = 0;
let reconnecting = false;
let lastPeerCue = -Infinity;
let detachRoom: (() => void) | null = null;
const wants = new Set<WantSet>();

let createRoom: CreateRoom | null = null;

/** Lets tests put a scripted room in place of the real client. */
export function setRoomFactory(factory: CreateRoom | null): void {
  createRoom = factory;
}

async function roomFactory(): Promise<CreateRoom> {
  // Browser tests put a scripted room here before the page starts.
  const scripted = (globalThis as { __qzMediaRoom?: CreateRoom }).__qzMediaRoom;
  if (scripted) return scripted;
  if (!createRoom) createRoom = (await import("./livekitRoom")).createLivekitRoom;
  return createRoom;
}

/** Back to the stored settings and outside any room (tests and a new session). */
export function resetVoice(): void {
  generation++;
  admissionPath = null;
  micBackOn = false;
  quietUntil = 0;
  reconnecting = false;
  lastPeerCue = -Infinity;
  detachRoom?.();
  detachRoom = null;
  wants.clear();
  voiceStore.setState(initial(), true);
}

function withoutKey<V>(map: Record<Id, V>, key: Id): Record<Id, V> {
  return Object.fromEntries(Object.entries(map).filter(([k]) => k !== key));
}

const delay = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function dropRequest(p: string): void {
  restRequest("DELETE", p).catch(() => undefined);
}

function cancelAdmission(): void {
  if (admissionPath) dropRequest(admissionPath);
  admissionPath = null;
}

// --- who I am in the room ---

export function myBlock(channelId: Id | null) {
  const me = session().me?.user.id;
  if (!channelId || !me) return undefined;
  return session().channelMod[channelId]?.blocks?.find((b) => b.user_id === me);
}

/** The room grants me no publishing, or only sources without the microphone. */
export function approvalNeeded(room: MediaRoom | null): boolean {
  const p = room?.local.permissions;
  if (!p) return false;
  if (!p.canPublish) return true;
  return p.canPublishSources.length > 0 && !p.canPublishSources.includes("microphone");
}

export function audioCapture(media: MediaPrefs): AudioCapture {
  return {
    deviceId: media.audioinput || undefined,
    noiseSuppression: media.noiseSuppression,
    echoCancellation: media.echoCancellation,
    autoGainControl: media.autoGainControl,
  };
}

export function videoCapture(media: MediaPrefs): VideoCapture {
  return { deviceId: media.videoinput || undefined };
}

// --- device failures ---

export function deviceErrorText(word: string, error: unknown): string {
  const m = errorText(error);
  const name = typeof error === "object" && error !== null && "name" in error ? String((error as { name: unknown }).name) : "";
  const both = `${name} ${m}`;
  if (/permission|NotAllowed/i.test(both)) return T.deviceDenied(word);
  if (/NotFound|Requested device not found/.test(both)) return T.deviceMissing(word);
  return T.deviceFailed(word, m);
}

async function deviceAction(word: string, action: () => Promise<void>): Promise<void> {
  set({ error: null });
  try {
    await action();
  } catch (e) {
    set({ error: deviceErrorText(word, e) });
  } finally {
    bump();
  }
}

// --- playback ---

function peerVolume(userId: Id): number {
  const s = get();
  const p = s.peers[userId];
  if (s.deafened || p?.muted) return 0;
  return p?.volume ?? 1;
}

function applyVolume(peer: RemotePeer): void {
  const v = peerVolume(peer.identity);
  peer.setVolume(v, "microphone");
  peer.setVolume(v, "screen_share_audio");
}

function applyAllVolumes(): void {
  for (const peer of get().room?.remotes() ?? []) applyVolume(peer);
}

function audioHost(): HTMLElement {
  let host = document.getElementById("lk-audio");
  if (!host) {
    host = document.createElement("div");
    host.id = "lk-audio";
    host.hidden = true;
    document.body.appendChild(host);
  }
  return host;
}

function emptyAudioHost(): void {
  document.getElementById("lk-audio")?.replaceChildren();
}

// --- subscriptions ---

function pageVisible(): boolean {
  return typeof document === "undefined" || document.visibilityState !== "hidden";
}

function wanted(peer: RemotePeer, pub: RemotePublication): boolean {
  if (pub.kind === "audio") return true;
  if (pub.muted || !pageVisible()) return false;
  for (const w of wants) {
    if (pub.source === "screen_share" ? w.screen === peer.identity : w.cameras.has(peer.identity)) return true;
  }
  return false;
}

function applySubscription(peer: RemotePeer, pub: RemotePublication): void {
  const want = wanted(peer, pub);
  if (want !== pub.subscribed) pub.setSubscribed(want);
}

export function applySubscriptions(): void {
  for (const peer of get().room?.remotes() ?? []) for (const pub of peer.publications()) applySubscription(peer, pub);
}

/** Registers what an open view shows; the returned function removes it. */
export function registerWants(w: WantSet): () => void {
  wants.add(w);
  applySubscriptions();
  return () => {
    wants.delete(w);
    setTimeout(applySubscriptions, 0);
  };
}

// --- cues ---

function playCue(cue: Cue): void {
  voiceSoundCue(cue);
}

function peerCue(room: MediaRoom, cue: Cue): void {
  const ok = () => get().room === room && room.connected && !get().deafened && !reconnecting && Date.now() >= quietUntil;
  if (!ok() || Date.now() - lastPeerCue < kPeerCueGapMs) return;
  lastPeerCue = Date.now();
  voiceSoundCue(cue, ok);
}

// --- room events ---

function isConversationMember(channelId: Id, userId: Id): boolean {
  return session().channels[channelId]?.recipients?.some((u) => u.id === userId) ?? false;
}

function attachHandlers(room: MediaRoom): () => void {
  return room.on((e) => {
    switch (e.type) {
      case "reconnecting":
        reconnecting = true;
        return;
      case "reconnected":
        reconnecting = false;
        quietUntil = Date.now() + kReconnectQuietMs;
        applySubscriptions();
        return;
      case "trackPublished":
        applySubscription(e.peer, e.publication);
        bump();
        return;
      case "trackMuted":
      case "trackUnmuted":
        applySubscription(e.peer, e.publication);
        bump();
        return;
      case "trackUnpublished":
      case "localTrackPublished":
      case "localTrackUnpublished":
      case "localTrackMuted":
      case "localTrackUnmuted":
      case "permissionsChanged":
      case "activeSpeakers":
      case "playbackStatus":
        bump();
        return;
      case "trackSubscribed":
        if (e.publication.kind === "audio") {
          const el = e.publication.attach();
          if (el) audioHost().appendChild(el);
          applyVolume(e.peer);
        }
        bump();
        return;
      case "trackUnsubscribed":
        for (const el of e.publication.detach()) el.remove();
        bump();
        return;
      case "participantConnected":
        applyVolume(e.peer);
        peerCue(room, "peerJoin");
        bump();
        return;
      case "participantDisconnected": {
        peerCue(room, "peerLeave");
        bump();
        const { callId, channelId } = get();
        if (callId && channelId) {
          const who = e.peer.identity;
          setTimeout(() => {
            const s = get();
            if (s.room !== room || !room.connected || s.callId !== callId) return;
            if (room.remotes().some((p) => p.identity === who)) return;
            if (isConversationMember(channelId, who)) void leave();
          }, kHangUpCheckMs);
        }
        return;
      }
      case "disconnected":
        if (get().room !== room) return;
        detachRoom?.();
        detachRoom = null;
        set({
          room: null,
          channelId: null,
          callId: null,
          connecting: false,
          micRequest: null,
          notice: e.removed ? T.removed : null,
        });
        playCue("leave");
        emptyAudioHost();
        return;
    }
  });
}

// --- join ---

interface Credentials {
  url: string;
  token: string;
  mute_on_join: boolean;
}

function credentialsOf(answer: unknown): Credentials {
  if (!isObject(answer) || typeof answer.url !== "string" || !answer.url || typeof answer.token !== "string" || !answer.token) {
    throw new Error(T.badAnswer);
  }
  return { url: answer.url, token: answer.token, mute_on_join: answer.mute_on_join === true };
}

async function admission(channelId: Id, gen: number): Promise<unknown> {
  const answer = await restRequest<{ id?: unknown; status?: unknown } | null>("POST", path`/channels/${channelId}/voice/admission`);
  const id = isObject(answer) && typeof answer.id === "string" && answer.id ? answer.id : null;
  if (!id) return gen === generation ? CommandBridge.voiceJoin(channelId) : null;
  const requestPath = path`/channels/${channelId}/voice/admission/${id}`;
  if (gen !== generation) {
    dropRequest(requestPath);
    return null;
  }
  admissionPath = requestPath;
  let status = isObject(answer) ? answer.status : undefined;
  if (status === "pending") {
    set({ waiting: true });
    while (status === "pending") {
      await delay(kAdmissionPollMs);
      if (gen !== generation) return null;
      const poll = await restRequest<{ status?: unknown } | null>("GET", requestPath);
      if (gen !== generation) return null;
      status = isObject(poll) ? poll.status : undefined;
    }
  }
  admissionPath = null;
  set({ waiting: false });
  if (status === "denied") throw new Error(T.denied);
  if (status !== "approved") throw new Error(T.expired);
  return restRequest("POST", path`/channels/${channelId}/voice/join`, { query: { request_id: id } });
}

async function credentials(channelId: Id, callId: Id | null, gen: number): Promise<Credentials | null> {
  let answer: unknown;
  if (callId) {
    answer = await restRequest("POST", path`/channels/${channelId}/voice/join`, { query: { call_id: callId } });
  } else {
    const s = session();
    const mod = s.channelMod[channelId];
    if (s.channels[channelId]?.kind === "dm" || (mod && !mod.voice_approval)) answer = await CommandBridge.voiceJoin(channelId);
    else answer = await admission(channelId, gen);
  }
  if (answer === null || gen !== generation) return null;
  return credentialsOf(answer);
}

/** The address check before connecting: encrypted, except on this machine. */
export function checkRoomUrl(url: string): void {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    throw new Error(T.needWss);
  }
  if (parsed.protocol === "wss:") return;
  if (parsed.protocol === "ws:" && kLoopbackHosts.has(parsed.hostname)) return;
  throw new Error(T.needWss);
}

function enterRoom(room: MediaRoom, channelId: Id, muteOnJoin: boolean): void {
  const s = get();
  const channel = session().channels[channelId];
  const canSpeak = hasPermission(channel?.my_permissions, "SPEAK") && !myBlock(channelId)?.mic;
  const needsApproval = approvalNeeded(room);
  const large = s.media.muteLargeRooms && room.remotes().length + 1 >= kLargeRoom;
  const muteOnEntry = needsApproval || muteOnJoin || large;
  micBackOn = s.deafened && canSpeak && !muteOnEntry;
  // One rule decides: asking for approval, or entering muted, never turns the microphone on.
  if (canSpeak) {
    if (needsApproval) set({ notice: T.askApproval });
    else if (muteOnEntry) set({ notice: muteOnJoin ? T.mutedBySetting : T.mutedLarge });
    else if (!s.deafened) void setMic(room, true);
  }
  playCue("join");
}

/** Enters a channel's room, as a direct call when a call id is given. */
export async function join(channelId: Id, callId: Id | null = null): Promise<void> {
  const s = get();
  if (s.channelId === channelId && (s.room || s.connecting)) return;
  wakeAudio();
  void leave(true);
  const gen = ++generation;
  set({ connecting: true, channelId, callId, error: null, notice: null });
  let room: MediaRoom | null = null;
  let token: string | null = null;
  try {
    const creds = await credentials(channelId, callId, gen);
    token = creds?.token ?? null;
    if (!creds || gen !== generation) return;
    checkRoomUrl(creds.url);
    const media = get().media;
    if (media.audiooutput) await routeOutput(media.audiooutput).catch(() => undefined);
    const factory = await roomFactory();
    if (gen !== generation) return;
    room = factory({
      adaptiveStream: { pixelDensity: 1, pauseVideoInBackground: true },
      dynacast: true,
      audioContext: sharedAudio(),
      audioCaptureDefaults: audioCapture(media),
      videoCaptureDefaults: videoCapture(media),
    });
    const detach = attachHandlers(room);
    await room.connect(creds.url, creds.token, { autoSubscribe: false });
    if (gen !== generation) {
      detach();
      await room.disconnect();
      return;
    }
    detachRoom = detach;
    set({ room, connecting: false });
    applyAllVolumes();
    applySubscriptions();
    enterRoom(room, channelId, creds.mute_on_join);
  } catch (e) {
    if (gen !== generation) return;
    cancelAdmission();
    if (room) room.disconnect().catch(() => undefined);
    // The room token is a credential: a failure that quotes it shows it masked.
    const text = token ? errorText(e).split(token).join("…") : errorText(e);
    set({ room: null, channelId: null, callId: null, connecting: false, waiting: false, error: T.joinFailed(text) });
  }
}

/** Leaves the room (silently when it is the first step of another join). */
export function leave(silent = false): Promise<void> {
  generation++;
  cancelAdmission();
  const room = get().room;
  const wasInside = room !== null || get().connecting;
  const left = get().channelId;
  detachRoom?.();
  detachRoom = null;
  // The room's list drops me at once; the server's own voice_leave then changes nothing.
  const me = session().me?.user.id;
  if (left && me && session().voice[left]?.[me]) applyEvent({ t: "voice_leave", d: { channel_id: left, user_id: me } });
  set({ room: null, channelId: null, callId: null, connecting: false, waiting: false, error: null, notice: null, micRequest: null });
  emptyAudioHost();
  if (!silent && wasInside) playCue("leave");
  return room ? room.disconnect().catch(() => undefined) : Promise.resolve();
}

export function setNotice(notice: string | null): void {
  set({ notice });
}

export interface VoiceMove {
  from_channel_id: Id;
  channel_id: Id;
  moved_by?: Id | null;
}

/** Follows a move made by a moderator. */
export function movedTo(move: VoiceMove): void {
  if (get().channelId !== move.from_channel_id) return;
  const s = session();
  const mover = (move.moved_by && s.members[move.moved_by]?.user.display_name) || T.moverFallback;
  const target = s.channels[move.channel_id]?.name || T.targetFallback;
  if (s.view.kind === "channel" && s.activeId === move.from_channel_id) select(move.channel_id);
  void join(move.channel_id);
  set({ notice: T.moved(mover, target) });
}

// --- per-peer playback and deafening ---

function putPeer(userId: Id, change: Partial<PeerSetting>): void {
  const next = { volume: 1, muted: false, ...get().peers[userId], ...change };
  const peers = withoutKey(get().peers, userId);
  if (next.volume !== 1 || next.muted) peers[userId] = next;
  set({ peers });
  writeJson(StorageKeys.voicePeers, peers);
  const peer = get().room?.remotes().find((p) => p.identity === userId);
  if (peer) applyVolume(peer);
}

export function setPeerVolume(userId: Id, volume: number): void {
  putPeer(userId, { volume: Math.min(2, Math.max(0, Number.isFinite(volume) ? volume : 1)) });
}

export function togglePeerMute(userId: Id): void {
  putPeer(userId, { muted: !get().peers[userId]?.muted });
}

export function resetPeer(userId: Id): void {
  putPeer(userId, { volume: 1, muted: false });
}

async function setMic(room: MediaRoom, on: boolean): Promise<void> {
  await deviceAction(T.word.mic, () => room.local.setMicrophoneEnabled(on, audioCapture(get().media), kSpeechPublish));
}

export async function toggleDeafen(): Promise<void> {
  const deafened = !get().deafened;
  set({ deafened });
  applyAllVolumes();
  const room = get().room;
  if (room) {
    if (deafened) {
      micBackOn = room.local.isMicrophoneEnabled;
      if (micBackOn) await setMic(room, false);
    } else if (micBackOn && !room.local.isMicrophoneEnabled && !myBlock(get().channelId)?.mic && !approvalNeeded(room)) {
      await setMic(room, true);
    }
  }
  bump();
}

// --- order ---

function saveOrder(order: Record<Id, Id[]>): void {
  set({ order });
  writeJson(StorageKeys.voiceOrder, order);
}

export function setOrder(channelId: Id, userIds: Id[]): void {
  const previous = get().order[channelId] ?? [];
  const ids = [...new Set([...userIds, ...previous])].slice(0, kOrderLimit);
  saveOrder({ ...get().order, [channelId]: ids });
}

export function resetOrder(channelId: Id): void {
  saveOrder(withoutKey(get().order, channelId));
}

/** Participants by the stored order; the rest after, in joining order. */
export function sortByOrder<T extends { user_id: Id; joined_at?: string }>(channelId: Id, list: T[]): T[] {
  const order = get().order[channelId] ?? [];
  const rank = new Map(order.map((id, i) => [id, i]));
  return [...list].sort((a, b) => {
    const ra = rank.get(a.user_id) ?? Infinity;
    const rb = rank.get(b.user_id) ?? Infinity;
    if (ra !== rb) return ra - rb;
    return (a.joined_at ?? "").localeCompare(b.joined_at ?? "");
  });
}

// --- devices ---

export async function setMedia(change: Partial<MediaPrefs>): Promise<void> {
  const before = get().media;
  const media = { ...before, ...change };
  set({ media });
  writeJson(StorageKeys.mediaPrefs, media);
  const changed = (k: keyof MediaPrefs) => before[k] !== media[k];
  if (changed("audiooutput")) await deviceAction(T.word.speaker, () => routeOutput(media.audiooutput));
  const room = get().room;
  if (!room) return;
  room.setCaptureDefaults(audioCapture(media), videoCapture(media));
  const micChanged = (["audioinput", "noiseSuppression", "echoCancellation", "autoGainControl"] as const).some(changed);
  if (micChanged && room.local.track("microphone")) {
    await deviceAction(T.word.mic, () => room.local.restartTrack("microphone", audioCapture(media)));
  }
  if (changed("videoinput") && room.local.track("camera")) {
    await deviceAction(T.word.camera, () => room.local.restartTrack("camera", videoCapture(media)));
  }
}

// --- microphone request ---

export async function requestMic(): Promise<void> {
  const s = get();
  const { room, channelId } = s;
  if (!room || !channelId || s.micRequest === "sending" || myBlock(channelId)?.mic || !approvalNeeded(room)) return;
  if (s.micRequest) {
    dropRequest(s.micRequest);
    set({ micRequest: null, notice: T.micRequestCancelled });
    return;
  }
  set({ micRequest: "sending" });
  try {
    const answer = await restRequest<{ id?: unknown } | null>("POST", path`/channels/${channelId}/voice/mic`);
    if (!isObject(answer) || typeof answer.id !== "string" || !answer.id) throw new Error(T.badAnswer);
    const requestPath = path`/channels/${channelId}/voice/mic/${answer.id}`;
    if (get().room !== room) {
      dropRequest(requestPath);
      return;
    }
    set({ micRequest: requestPath });
    let status: unknown = "pending";
    while (status === "pending") {
      await delay(kMicPollMs);
      if (get().micRequest !== requestPath) return;
      const poll = await restRequest<{ status?: unknown } | null>("GET", requestPath);
      if (get().micRequest !== requestPath) return;
      status = isObject(poll) ? poll.status : undefined;
    }
    set({ micRequest: null, notice: status === "approved" ? T.micApproved : status === "denied" ? T.micDenied : T.micExpired });
  } catch (e) {
    set({ micRequest: null, error: errorText(e) });
  }
}

// --- toggles ---

export async function toggleMic(): Promise<void> {
  const { room, channelId } = get();
  if (!room) return;
  const on = !room.local.isMicrophoneEnabled;
  if (on) {
    if (myBlock(channelId)?.mic) return set({ error: T.micBlocked });
    if (approvalNeeded(room)) return set({ notice: T.micNeedsApproval });
    if (get().deafened) {
      set({ deafened: false });
      applyAllVolumes();
    }
  }
  await setMic(room, on);
}

export async function toggleCamera(): Promise<void> {
  const { room, channelId } = get();
  if (!room) return;
  const on = !room.local.isCameraEnabled;
  if (on && myBlock(channelId)?.camera) return set({ error: T.cameraBlocked });
  await deviceAction(T.word.camera, () => room.local.setCameraEnabled(on, videoCapture(get().media)));
}

export async function toggleScreen(): Promise<void> {
  const { room } = get();
  if (!room) return;
  const on = !room.local.isScreenShareEnabled;
  await deviceAction(T.word.screen, () => room.local.setScreenShareEnabled(on, { audio: true }));
}

export async function startAudio(): Promise<void> {
  await get().room?.startAudio();
  bump();
}

export const voice = {
  join,
  leave: () => leave(false),
  setNotice,
  movedTo,
  setPeerVolume,
  togglePeerMute,
  resetPeer,
  toggleDeafen,
  setOrder,
  resetOrder,
  setMedia,
  requestMic,
  toggleMic,
  toggleCamera,
  toggleScreen,
  startAudio,
};

/** Re-applies the subscription rule when the page is shown or hidden. */
export function watchVisibility(): () => void {
  const on = () => applySubscriptions();
  document.addEventListener("visibilitychange", on);
  return () => document.removeEventListener("visibilitychange", on);
}
