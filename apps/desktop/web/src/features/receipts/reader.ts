// Reading one receipt's amount: the server's AI reader first when allowed, then this device's
// OCR worker, each within its time limit.
import receiptWorker from "../../workers/receipt.worker.ts?worker&url";
import { toBase64 } from "../../bridge";
import { restRequest } from "../../state";
import { kAiReadMs, kDeviceReadMs, validAmount, type ReceiptStatus } from "./logic";

export interface ReadDeps {
  askAi: (base64: string) => Promise<unknown>;
  askDevice: (jpeg: Blob) => Promise<string | null>;
  setTimer: (fn: () => void, ms: number) => unknown;
  clearTimer: (id: unknown) => void;
}

/** Resolves with the promise's value, or `fallback` when it fails or is too late. */
function within<T>(p: Promise<T>, ms: number, fallback: T, deps: ReadDeps): Promise<T> {
  return new Promise((resolve) => {
    const timer = deps.setTimer(() => resolve(fallback), ms);
    p.then(
      (v) => { deps.clearTimer(timer); resolve(v); },
      () => { deps.clearTimer(timer); resolve(fallback); },
    );
  });
}

const kFailed = Symbol("failed");

export async function readAmount(jpeg: Uint8Array, useAi: boolean, deps: ReadDeps = browserDeps): Promise<{ status: ReceiptStatus; amount: string }> {
  if (useAi) {
    const answer = await within<unknown>(deps.askAi(toBase64(jpeg)), kAiReadMs, kFailed, deps);
    if (answer !== kFailed) {
      const amount = validAmount(typeof answer === "object" && answer !== null ? (answer as { amount?: unknown }).amount : null);
      return amount ? { status: "ai", amount } : { status: "unknown", amount: "" };
    }
  }
  const text = await within(deps.askDevice(new Blob([jpeg as BlobPart], { type: "image/jpeg" })), kDeviceReadMs, null, deps);
  if (text === null) return { status: "unavailable", amount: "" };
  const amount = validAmount(text);
  return amount ? { status: "read", amount } : { status: "unknown", amount: "" };
}


// One worker for the screen; one that answered null (its engine failed) is replaced.
let worker: Worker | null = null;
let queue: Promise<unknown> = Promise.resolve();

function askDevice(jpeg: Blob): Promise<string | null> {
  const run = () =>
    new Promise<string | null>((resolve) => {
      worker ??= new Worker(receiptWorker, { type: "module" });
      const w = worker;
      w.onmessage = (e: MessageEvent<unknown>) => {
        const text = typeof e.data === "string" ? e.data : null;
        if (text === null) {
          w.terminate();
          if (worker === w) worker = null;
        }
        resolve(text);
      };
      w.onerror = () => {
        w.terminate();
        if (worker === w) worker = null;
        resolve(null);
      };
      w.postMessage(jpeg);
    });
  const next = queue.then(run, run);
  queue = next;
  return next;
}

/** Ends the device reader, as when a late answer would no longer be wanted. */
export function stopDeviceReader(): void {
  worker?.terminate();
  worker = null;
}

const browserDeps: ReadDeps = {
  askAi: (image) => restRequest("POST", "/ai/receipt", { body: { image } }),
  askDevice,
  setTimer: (fn, ms) => setTimeout(fn, ms),
  clearTimer: (id) => clearTimeout(id as ReturnType<typeof setTimeout>),
};
