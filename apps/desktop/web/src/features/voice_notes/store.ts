// The minutes assistant of a voice room: the notes and their lines, live captions and their
// translation, and the recording of my own utterances while a note listens.
import { createStore } from "zustand/vanilla";
import { errorText, getState as session, isObject, path, readText, restRequestKeepNulls, sessionStore, StorageKeys, writeText, type Id, type ServerEvent } from "../../state";
import { voiceStore } from "../voice";
import { createCapture, type Capture } from "./capture";
import { T } from "./texts";
import { UploadQueue, type Upload } from "./upload_queue";
import { base64 } from "./wav";

export type NoteStatus = "live" | "summarizing" | "done" | "failed";

export interface VoiceNote {
  id: Id;
  channel_id: Id;
  started_by?: Id | null;
  started_at: string;
  ended_at?: string | null;
  ended_by?: Id | null;
  status: NoteStatus;
  title?: string | null;
  summary?: string | null;
  message_id?: Id | null;
  error?: string | null;
  speakers: { user_id: Id; lines: number; speaking_ms: number }[];
}

export interface VoiceNoteLine {
  id: Id;
  note_id: Id;
  channel_id: Id;
  user_id?: Id | null;
  spoken_at: string;
  duration_ms: number;
  text: string;
}

export interface AiStatus {
  voice_notes: boolean;
  languages: { code: string; name: string }[];
}

export interface VoiceNoteState {
  byChannel: Record<Id, VoiceNote>;
  lines: Record<Id, VoiceNoteLine[]>;
  translated: Record<string, string>;
  captions: boolean;
  captionLang: string;
  speakLang: string;
  recording: boolean;
  pending: number;
  busy: boolean;
  error: string | null;
  /** The AI status as far as voice notes need it; null until loaded. */
  ai: AiStatus | null;
}

export const kRecheckMs = 2_000;
export const kTranslateDelayMs = 500;
const kTranslateBatch = 20;

const kUuid = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
export const isUuid = (id: unknown): id is string => typeof id === "string" && kUuid.test(id);

function initial(): VoiceNoteState {
  return {
    byChannel: {},
    lines: {},
    translated: {},
    captions: readText(StorageKeys.voiceNotesCaptions) !== "off",
    captionLang: readText(StorageKeys.voiceNotesCaptionLang) ?? "",
    speakLang: readText(StorageKeys.voiceNotesSpeakLang) ?? "",
    recording: false,
    pending: 0,
    busy: false,
    error: null,
    ai: null,
  };
}

export const voiceNoteStore = createStore<VoiceNoteState>(() => initial());
const get = () => voiceNoteStore.getState();
const set = (partial: Partial<VoiceNoteState>) => voiceNoteStore.setState(partial);

// --- records ---

function asNote(v: unknown): VoiceNote | null {
  if (!isObject(v) || !isUuid(v.id) || typeof v.channel_id !== "string" || typeof v.started_at !== "string") return null;
  if (!["live", "summarizing", "done", "failed"].includes(v.status as string)) return null;
  return { ...(v as unknown as VoiceNote), speakers: Array.isArray(v.speakers) ? (v.speakers as VoiceNote["speakers"]) : [] };
}

function asLine(v: unknown): VoiceNoteLine | null {
  if (!isObject(v) || typeof v.id !== "string" || typeof v.note_id !== "string" || typeof v.spoken_at !== "string" || typeof v.text !== "string") return null;
  return { ...(v as unknown as VoiceNoteLine), duration_ms: typeof v.duration_ms === "number" ? v.duration_ms : 0 };
}

const byTime = (a: VoiceNoteLine, b: VoiceNoteLine) => Date.parse(a.spoken_at) - Date.parse(b.spoken_at);

function putNote(note: VoiceNote, lines?: VoiceNoteLine[]): void {
  const s = get();
  const change: Partial<VoiceNoteState> = { byChannel: { ...s.byChannel, [note.channel_id]: note } };
  if (lines) change.lines = { ...s.lines, [note.id]: [...lines].sort(byTime) };
  else if (note.status === "live" && !s.lines[note.id]) change.lines = { ...s.lines, [note.id]: [] };
  set(change);
}

function markSummarizing(noteId: Id): void {
  const note = Object.values(get().byChannel).find((n) => n.id === noteId);
  if (note?.status === "live") putNote({ ...note, status: "summarizing" });
}

/** Gateway events of voice notes. */
export function applyNoteEvent(event: ServerEvent): void {
  if (event.t === "voice_note_update") {
    const note = asNote(event.d);
    if (!note) return;
    const stored = get().byChannel[note.channel_id];
    // An older note's late update must not replace a newer one.
    if (stored && stored.id !== note.id && Date.parse(stored.started_at) > Date.parse(note.started_at)) return;
    putNote(note);
    scheduleTranslation();
  } else if (event.t === "voice_note_line") {
    const line = asLine(event.d);
    if (!line) return;
    const list = get().lines[line.note_id];
    if (!list || list.some((l) => l.id === line.id)) return;
    set({ lines: { ...get().lines, [line.note_id]: [...list, line].sort(byTime) } });
    lineArrived(line);
    scheduleTranslation();
  }
}

// Views that highlight a tile when a line arrives.
const lineListeners = new Set<(line: VoiceNoteLine) => void>();
export function onLine(listener: (line: VoiceNoteLine) => void): () => void {
  lineListeners.add(listener);
  return () => lineListeners.delete(listener);
}
function lineArrived(line: VoiceNoteLine): void {
  for (const l of lineListeners) l(line);
}

// --- AI status ---

let aiLoad: Promise<void> | null = null;
let aiConsent: boolean | null = null;

/** The user's answer about external AI processing: a changed answer loads the status again
 * when it was loaded already (else on first need); a refusal turns the minutes assistant off. */
export function aiConsentAnswered(ai: boolean | null): void {
  if (ai === aiConsent) return;
  aiConsent = ai;
  const loaded = aiLoad !== null;
  aiLoad = null;
  if (loaded || ai === false) void loadAiStatus();
}

/** Loads the AI status once; a failure, or a refused consent, counts as everything off. */
export function loadAiStatus(): Promise<void> {
  if (aiConsent === false) {
    set({ ai: { voice_notes: false, languages: [] } });
    return Promise.resolve();
  }
  aiLoad ??= restRequestKeepNulls<unknown>("GET", "/ai/status").then(
    (v) => {
      const langs = isObject(v) && Array.isArray(v.languages) ? v.languages : [];
      set({
        ai: {
          voice_notes: isObject(v) && v.voice_notes === true,
          languages: langs.filter((l): l is { code: string; name: string } => isObject(l) && typeof l.code === "string" && typeof l.name === "string"),
        },
      });
    },
    () => set({ ai: { voice_notes: false, languages: [] } }),
  );
  return aiLoad;
}

// --- server calls ---

interface NoteWithLines {
  note: VoiceNote;
  lines: VoiceNoteLine[];
}

function asNoteWithLines(v: unknown): NoteWithLines | null {
  if (!isObject(v)) return null;
  const note = asNote(v.note);
  if (!note) return null;
  const lines = (Array.isArray(v.lines) ? v.lines : []).map(asLine).filter((l): l is VoiceNoteLine => l !== null);
  return { note, lines };
}

/** Fetches the live note of a room's channel. */
export async function syncNote(channelId: Id): Promise<void> {
  try {
    const answer = asNoteWithLines(await restRequestKeepNulls("GET", "/ai/voice-notes/live", { query: { channel_id: channelId } }));
    if (answer) putNote(answer.note, answer.lines);
    else {
      const stored = get().byChannel[channelId];
      if (stored?.status === "live") putNote({ ...stored, status: "summarizing" });
    }
    scheduleTranslation();
  } catch (e) {
    console.warn("voice note sync failed", e);
  }
}

async function noteCall(run: () => Promise<unknown>): Promise<void> {
  set({ busy: true, error: null });
  try {
    const note = asNote(await run());
    if (note) putNote(note);
  } catch (e) {
    set({ error: errorText(e) });
  } finally {
    set({ busy: false });
  }
}

export const startNote = (channelId: Id) => noteCall(() => restRequestKeepNulls("POST", "/ai/voice-notes", { body: { channel_id: channelId } }));

export function stopNote(noteId: Id): Promise<void> {
  if (!isUuid(noteId)) return Promise.resolve();
  return noteCall(() => restRequestKeepNulls("POST", path`/ai/voice-notes/${noteId}/stop`));
}

export function summarizeNote(noteId: Id): Promise<void> {
  if (!isUuid(noteId)) return Promise.resolve();
  return noteCall(() => restRequestKeepNulls("POST", path`/ai/voice-notes/${noteId}/summarize`));
}

/** Loads one note for the viewer; ids that are not UUIDs are never requested. */
export async function loadNote(noteId: string): Promise<NoteWithLines | null> {
  if (!isUuid(noteId)) return null;
  const answer = asNoteWithLines(await restRequestKeepNulls("GET", path`/ai/voice-notes/${noteId}`));
  if (answer) set({ lines: { ...get().lines, [answer.note.id]: [...answer.lines].sort(byTime) } });
  return answer;
}

/** The note id of a "qz-voice-note:{id}" link, when it is one. */
export function noteLink(href: string): string | null {
  const m = /^qz-voice-note:(.+)$/.exec(href);
  return m && isUuid(m[1]) ? m[1] : null;
}

// --- settings ---

export function setCaptions(on: boolean): void {
  set({ captions: on });
  writeText(StorageKeys.voiceNotesCaptions, on ? null : "off");
}

export function setCaptionLang(lang: string): void {
  set({ captionLang: lang });
  writeText(StorageKeys.voiceNotesCaptionLang, lang || null);
  scheduleTranslation();
}

export function setSpeakLang(lang: string): void {
  set({ speakLang: lang });
  writeText(StorageKeys.voiceNotesSpeakLang, lang || null);
}

// --- translation ---

let translateTimer: ReturnType<typeof setTimeout> | null = null;
let translating = false;

function liveNoteOfRoom(): VoiceNote | null {
  const ch = voiceStore.getState().channelId;
  const note = ch ? get().byChannel[ch] : undefined;
  return note?.status === "live" ? note : null;
}

function untranslated(note: VoiceNote, lang: string): VoiceNoteLine[] {
  const t = get().translated;
  return (get().lines[note.id] ?? []).filter((l) => !(`${lang}:${l.id}` in t));
}

function scheduleTranslation(): void {
  if (!get().captionLang || translating) return;
  if (translateTimer) clearTimeout(translateTimer);
  translateTimer = setTimeout(() => {
    translateTimer = null;
    void translate();
  }, kTranslateDelayMs);
}

async function translate(): Promise<void> {
  const lang = get().captionLang;
  const note = liveNoteOfRoom();
  if (!lang || !note || translating) return;
  const batch = untranslated(note, lang).slice(-kTranslateBatch);
  if (batch.length === 0) return;
  translating = true;
  const asked = new Set(batch.map((l) => l.id));
  let progressed = false;
  try {
    const answer = await restRequestKeepNulls<unknown>("POST", path`/ai/voice-notes/${note.id}/translate`, {
      body: { lang, line_ids: [...asked] },
    });
    const translated = { ...get().translated };
    for (const item of Array.isArray(answer) ? answer : []) {
      // Only lines that were asked for: anything else is not ours to show.
      if (isObject(item) && typeof item.line_id === "string" && asked.has(item.line_id) && typeof item.text === "string") {
        translated[`${lang}:${item.line_id}`] = item.text;
        progressed = true;
      }
    }
    set({ translated });
  } catch (e) {
    console.warn("caption translation failed", e);
  } finally {
    translating = false;
  }
  if (progressed && get().captionLang === lang && untranslated(note, lang).length > 0) scheduleTranslation();
}

// --- captions ---

export interface Turn {
  userId: Id | null;
  lineIds: Id[];
  text: string;
  startedAt: number;
  endedAt: number;
}

const kTurnGapMs = 8_000;
const kTurnChars = 600;

/** Lines of the same speaker close together, joined into turns. */
export function groupTurns(lines: VoiceNoteLine[], textOf: (l: VoiceNoteLine) => string = (l) => l.text): Turn[] {
  const turns: Turn[] = [];
  for (const line of lines) {
    const at = Date.parse(line.spoken_at);
    const userId = line.user_id ?? null;
    const last = turns.at(-1);
    const text = textOf(line);
    if (last && last.userId === userId && at - last.endedAt < kTurnGapMs && [...last.text].length < kTurnChars) {
      last.text += ` ${text}`;
      last.lineIds.push(line.id);
      last.endedAt = at + line.duration_ms;
    } else {
      turns.push({ userId, lineIds: [line.id], text, startedAt: at, endedAt: at + line.duration_ms });
    }
  }
  return turns;
}

/** A line's caption text: translated when a caption language is chosen. */
export function captionText(line: VoiceNoteLine, s: VoiceNoteState = get()): string {
  if (!s.captionLang) return line.text;
  return s.translated[`${s.captionLang}:${line.id}`] ?? `${line.text} …`;
}

// --- recording ---

let capture: Capture | null = null;
let captureNote: Id | null = null;
let evaluating = false;
let again = false;

const queue = new UploadQueue(
  (u) => upload(u),
  (noteId) => markSummarizing(noteId),
  (pending) => set({ pending }),
);

function upload(u: Upload): Promise<void> {
  if (!isUuid(u.noteId)) return Promise.resolve();
  const language = get().speakLang;
  return restRequestKeepNulls<unknown>("POST", path`/ai/voice-notes/${u.noteId}/segments`, {
    body: {
      audio: base64(u.wav),
      duration_ms: u.durationMs,
      ago_ms: Math.max(0, Date.now() - u.endedAt),
      ...(language ? { language } : {}),
    },
  }).then(() => undefined);
}

/** The live note to record into, or null when recording should stop. */
export function noteToRecord(): Id | null {
  const v = voiceStore.getState();
  if (!get().ai?.voice_notes || !v.room || !v.channelId || v.deafened) return null;
  const note = get().byChannel[v.channelId];
  if (note?.status !== "live") return null;
  const track = v.room.local.track("microphone");
  if (!v.room.local.isMicrophoneEnabled || !track || track.readyState !== "live") return null;
  return note.id;
}

function stopCapture(): void {
  capture?.close();
  capture = null;
  captureNote = null;
  set({ recording: false });
}

async function evaluateOnce(): Promise<void> {
  const noteId = noteToRecord();
  const track = voiceStore.getState().room?.local.track("microphone") ?? null;
  if (!noteId || !track) {
    if (capture) stopCapture();
    return;
  }
  if (capture && capture.track === track) {
    captureNote = noteId;
    return;
  }
  if (capture) stopCapture();
  try {
    capture = await createCapture(track, (u) => {
      if (captureNote) queue.push({ noteId: captureNote, wav: u.wav, durationMs: u.durationMs, endedAt: u.endedAt });
    });
    captureNote = noteId;
    set({ recording: true, error: null });
  } catch (e) {
    console.warn("voice note capture failed", e);
    capture = null;
    set({ recording: false, error: T.captureFailed });
  }
}

/** Re-checks whether to record; checks never overlap, one asked for meanwhile runs after. */
export async function evaluateRecording(): Promise<void> {
  if (evaluating) {
    again = true;
    return;
  }
  evaluating = true;
  try {
    do {
      again = false;
      await evaluateOnce();
    } while (again);
  } finally {
    evaluating = false;
  }
}

/** Keeps the recording rule, the sync and the AI status in step with the room. */
export function watchVoiceNotes(): () => void {
  let room = voiceStore.getState().room;
  let conn = session().conn;
  const stops = [
    voiceStore.subscribe((v) => {
      if (v.room !== room) {
        room = v.room;
        if (v.room && v.channelId) {
          void loadAiStatus().then(() => {
            if (get().ai?.voice_notes && v.channelId) void syncNote(v.channelId);
          });
        }
      }
      void evaluateRecording();
    }),
    voiceNoteStore.subscribe((s, before) => {
      if (s.byChannel !== before.byChannel || s.ai !== before.ai) void evaluateRecording();
    }),
  ];
  const onConn = () => {
    const s = session();
    if (s.conn === conn) return;
    const regained = s.conn === "connected" && conn !== "connected";
    conn = s.conn;
    const ch = voiceStore.getState().channelId;
    if (regained && ch && get().ai?.voice_notes) void syncNote(ch);
    void evaluateRecording();
  };
  stops.push(sessionStore.subscribe(onConn));
  const timer = setInterval(() => void evaluateRecording(), kRecheckMs);
  return () => {
    for (const stop of stops) stop();
    clearInterval(timer);
    stopCapture();
  };
}

export function resetVoiceNotes(): void {
  stopCapture();
  aiLoad = null;
  aiConsent = null;
  if (translateTimer) clearTimeout(translateTimer);
  translateTimer = null;
  translating = false;
  voiceNoteStore.setState(initial(), true);
}
