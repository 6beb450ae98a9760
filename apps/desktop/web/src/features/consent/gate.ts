// The gate's state for one signed-in user: loads, saves and cancels, where only the answer
// to the newest request is applied.
import { createStore } from "zustand/vanilla";
import { restRequest } from "../../state";
import { acceptRecord, isComplete, isSavable, termsRefused, unanswered, type ConsentRecord } from "./record";
import { T } from "./texts";

export const kEditEvent = "qv-transfer-settings";
const kPath = "/users/@me/transfer-consent";

export interface GateState {
  loaded: boolean;
  record: ConsentRecord | null;
  draft: ConsentRecord | null;
  error: string | null;
  saving: boolean;
}

export function createConsentGate(userId: string, onAiAnswer: (ai: boolean) => void = () => undefined) {
  const store = createStore<GateState>(() => ({ loaded: false, record: null, draft: null, error: null, saving: false }));
  let counter = 0;
  const get = store.getState;
  const set = (partial: Partial<GateState>) => store.setState(partial);

  function apply(value: unknown, edit: boolean): void {
    const record = acceptRecord(value, userId);
    if (!record) {
      set({ loaded: true, record: null, draft: null, error: T.versionChanged });
      return;
    }
    const draft = edit || termsRefused(record) || unanswered(record) ? record : null;
    set({ loaded: true, record, draft, error: null });
    if (record.ai !== null) onAiAnswer(record.ai);
  }

  async function load(edit: boolean, silent: boolean): Promise<void> {
    const request = ++counter;
    try {
      const answer = await restRequest("GET", kPath);
      if (request === counter) apply(answer, edit);
    } catch {
      if (request !== counter) return;
      if (silent && isComplete(get().record)) return;
      set({ loaded: true, error: T.loadFailed });
    }
  }

  async function save(): Promise<void> {
    const { draft, saving } = get();
    if (!isSavable(draft, saving)) return;
    const request = ++counter;
    set({ saving: true });
    try {
      const answer = await restRequest("PUT", kPath, { body: draft });
      if (request === counter) apply(answer, false);
    } catch {
      if (request === counter) set({ error: T.saveFailed });
    } finally {
      set({ saving: false });
    }
  }

  function cancel(): void {
    const s = get();
    if (!isComplete(s.record) || s.saving) return;
    set({ draft: null, error: null });
  }

  const settled = () => {
    const s = get();
    return isComplete(s.record) && !s.draft && !s.saving;
  };

  /** Loads silently and listens for the window coming back and for edit requests. */
  function start(): () => void {
    void load(false, true);
    const onVisible = () => {
      if (document.visibilityState === "visible" && settled()) void load(false, true);
    };
    const onEdit = () => {
      if (settled()) void load(true, false);
    };
    document.addEventListener("visibilitychange", onVisible);
    window.addEventListener(kEditEvent, onEdit);
    return () => {
      // Leaving the gate abandons what is still running.
      counter++;
      document.removeEventListener("visibilitychange", onVisible);
      window.removeEventListener(kEditEvent, onEdit);
    };
  }

  const setDraft = (draft: ConsentRecord) => set({ draft });
  const reload = () => {
    const s = get();
    void load(isComplete(s.record) || s.draft !== null, false);
  };

  return { store, load, save, cancel, start, setDraft, reload };
}

export type ConsentGateModel = ReturnType<typeof createConsentGate>;
