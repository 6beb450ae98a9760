// The system's notification permission as the native side reports it, read in numbered
// requests, with the banner's dismissal and the device actions.
import { createStore } from "zustand/vanilla";
import { CommandBridge } from "../../bridge";
import { errorText, isObject } from "../../state";
import { kPermissionText, T } from "./texts";

export interface NotificationStatus {
  platform: string;
  permission: string;
}

export interface StatusState {
  status: NotificationStatus | null;
  dismissed: string | null;
  error: string | null;
  message: string | null;
  acting: boolean;
}

export const statusStore = createStore<StatusState>(() => ({ status: null, dismissed: null, error: null, message: null, acting: false }));
const set = (partial: Partial<StatusState>) => statusStore.setState(partial);

let latest = 0;
let requesting = false;

function readStatus(value: unknown): NotificationStatus {
  if (!isObject(value)) return { platform: "", permission: "unknown" };
  const platform = typeof value.platform === "string" ? value.platform : "";
  const permission = typeof value.permission === "string" && value.permission in kPermissionText ? value.permission : "unknown";
  return { platform, permission };
}

function applyStatus(status: NotificationStatus): void {
  const before = statusStore.getState();
  const changed = before.status?.permission !== status.permission;
  set(changed ? { status, dismissed: null } : { status });
}

/** One numbered read; with `request` the system is asked when undecided, and nothing else reads meanwhile. */
export async function readPermission(request = false): Promise<NotificationStatus | null> {
  if (requesting) return null;
  const number = ++latest;
  if (request) requesting = true;
  try {
    let status: NotificationStatus;
    try {
      status = readStatus(await CommandBridge.notificationStatus(request));
    } catch {
      status = { platform: "", permission: "unknown" };
    }
    if (number !== latest) return null;
    applyStatus(status);
    if (request && status.permission === "unknown") set({ error: T.requestFailed });
    return status;
  } finally {
    if (request) requesting = false;
  }
}

/** Runs one device action at a time, clearing the previous message and error. */
async function act(work: () => Promise<string | null>): Promise<void> {
  if (statusStore.getState().acting) return;
  set({ acting: true, error: null, message: null });
  try {
    const message = await work();
    if (message) set({ message });
  } catch (error) {
    set({ error: errorText(error) });
  } finally {
    set({ acting: false });
  }
}

export const mainActionLabel = (permission: string) => (permission === "undecided" ? T.allow : T.openSettings);

export function mainAction(): Promise<void> {
  const permission = statusStore.getState().status?.permission;
  return act(async () => {
    if (permission === "undecided") await readPermission(true);
    else await CommandBridge.openNotificationSettings();
    return null;
  });
}

export function testNotification(): Promise<void> {
  return act(async () => {
    await CommandBridge.testNotification();
    return T.testSent;
  });
}

export const dismissBanner = () => set({ dismissed: statusStore.getState().status?.permission ?? null });

export function guidance(status: NotificationStatus | null): string {
  const p = status?.permission;
  if (p === "policy") return T.guidance.policy;
  if (p === "manifest") return T.guidance.manifest;
  if (p === "undecided") return T.guidance.undecided;
  if (status?.platform === "windows") return T.guidance.windows;
  if (status?.platform === "macos") return T.guidance.macos;
  return T.guidance.other;
}

export const bannerShown = (s: StatusState) =>
  !!s.status && s.status.permission !== "unknown" && s.status.permission !== "enabled" && s.dismissed !== s.status.permission;

export const kTestable = new Set(["enabled", "sound_off", "banners_off", "unknown"]);

/** Test seam. */
export function resetStatus(): void {
  statusStore.setState({ status: null, dismissed: null, error: null, message: null, acting: false }, true);
  latest = 0;
  requesting = false;
}
