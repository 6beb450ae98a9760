// Keeps the native tray number equal to the unread summary: one call at a time, one follow-up
// for changes during it, one retry after a refusal.
import { CommandBridge } from "../../bridge";
import { hiddenDmStore, sessionStore, type SessionState } from "../../state";
import { refreshUnread } from "./refresh";
import { unreadSummary } from "./summary";

export const kRetryMs = 1_000;
export const kRefreshEveryMs = 10_000;

const watched = ["reads", "channels", "phase", "unreadThreads", "threadBadges"] as const;

export function trayBadgeSync(setBadge: (count: number) => Promise<unknown> = CommandBridge.setTrayUnread, refresh: () => Promise<void> = refreshUnread): () => void {
  let accepted: number | null = null;
  let running = false;
  let wanted = false;
  let stopped = false;
  let retry: ReturnType<typeof setTimeout> | null = null;
  let lastRefresh = -Infinity;

  const count = () => unreadSummary(sessionStore.getState(), hiddenDmStore.getState().hidden).count;

  function sync(force = false, again = true): void {
    if (stopped) return;
    if (running) {
      wanted = true;
      return;
    }
    const value = count();
    if (!force && value === accepted) return;
    if (retry) clearTimeout(retry);
    retry = null;
    running = true;
    setBadge(value)
      .then(
        () => {
          accepted = value;
        },
        (error: unknown) => {
          accepted = null;
          console.warn("App badge update failed", error);
          if (again && !stopped) retry = setTimeout(() => sync(true, false), kRetryMs);
        },
      )
      .finally(() => {
        running = false;
        if (wanted) {
          wanted = false;
          sync();
        }
      });
  }

  const onSession = (s: SessionState, before: SessionState) => {
    if (watched.some((key) => s[key] !== before[key])) sync();
  };
  const onReturn = () => {
    if (document.visibilityState === "hidden") return;
    sync(true);
    const now = Date.now();
    if (now - lastRefresh >= kRefreshEveryMs) {
      lastRefresh = now;
      void refresh();
    }
  };
  const unsubscribe = sessionStore.subscribe(onSession);
  const unsubscribeHidden = hiddenDmStore.subscribe(() => sync());
  window.addEventListener("focus", onReturn);
  document.addEventListener("visibilitychange", onReturn);
  sync();
  return () => {
    stopped = true;
    unsubscribe();
    unsubscribeHidden();
    window.removeEventListener("focus", onReturn);
    document.removeEventListener("visibilitychange", onReturn);
    if (retry) clearTimeout(retry);
  };
}
