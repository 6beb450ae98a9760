// Connects the folder record to the session store: uses, synchronisation, sign-in and writes.
import { getState, hooks, sessionStore, setFolders, isJoinedText } from "../../state";
import { showToast } from "../../ui";
import { recordChannelUse, syncFolderUsage } from "./folders";
import { loadStoredFolders, storeFolders } from "./storage";
import { T } from "./texts";

let clock: () => number = () => Date.now();

/** Test seam. */
export function setFolderClock(now: () => number): void {
  clock = now;
}

export function installFolderHooks(): void {
  hooks.countChannelUse = (channelId) => {
    if (isJoinedText(getState().channels[channelId])) setFolders(recordChannelUse(getState().folders, channelId, clock()));
  };
  hooks.syncFolders = (channels) => setFolders(syncFolderUsage(getState().folders, channels, clock()));
  hooks.loadFolders = (server, userId) => setFolders(syncFolderUsage(loadStoredFolders(server, userId), getState().channels, clock()));
}

/** Writes the record whenever it changes in the application; a refused write warns once per sign-in. */
export function folderWrites(): () => void {
  let warnedFor: string | null = null;
  return sessionStore.subscribe((s, before) => {
    if (s.folders === before.folders || s.phase !== "app" || !s.me) return;
    if (storeFolders(s.serverUrl, s.me.user.id, s.folders)) return;
    const who = `${s.serverUrl}\n${s.me.user.id}`;
    if (warnedFor === who) return;
    warnedFor = who;
    showToast(T.writeFailed);
  });
}
