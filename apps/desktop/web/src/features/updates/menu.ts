// The two user-menu entries about updates, for the profile menu.
import { showToast } from "../../ui";
import { buildInfo, check, toggleAutomatic, updateStore } from "./store";
import { T } from "./texts";

export interface UpdateMenuEntry {
  label: string;
  checked?: boolean;
  run: () => void;
}

/** Runs a user-initiated check; when it found nothing and nothing failed, says so. */
export async function checkFromMenu(): Promise<void> {
  const found = await check(true);
  const s = updateStore.getState();
  if (!found && !s.error) {
    const version = s.build?.version ?? (await buildInfo().catch(() => null))?.version ?? "";
    showToast(T.upToDate(version));
  }
}

export function updateMenuEntries(): UpdateMenuEntry[] {
  const s = updateStore.getState();
  return [
    { label: T.menuAutomatic, checked: s.automatic, run: toggleAutomatic },
    { label: T.menuCheck(s.build?.version ?? ""), run: () => void checkFromMenu() },
  ];
}
