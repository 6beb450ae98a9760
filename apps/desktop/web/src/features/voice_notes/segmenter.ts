// Cuts the microphone signal into utterances: a downsampler to 16 kHz and a level-based
// segmenter on 20 ms frames.
import { kSpeechRate } from "./wav";

/** Averages blocks down to 16 kHz, carrying the fractional remainder to the next block. */
export class Downsampler {
  private readonly ratio: number;
  private acc = 0;
  private count = 0;
  private pos = 0;
  constructor(inputRate: number) {
    this.ratio = inputRate / kSpeechRate;
  }
  push(block: Float32Array): Float32Array {
    const out: number[] = [];
    for (const x of block) {
      this.acc += x;
      this.count++;
      this.pos += 1;
      if (this.pos >= this.ratio) {
        out.push(this.acc / this.count);
        this.pos -= this.ratio;
        this.acc = 0;
        this.count = 0;
      }
    }
    return Float32Array.from(out);
  }
}

export const kFrame = 320;
const kHistory = 250;
const kLeadIn = 15;
const kStartWindow = 6;
const kStartVoiced = 4;
const kEndSilence = 40;
const kLongFrames = 1_250;
const kLongSilence = 10;
const kMaxFrames = 1_500;
const kMinVoiced = 15;
const kKeepSilence = 15;
const kFrameMs = 20;

export interface Utterance {
  samples: Float32Array;
  durationMs: number;
  /** Clock time of its last kept sample. */
  endedAt: number;
}

export function frameLevel(frame: Float32Array): number {
  let sum = 0;
  for (const x of frame) sum += x * x;
  return 10 * Math.log10(sum / frame.length + 1e-12);
}

export class Segmenter {
  private pending: number[] = [];
  private history: number[] = [];
  private leadIn: { frame: Float32Array; voiced: boolean }[] = [];
  private speech: Float32Array[] | null = null;
  private voicedCount = 0;
  private silent = 0;

  constructor(
    private readonly emit: (u: Utterance) => void,
    private readonly now: () => number = () => Date.now(),
  ) {}

  push(samples: Float32Array): void {
    for (const x of samples) {
      this.pending.push(x);
      if (this.pending.length === kFrame) {
        this.frame(Float32Array.from(this.pending));
        this.pending = [];
      }
    }
  }

  /** Ends an utterance in progress (the microphone went away). */
  flush(): void {
    if (this.speech) this.finish();
    this.pending = [];
  }

  private threshold(): number {
    return Math.max(Math.min(...this.history) + 15, -55);
  }

  private frame(frame: Float32Array): void {
    const level = frameLevel(frame);
    if (!this.speech) {
      this.history.push(level);
      if (this.history.length > kHistory) this.history.shift();
      const voiced = level > this.threshold();
      this.leadIn.push({ frame, voiced });
      if (this.leadIn.length > kLeadIn) this.leadIn.shift();
      const recent = this.leadIn.slice(-kStartWindow).filter((f) => f.voiced).length;
      if (recent >= kStartVoiced) {
        this.speech = this.leadIn.map((f) => f.frame);
        this.voicedCount = this.leadIn.filter((f) => f.voiced).length;
        this.silent = 0;
        this.leadIn = [];
      }
      return;
    }
    this.speech.push(frame);
    if (level > this.threshold()) {
      this.voicedCount++;
      this.silent = 0;
    } else this.silent++;
    const n = this.speech.length;
    if (this.silent >= kEndSilence || (n >= kLongFrames && this.silent >= kLongSilence) || n >= kMaxFrames) this.finish();
  }

  private finish(): void {
    const speech = this.speech ?? [];
    const voiced = this.voicedCount;
    const cut = Math.max(0, this.silent - kKeepSilence);
    this.speech = null;
    this.voicedCount = 0;
    this.silent = 0;
    if (voiced < kMinVoiced) return;
    const kept = speech.slice(0, speech.length - cut);
    const samples = new Float32Array(kept.length * kFrame);
    kept.forEach((f, i) => samples.set(f, i * kFrame));
    this.emit({ samples, durationMs: kept.length * kFrameMs, endedAt: this.now() - cut * kFrameMs });
  }
}
