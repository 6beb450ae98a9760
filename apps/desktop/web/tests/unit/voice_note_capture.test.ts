import { describe, expect, it, vi } from "vitest";
import { Downsampler, kFrame, Segmenter, type Utterance } from "../../src/features/voice_notes/segmenter";
import { kMaxWaiting, UploadQueue, type Upload } from "../../src/features/voice_notes/upload_queue";
import { encodeWav } from "../../src/features/voice_notes/wav";

const quiet = () => Float32Array.from({ length: kFrame }, (_, i) => (i % 2 ? 1e-4 : -1e-4));
const loud = () => Float32Array.from({ length: kFrame }, (_, i) => 0.3 * Math.sin(i / 3));

function run(pattern: [() => Float32Array, number][]): Utterance[] {
  const out: Utterance[] = [];
  const seg = new Segmenter((u) => out.push(u), () => 1_000_000);
  for (const [make, n] of pattern) for (let i = 0; i < n; i++) seg.push(make());
  return out;
}

describe("segmenter", () => {
  it.each([
    [14, 0],
    [15, 1],
  ])("an utterance of %i voiced frames gives %i uploads", (voiced, count) => {
    expect(run([[quiet, 300], [loud, voiced], [quiet, 60]])).toHaveLength(count);
  });

  it("keeps the lead-in and 15 frames of trailing silence", () => {
    const [u] = run([[quiet, 300], [loud, 100], [quiet, 60]]);
    // 11 quiet lead-in frames before the 4th voiced one, 100 voiced, 15 kept of the 40 silent.
    expect(u?.durationMs).toBe((11 + 100 + 15) * 20);
    expect(u?.samples.length).toBe((11 + 100 + 15) * kFrame);
    expect(u?.endedAt).toBe(1_000_000 - 25 * 20);
  });

  it("cuts a 40-second monologue at 30 seconds", () => {
    const parts = run([[quiet, 300], [loud, 2_000], [quiet, 60]]);
    expect(parts).toHaveLength(2);
    expect(parts[0]?.durationMs).toBe(30_000);
    expect(parts[1]?.durationMs).toBeGreaterThan(10_000);
    expect(parts[1]?.durationMs).toBeLessThan(11_000);
  });

  it("flushes an utterance in progress", () => {
    const out: Utterance[] = [];
    const seg = new Segmenter((u) => out.push(u));
    for (let i = 0; i < 300; i++) seg.push(quiet());
    for (let i = 0; i < 20; i++) seg.push(loud());
    seg.flush();
    expect(out).toHaveLength(1);
  });

  it.each([
    [48_000, 2_048, [682, 683, 683]],
    [16_000, 2_048, [2_048, 2_048, 2_048]],
    [44_100, 2_048, [743, 743, 743]],
  ])("downsamples %i Hz blocks carrying the remainder", (rate, block, sizes) => {
    const d = new Downsampler(rate);
    expect(sizes.map(() => d.push(new Float32Array(block).fill(0.5)).length)).toEqual(sizes);
    expect(new Downsampler(48_000).push(Float32Array.from([0, 0.3, 0.6]))[0]).toBeCloseTo(0.3);
  });
});

describe("WAV writer", () => {
  it("writes the 44-byte header of 16 kHz mono 16-bit PCM and scaled, clamped samples", () => {
    const wav = encodeWav(Float32Array.from([0, 1, -1, 2, -2, 0.5]));
    const v = new DataView(wav.buffer);
    const text = (at: number) => String.fromCharCode(...wav.subarray(at, at + 4));
    expect([text(0), v.getUint32(4, true), text(8), text(12)]).toEqual(["RIFF", 36 + 12, "WAVE", "fmt "]);
    expect([16, 20, 22, 24, 28, 32, 34].map((at, i) => (i === 0 || i === 3 || i === 4 ? v.getUint32(at, true) : v.getUint16(at, true)))).toEqual([
      16, 1, 1, 16_000, 32_000, 2, 16,
    ]);
    expect([text(36), v.getUint32(40, true), wav.length]).toEqual(["data", 12, 56]);
    expect(Array.from({ length: 6 }, (_, i) => v.getInt16(44 + i * 2, true))).toEqual([0, 32_767, -32_768, 32_767, -32_768, 16_383]);
  });
});

describe("upload queue", () => {
  const upload = (n: number, noteId = "n1"): Upload => ({ noteId, wav: new Uint8Array([n]), durationMs: 20, endedAt: 0 });

  it("keeps 12 waiting behind 2 in flight, dropping the oldest", async () => {
    const sent: number[] = [];
    const releases: (() => void)[] = [];
    const q = new UploadQueue(
      (u) => {
        sent.push(u.wav[0]!);
        return new Promise<void>((r) => releases.push(r));
      },
      () => undefined,
    );
    for (let i = 0; i < 2 + kMaxWaiting + 1; i++) q.push(upload(i));
    expect(sent).toEqual([0, 1]);
    expect(q.pending).toBe(14);
    while (releases.length) {
      releases.shift()!();
      await vi.waitFor(() => undefined);
      await new Promise((r) => setTimeout(r, 0));
    }
    expect(sent).not.toContain(2);
    expect(sent.slice(0, 3)).toEqual([0, 1, 3]);
    expect(sent).toHaveLength(14);
  });

  it("drops a finished note's utterances and reports it once per failure", async () => {
    const over = vi.fn();
    let first = true;
    const sent: string[] = [];
    const q = new UploadQueue(
      (u) => {
        sent.push(u.noteId);
        if (first) {
          first = false;
          return Promise.reject(new Error("409 voice note ended"));
        }
        return new Promise<void>(() => undefined);
      },
      over,
    );
    q.push(upload(1));
    q.push(upload(2, "n2"));
    q.push(upload(3));
    q.push(upload(4, "n2"));
    await new Promise((r) => setTimeout(r, 0));
    expect(over).toHaveBeenCalledWith("n1");
    expect(sent).toEqual(["n1", "n2", "n2"]);
  });
});

describe("voice-note texts", () => {
  it.each([
    [0, "00:00"],
    [65_400, "01:05"],
    [3_725_000, "1:02:05"],
  ])("%i ms elapsed reads %s", async (ms, text) => {
    const { elapsedText } = await import("../../src/features/voice_notes/views");
    expect(elapsedText(ms)).toBe(text);
  });

  it("offers one speaking language per base code, without regional brackets", async () => {
    const { speakLanguages } = await import("../../src/features/voice_notes/views");
    expect(
      speakLanguages([
        { code: "zh-CN", name: "중국어 (간체)" },
        { code: "zh-TW", name: "중국어 (번체)" },
        { code: "en", name: "영어" },
      ]),
    ).toEqual([
      { code: "zh", name: "중국어" },
      { code: "en", name: "영어" },
    ]);
  });
});
