// Runs one request on a fresh module worker and ends the worker after its one answer.
import type { DocumentAnswer } from "../../../workers/serve";

export class WorkerLimitError extends Error {
  constructor() {
    super("limit");
    this.name = "WorkerLimitError";
  }
}

export function callDocumentWorker<T>(url: string, name: string, bytes: ArrayBuffer, signal: AbortSignal): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const worker = new Worker(url, { type: "module" });
    const end = () => {
      worker.terminate();
      signal.removeEventListener("abort", onAbort);
    };
    const onAbort = () => {
      end();
      reject(new DOMException("superseded", "AbortError"));
    };
    signal.addEventListener("abort", onAbort);
    worker.onmessage = (event: MessageEvent<DocumentAnswer<T>>) => {
      end();
      const answer = event.data;
      if (answer.ok) resolve(answer.value);
      else reject(answer.error === "limit" ? new WorkerLimitError() : new Error("unreadable"));
    };
    worker.onerror = () => {
      end();
      reject(new Error("worker failed"));
    };
    // A copy: the caller may still need the bytes for its own renderer.
    worker.postMessage({ name, bytes: bytes.slice(0) });
  });
}
