// Counts that the sidebar shows next to its entries ("notices", "approvals"); the feature
// that owns each count keeps it current.
import { createStore } from "zustand/vanilla";

export const navBadgeStore = createStore<Record<string, number>>(() => ({}));

export function setNavBadge(kind: string, count: number): void {
  const n = Number.isFinite(count) && count > 0 ? Math.floor(count) : 0;
  if (navBadgeStore.getState()[kind] !== n) navBadgeStore.setState({ [kind]: n });
}
