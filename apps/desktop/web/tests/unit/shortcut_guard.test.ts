// The shortcut guard against the kinds the modal host really shows (the features' own
// registrations), so a guard naming a kind nobody opens cannot pass.
import { describe, expect, it } from "vitest";
import { handleShortcut, kShortcutsOffModal } from "../../src/app/shortcuts";
import { slots } from "../../src/app/slots";
import "../../src/features/install";
import { getState, sessionStore } from "../../src/state";
import { baseState } from "../support/state_fixture";

describe("shortcut guard", () => {
  it("keeps every shortcut off while the channel bulk manager is open, and only then", () => {
    const kinds = Object.keys(slots.modals);
    expect(kinds).toContain(kShortcutsOffModal);
    for (const kind of kinds) {
      sessionStore.setState({ ...baseState(), modal: { kind }, panel: { kind: "org" } });
      const k = new KeyboardEvent("keydown", { key: "k", ctrlKey: true, cancelable: true });
      const on = kind !== kShortcutsOffModal;
      expect([kind, handleShortcut(k), k.defaultPrevented]).toEqual([kind, on, on]);
      expect(getState().modal).toEqual(kind === "quickSwitcher" ? null : { kind });
    }
  });
});
