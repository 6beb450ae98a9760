import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { FakeAnswer, FakeCall } from "../../src/bridge/fake";
import { fakeRoomFactory, type FakeRoom } from "../../src/features/voice/fakeRoom";
import { resetVoice, setRoomFactory, voice } from "../../src/features/voice/store";
import { createCapture } from "../../src/features/voice_notes/capture";
import {
  applyNoteEvent,
  captionText,
  evaluateRecording,
  groupTurns,
  loadAiStatus,
  loadNote,
  resetVoiceNotes,
  setCaptionLang,
  voiceNoteStore,
  watchVoiceNotes,
  type VoiceNote,
  type VoiceNoteLine,
} from "../../src/features/voice_notes/store";
import { integrations } from "../../src/app/integrations";
import "../../src/features/voice_notes";
import { sessionStore } from "../../src/state";
import { settle, withFakeNative } from "../support/fake_bridge";
import { baseState, Ids } from "../support/state_fixture";

type Emit = (u: { wav: Uint8Array; durationMs: number; endedAt: number }) => void;
const captures: { track: MediaStreamTrack; emit: Emit; close: ReturnType<typeof vi.fn> }[] = [];
vi.mock("../../src/features/voice_notes/capture", () => ({
  createCapture: vi.fn((track: MediaStreamTrack, emit: Emit) => {
    const c = { track, emit, close: vi.fn() };
    captures.push(c);
    return Promise.resolve(c);
  }),
}));

const box = withFakeNative();
const noteId = "3e6c1a52-9d0b-4f7e-8a21-00000000aa01";
const note = (over: Partial<VoiceNote> = {}): VoiceNote => ({
  id: noteId,
  channel_id: Ids.voice,
  started_by: Ids.jiwoo,
  started_at: "2026-12-31T10:00:00Z",
  status: "live",
  speakers: [],
  ...over,
});
const line = (n: number, over: Partial<VoiceNoteLine> = {}): VoiceNoteLine => ({
  id: `line-${n}`,
  note_id: noteId,
  channel_id: Ids.voice,
  user_id: Ids.jiwoo,
  spoken_at: new Date(Date.parse("2026-12-31T10:00:00Z") + n * 1_000).toISOString(),
  duration_ms: 500,
  text: `말 ${n}`,
  ...over,
});

function serve(routes: Record<string, FakeAnswer | ((c: FakeCall) => FakeAnswer)>): void {
  box.fake.answer("api_call", (c) => {
    const r = routes[`${String(c.args.method)} ${String(c.args.path)}`];
    return typeof r === "function" ? r(c) : (r ?? { ok: null });
  });
}
const calls = (method: string, p: string) => box.fake.callsOf("api_call").filter((c) => c.args.method === method && c.args.path === p);

beforeEach(() => {
  vi.useFakeTimers();
  captures.length = 0;
  sessionStore.setState(baseState());
  resetVoice();
  resetVoiceNotes();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("note events", () => {
  it("keeps a newer note against an older one's late update and ignores repeated lines", () => {
    applyNoteEvent({ t: "voice_note_update", d: note() });
    const older = "3e6c1a52-9d0b-4f7e-8a21-00000000aa00";
    applyNoteEvent({ t: "voice_note_update", d: note({ id: older, started_at: "2026-12-31T09:00:00Z", status: "done" }) });
    expect(voiceNoteStore.getState().byChannel[Ids.voice]?.id).toBe(noteId);
    applyNoteEvent({ t: "voice_note_line", d: line(2) });
    applyNoteEvent({ t: "voice_note_line", d: line(1) });
    applyNoteEvent({ t: "voice_note_line", d: line(1) });
    expect(voiceNoteStore.getState().lines[noteId]?.map((l) => l.id)).toEqual(["line-1", "line-2"]);
    applyNoteEvent({ t: "voice_note_update", d: { ...note(), id: "not-a-uuid" } });
    expect(voiceNoteStore.getState().byChannel[Ids.voice]?.id).toBe(noteId);
  });

  it("groups lines into turns by speaker, gap and length", () => {
    const lines = [line(0), line(1), line(2, { user_id: Ids.minjun }), line(20, { user_id: Ids.minjun }), line(21, { user_id: null })];
    expect(groupTurns(lines).map((t) => [t.userId, t.text])).toEqual([
      [Ids.jiwoo, "말 0 말 1"],
      [Ids.minjun, "말 2"],
      [Ids.minjun, "말 20"],
      [null, "말 21"],
    ]);
    const long = [line(0, { text: "가".repeat(600) }), line(1)];
    expect(groupTurns(long)).toHaveLength(2);
  });

  it.each([
    [`qz-voice-note:${noteId}`, { kind: "voiceNote", noteId }],
    ["qz-voice-note:../../admin", null],
    [`https://a.test/qz-voice-note:${noteId}`, null],
  ])("the message link %s opens %j", (href, modal) => {
    sessionStore.setState({ modal: null });
    expect(integrations.openVoiceNote(href)).toBe(modal !== null);
    expect(sessionStore.getState().modal).toEqual(modal);
  });

  it("requests no note whose id is not a UUID", async () => {
    expect(await loadNote("../../admin")).toBeNull();
    expect(box.fake.callsOf("api_call")).toEqual([]);
  });
});

describe("in a room with a live note", () => {
  let rooms: FakeRoom[];
  let stop: () => void;

  beforeEach(async () => {
    const f = fakeRoomFactory();
    rooms = f.rooms;
    setRoomFactory(f.create);
    box.fake.answer("voice_join", { ok: { url: "ws://127.0.0.1:1", token: "t", mute_on_join: false } });
    serve({
      "GET /ai/status": { ok: { voice_notes: true, languages: [{ code: "en", name: "English" }] } },
      "GET /ai/voice-notes/live": { ok: { note: note(), lines: [line(1)] } },
      [`POST /ai/voice-notes/${noteId}/segments`]: { ok: null },
      [`POST /ai/voice-notes/${noteId}/translate`]: (c) => ({
        ok: ((c.args.body as { line_ids: string[] }).line_ids ?? []).map((id) => ({ line_id: id, text: `EN ${id}` })).concat([{ line_id: "stranger", text: "x" }]),
      }),
    });
    Object.defineProperty(navigator, "mediaDevices", {
      configurable: true,
      value: { getUserMedia: () => Promise.resolve({ getTracks: () => [{ kind: "audio", readyState: "live", stop: vi.fn() }] }) },
    });
    sessionStore.setState({ channelMod: { [Ids.voice]: { channel_id: Ids.voice, moderators: [], blocks: [] } } });
    stop = watchVoiceNotes();
    await voice.join(Ids.voice);
    await vi.advanceTimersByTimeAsync(0);
    await settle();
  });

  afterEach(() => stop());

  it("syncs the live note on entering and records while the microphone is on", async () => {
    expect(calls("GET", "/ai/voice-notes/live")[0]?.args.query).toEqual({ channel_id: Ids.voice });
    expect(voiceNoteStore.getState().lines[noteId]).toHaveLength(1);
    await evaluateRecording();
    expect(voiceNoteStore.getState().recording).toBe(true);
    expect(createCapture).toHaveBeenCalledTimes(1);
    captures[0]!.emit({ wav: new Uint8Array([82, 73, 70, 70]), durationMs: 1_200, endedAt: Date.now() - 300 });
    await settle();
    const [upload] = calls("POST", `/ai/voice-notes/${noteId}/segments`);
    expect(upload?.args.body).toEqual({ audio: "UklGRg==", duration_ms: 1_200, ago_ms: 300 });
  });

  it("stops recording when deafened and resumes within 2 s after undeafening", async () => {
    await evaluateRecording();
    await voice.toggleDeafen();
    await settle();
    expect(voiceNoteStore.getState().recording).toBe(false);
    expect(captures[0]!.close).toHaveBeenCalled();
    await voice.toggleDeafen();
    await vi.advanceTimersByTimeAsync(2_000);
    expect(voiceNoteStore.getState().recording).toBe(true);
    expect(rooms[0]!.local.isMicrophoneEnabled).toBe(true);
  });

  it("marks a note that the server no longer has live as summarizing", async () => {
    serve({ "GET /ai/voice-notes/live": { ok: null } });
    sessionStore.setState({ conn: "disconnected" });
    sessionStore.setState({ conn: "connected" });
    await settle();
    expect(voiceNoteStore.getState().byChannel[Ids.voice]?.status).toBe("summarizing");
  });

  it("translates the untranslated lines 500 ms after a language change, ignoring unknown lines", async () => {
    setCaptionLang("en");
    const first = voiceNoteStore.getState().lines[noteId]![0]!;
    expect(captionText(first)).toBe("말 1 …");
    await vi.advanceTimersByTimeAsync(499);
    expect(calls("POST", `/ai/voice-notes/${noteId}/translate`)).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    await settle();
    expect(calls("POST", `/ai/voice-notes/${noteId}/translate`)[0]?.args.body).toEqual({ lang: "en", line_ids: ["line-1"] });
    expect(captionText(first)).toBe("EN line-1");
    expect(voiceNoteStore.getState().translated).not.toHaveProperty("en:stranger");
  });
});

it("counts a failed AI status as voice notes off", async () => {
  box.fake.answer("api_call", { err: { code: "x", message: "down" } });
  await loadAiStatus();
  expect(voiceNoteStore.getState().ai).toEqual({ voice_notes: false, languages: [] });
});
