import { describe, expect, it } from "vitest";
import { LEGACY_TIMEOUT_MS, readLegacyText, type LegacyTextDeps, type WorkerLike } from "./legacy_text_call";

function harness() {
  const timers: { fn: () => void; ms: number; cleared: boolean }[] = [];
  const worker: WorkerLike & { posted: unknown[]; terminated: number } = {
    onmessage: null,
    onerror: null,
    posted: [],
    terminated: 0,
    postMessage(m) {
      this.posted.push(m);
    },
    terminate() {
      this.terminated++;
    },
  };
  const deps: LegacyTextDeps = {
    createWorker: () => worker,
    setTimer: (fn, ms) => timers.push({ fn, ms, cleared: false }) - 1,
    clearTimer: (id) => {
      const t = timers[id as number];
      if (t) t.cleared = true;
    },
  };
  return { worker, timers, deps };
}

describe("readLegacyText", () => {
  it.each([
    ["text", "본문", "본문"],
    ["null", null, null],
    ["empty text", "", null],
    ["not a string", { text: "x" }, null],
  ])("answer %s → %s", async (_n, data, expected) => {
    const h = harness();
    const file = new File(["x"], "a.doc");
    const result = readLegacyText(file, h.deps);
    expect(h.worker.posted).toEqual([file]);
    h.worker.onmessage?.(new MessageEvent("message", { data }));
    expect(await result).toBe(expected);
    expect(h.worker.terminated).toBe(1);
    expect(h.timers[0]?.cleared).toBe(true);
  });

  it("no answer within 20 s ends the worker with no text; a late answer is ignored", async () => {
    const h = harness();
    const result = readLegacyText(new File(["x"], "a.xls"), h.deps);
    expect(h.timers[0]?.ms).toBe(LEGACY_TIMEOUT_MS);
    h.timers[0]?.fn();
    h.worker.onmessage?.(new MessageEvent("message", { data: "late" }));
    expect(await result).toBeNull();
    expect(h.worker.terminated).toBe(1);
  });

  it("an error event means no text", async () => {
    const h = harness();
    const result = readLegacyText(new File(["x"], "a.ppt"), h.deps);
    h.worker.onerror?.(new ErrorEvent("error"));
    expect(await result).toBeNull();
  });
});
