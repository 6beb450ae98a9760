// The audio-thread side of voice-note capture: copies the microphone input into blocks of
// 2,048 samples and posts each full block to the page.
interface WorkletPort {
  postMessage(message: unknown, transfer?: Transferable[]): void;
}
declare const AudioWorkletProcessor: { new (): { readonly port: WorkletPort } };
declare function registerProcessor(name: string, ctor: unknown): void;

const kBlock = 2_048;

class SpeechTap extends AudioWorkletProcessor {
  private block = new Float32Array(kBlock);
  private filled = 0;

  process(inputs: Float32Array[][]): boolean {
    const input = inputs[0]?.[0];
    if (!input) return true;
    let at = 0;
    while (at < input.length) {
      const n = Math.min(kBlock - this.filled, input.length - at);
      this.block.set(input.subarray(at, at + n), this.filled);
      this.filled += n;
      at += n;
      if (this.filled === kBlock) {
        this.port.postMessage(this.block, [this.block.buffer]);
        this.block = new Float32Array(kBlock);
        this.filled = 0;
      }
    }
    return true;
  }
}

registerProcessor("qz-speech-tap", SpeechTap);
