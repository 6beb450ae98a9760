// The unread-notice count of the sidebar: loaded when the session is ready, on "notices_sync"
// and after a notice is read here.
import { restRequest, setNavBadge } from "../../state";

/** The count as the server may send it: a number or {count}. */
export function readUnread(v: unknown): number {
  const n = typeof v === "number" ? v : typeof v === "object" && v !== null ? Number((v as { count?: unknown }).count) : 0;
  return Number.isFinite(n) && n > 0 ? Math.floor(n) : 0;
}

let ticket = 0;

export function reloadNoticeBadge(): Promise<number> {
  const mine = ++ticket;
  return restRequest<unknown>("GET", "/notices/unread").then(
    (v) => {
      const n = readUnread(v);
      if (mine === ticket) setNavBadge("notices", n);
      return n;
    },
    () => 0,
  );
}
