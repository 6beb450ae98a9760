// Loads the prompt only once an invitation is pending.
import { lazy, Suspense } from "react";
import { useStore } from "zustand";
import { callStore } from "./store";

const Prompt = lazy(() => import("./prompt"));

export function CallPromptSlot() {
  const shown = useStore(callStore, (s) => s.pending !== null);
  return shown ? (
    <Suspense fallback={null}>
      <Prompt />
    </Suspense>
  ) : null;
}
