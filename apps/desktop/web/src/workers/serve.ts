// The document workers' one-request, one-answer protocol.
import { ContainerLimitError } from "./formats/limits";

export interface DocumentRequest {
  name: string;
  bytes: ArrayBuffer;
}
export type DocumentAnswer<T> = { ok: true; value: T } | { ok: false; error: "limit" | "unreadable" };

/** Answers every request with the handler's value, or the kind of failure. */
export function serveDocuments<T>(handle: (bytes: Uint8Array, name: string) => T, transfer?: (value: T) => Transferable[]): void {
  self.onmessage = (event: MessageEvent<DocumentRequest>) => {
    let answer: DocumentAnswer<T>;
    try {
      const value = handle(new Uint8Array(event.data.bytes), event.data.name);
      answer = { ok: true, value };
      self.postMessage(answer, { transfer: transfer?.(value) ?? [] });
      return;
    } catch (e) {
      answer = { ok: false, error: e instanceof ContainerLimitError ? "limit" : "unreadable" };
    }
    self.postMessage(answer);
  };
}
