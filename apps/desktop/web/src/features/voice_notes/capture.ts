// The capture path of one microphone track: its own audio context, the speech-tap worklet,
// a gain of 0 so nothing is heard, then downsampling and segmenting on the page.
import tapUrl from "./speech_tap.worklet.ts?worker&url";
import { Downsampler, Segmenter } from "./segmenter";
import { encodeWav } from "./wav";

export interface CapturedUtterance {
  wav: Uint8Array;
  durationMs: number;
  endedAt: number;
}

export interface Capture {
  readonly track: MediaStreamTrack;
  close(): void;
}

export async function createCapture(track: MediaStreamTrack, onUtterance: (u: CapturedUtterance) => void): Promise<Capture> {
  const ctx = new AudioContext();
  try {
    await ctx.audioWorklet.addModule(tapUrl);
    const source = ctx.createMediaStreamSource(new MediaStream([track]));
    const tap = new AudioWorkletNode(ctx, "qz-speech-tap");
    const silent = ctx.createGain();
    silent.gain.value = 0;
    source.connect(tap).connect(silent).connect(ctx.destination);
    const down = new Downsampler(ctx.sampleRate);
    const segmenter = new Segmenter((u) => onUtterance({ wav: encodeWav(u.samples), durationMs: u.durationMs, endedAt: u.endedAt }));
    tap.port.onmessage = (e: MessageEvent<Float32Array>) => segmenter.push(down.push(e.data));
    if (ctx.state === "suspended") await ctx.resume().catch(() => undefined);
    return {
      track,
      close() {
        tap.port.onmessage = null;
        segmenter.flush();
        source.disconnect();
        ctx.close().catch(() => undefined);
      },
    };
  } catch (e) {
    ctx.close().catch(() => undefined);
    throw e;
  }
}
