// The global keyboard shortcuts of the application frame.
import { getState, openPanel, setModal, setView, type SessionState } from "../state";
import { kFocusSearchEvent } from "../ui";

/** The channel bulk manager: its own keys (filters, selection) must not reach the shortcuts. */
export const kShortcutsOffModal = "channelBulk";

function quickSwitcherInput(): HTMLInputElement | null {
  return document.querySelector<HTMLInputElement>(".quick-switcher input");
}

function focusInFilledTextArea(): boolean {
  const el = document.activeElement;
  return el instanceof HTMLTextAreaElement && el.value !== "";
}

/** Handles one key press; answers whether it acted (its default is then cancelled). */
export function handleShortcut(e: KeyboardEvent, s: SessionState = getState()): boolean {
  if (s.modal?.kind === kShortcutsOffModal) return false;
  const mod = e.metaKey || e.ctrlKey;
  const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
  const switcherOpen = s.modal?.kind === "quickSwitcher";
  if (mod && (key === "k" || key === "f" || key === "g")) {
    e.preventDefault();
    if (switcherOpen) {
      if (key === "k") setModal(null);
      else quickSwitcherInput()?.select();
    } else if (s.modal === null) {
      if (e.shiftKey && key === "f") {
        if (s.view.kind !== "search") setView({ kind: "search", query: "" });
        requestAnimationFrame(() => window.dispatchEvent(new Event(kFocusSearchEvent)));
      } else {
        setModal({ kind: "quickSwitcher" });
      }
    }
    return true;
  }
  if (mod && e.shiftKey && s.modal === null && (key === "a" || key === "t" || key === "o")) {
    if (key === "a") setView({ kind: s.view.kind === "activity" ? "channel" : "activity" });
    else if (key === "t") setView({ kind: "threads" });
    else openPanel(s.panel?.kind === "org" ? null : { kind: "org" });
    e.preventDefault();
    return true;
  }
  if (key === "Escape" && !e.isComposing) {
    if (switcherOpen) {
      setModal(null);
      e.preventDefault();
      return true;
    }
    if (s.modal === null && s.panel !== null && !focusInFilledTextArea()) {
      openPanel(null);
      e.preventDefault();
      return true;
    }
  }
  return false;
}

export function installShortcuts(): () => void {
  const onKey = (e: KeyboardEvent) => {
    handleShortcut(e);
  };
  window.addEventListener("keydown", onKey);
  return () => window.removeEventListener("keydown", onKey);
}
