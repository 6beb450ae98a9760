// Asks the legacy Office worker for a picked file's text: one fresh worker per file, ended
// after its answer or the time limit. No text (null) for any failure or an empty answer.
import legacyWorker from "../../workers/legacy_office.worker.ts?worker&url";

export const LEGACY_TIMEOUT_MS = 20_000;

export interface WorkerLike {
  onmessage: ((event: MessageEvent) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
  postMessage(message: unknown): void;
  terminate(): void;
}

export interface LegacyTextDeps {
  createWorker: () => WorkerLike;
  setTimer: (fn: () => void, ms: number) => unknown;
  clearTimer: (id: unknown) => void;
}

const browserDeps: LegacyTextDeps = {
  createWorker: () => new Worker(legacyWorker, { type: "module" }),
  setTimer: (fn, ms) => setTimeout(fn, ms),
  clearTimer: (id) => clearTimeout(id as ReturnType<typeof setTimeout>),
};

export function readLegacyText(file: File, deps: LegacyTextDeps = browserDeps): Promise<string | null> {
  return new Promise((resolve) => {
    let worker: WorkerLike;
    try {
      worker = deps.createWorker();
    } catch {
      resolve(null);
      return;
    }
    let done = false;
    const finish = (text: string | null) => {
      if (done) return;
      done = true;
      deps.clearTimer(timer);
      worker.terminate();
      resolve(text ? text : null);
    };
    const timer = deps.setTimer(() => finish(null), LEGACY_TIMEOUT_MS);
    worker.onmessage = (event) => finish(typeof event.data === "string" ? event.data : null);
    worker.onerror = () => finish(null);
    worker.postMessage(file);
  });
}
