// The React binding of the session store: a screen re-renders when its selection changes.
import { useStore } from "zustand";
import { sessionStore, type SessionState } from "./session_store";

export function useSession<T>(select: (s: SessionState) => T): T {
  return useStore(sessionStore, select);
}
