import { afterEach, describe, expect, it, vi } from "vitest";
import { readAmount, type ReadDeps } from "./reader";

afterEach(() => vi.useRealTimers());

const deps = (ai: () => Promise<unknown>, device: () => Promise<string | null>): ReadDeps => ({
  askAi: ai,
  askDevice: device,
  setTimer: (fn, ms) => setTimeout(fn, ms),
  clearTimer: (id) => clearTimeout(id as ReturnType<typeof setTimeout>),
});
const never = () => new Promise<never>(() => undefined);
const photo = new Uint8Array([1, 2, 3]);

describe("reading an amount", () => {
  it.each([
    [true, async () => ({ amount: 12000 }), async () => "1", { status: "ai", amount: "12000" }],
    [true, async () => ({ amount: null }), async () => "1", { status: "unknown", amount: "" }],
    [true, async () => Promise.reject(new Error("x")), async () => "8,900", { status: "read", amount: "8900" }],
    [false, async () => ({ amount: 5 }), async () => "", { status: "unknown", amount: "" }],
    [false, async () => ({ amount: 5 }), async () => null, { status: "unavailable", amount: "" }],
  ] as [boolean, () => Promise<unknown>, () => Promise<string | null>, { status: string; amount: string }][])("ai %s", async (useAi, ai, device, out) => {
    expect(await readAmount(photo, useAi, deps(ai, device))).toEqual(out);
  });

  it("falls back to the device after 32 s and gives up on it after 30 s more", async () => {
    vi.useFakeTimers();
    const device = vi.fn(never);
    const result = readAmount(photo, true, deps(never, device));
    await vi.advanceTimersByTimeAsync(31_999);
    expect(device).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(device).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(await result).toEqual({ status: "unavailable", amount: "" });
  });
});
