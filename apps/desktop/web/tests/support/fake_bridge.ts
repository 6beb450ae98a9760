// Each test case gets a fresh fake native side, a fresh wire and a fresh store.
import { beforeEach } from "vitest";
import { createFakeNative, type FakeNative } from "../../src/bridge/fake";
import { resetWire } from "../../src/bridge/wire";
import { blocks, hiddenDms, initialState, sessionStore } from "../../src/state";

export function withFakeNative(): { readonly fake: FakeNative } {
  const box = { fake: createFakeNative() };
  beforeEach(() => {
    box.fake = createFakeNative().install();
    resetWire();
    sessionStore.setState(initialState(), true);
    hiddenDms.reset();
    blocks.reset();
    localStorage.clear();
  });
  return box;
}

/** Lets queued microtasks and already-due work run. */
export const settle = async (rounds = 20) => {
  for (let i = 0; i < rounds; i++) await Promise.resolve();
};
