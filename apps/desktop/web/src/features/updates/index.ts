// Updates: the store, the version order, the start-up installation and the update screen.
import { integrations } from "../../app/integrations";
import { slots } from "../../app/slots";
import { useStore } from "zustand";
import { lazySlot } from "../../ui";
import { startupUpdate, updateInit, updateStore } from "./store";

export { updateStore, buildInfo, check, install, dismiss, toggleAutomatic, checkMinimumVersion, startupUpdate, updateInit, type BuildInfo, type UpdateInfo, type UpdateState } from "./store";
export { compareVersions, progressView } from "./versions";
export { checkFromMenu, updateMenuEntries, type UpdateMenuEntry } from "./menu";

slots.updateScreen = lazySlot(() => import("./update_screen"));
integrations.startupUpdate = startupUpdate;
// Set up with the root, where the update screen first appears, not when its code arrives.
integrations.subscriptions.push(() => {
  updateInit();
  return () => undefined;
});
function useVersionGate(): boolean {
  return useStore(updateStore, (s) => s.required !== null);
}
integrations.useStandaloneControls = useVersionGate;
