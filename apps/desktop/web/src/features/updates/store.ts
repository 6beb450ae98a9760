// What the interface knows about this build and newer ones: checks, installation, the
// version the server demands, and the automatic installation at start-up.
import { createStore } from "zustand/vanilla";
import { CommandBridge, listen, NativeEvent } from "../../bridge";
import { errorText, getState, readText, restRequest, sessionStore, StorageKeys, writeText, isObject } from "../../state";
import { T } from "./texts";
import { compareVersions, type Progress } from "./versions";

export interface BuildInfo {
  version: string;
  default_server: string | null;
  update_server: string | null;
}

export interface UpdateInfo {
  version: string;
  current: string;
  notes?: string | null;
  date?: string | null;
  [key: string]: unknown;
}

export interface UpdateState {
  automatic: boolean;
  build: BuildInfo | null;
  available: UpdateInfo | null;
  required: string | null;
  dismissed: string | null;
  checking: boolean;
  installing: boolean;
  progress: Progress | null;
  error: string | null;
}

export const kPeriodicCheckMs = 14_400_000;
export const kManualFirstCheckMs = 5_000;
export const kStartupWaitMs = 3_500;

const initial = (): UpdateState => ({
  automatic: readText(StorageKeys.updatesAuto) !== "off",
  build: null,
  available: null,
  required: null,
  dismissed: null,
  checking: false,
  installing: false,
  progress: null,
  error: null,
});

export const updateStore = createStore<UpdateState>(() => initial());
const set = (partial: Partial<UpdateState>) => updateStore.setState(partial);

const optText = (v: unknown): string | null => (typeof v === "string" && v.trim() !== "" ? v : null);

function readBuild(answer: unknown): BuildInfo {
  if (!isObject(answer)) throw new Error("build_info");
  return {
    version: typeof answer.version === "string" ? answer.version : "",
    default_server: optText(answer.default_server),
    update_server: optText(answer.update_server),
  };
}

let buildRequest: Promise<BuildInfo> | null = null;

/** The build information, read once per page load and shared; a failed read is tried again. */
export function buildInfo(): Promise<BuildInfo> {
  buildRequest ??= CommandBridge.buildInfo()
    .then(readBuild)
    .then((build) => {
      set({ build });
      return build;
    });
  buildRequest.catch(() => {
    buildRequest = null;
  });
  return buildRequest;
}

function readUpdate(answer: unknown): UpdateInfo | null {
  if (!isObject(answer) || typeof answer.version !== "string") return null;
  return { ...answer, version: answer.version, current: typeof answer.current === "string" ? answer.current : "" };
}

/** Looks for a newer signed package; answers what is available (the current one while busy). */
export async function check(userInitiated = false): Promise<UpdateInfo | null> {
  const s = updateStore.getState();
  if (s.checking || s.installing) return s.available;
  set(userInitiated ? { checking: true, error: null, dismissed: null } : { checking: true });
  try {
    const available = readUpdate(await CommandBridge.checkUpdate());
    set({ available });
    return available;
  } catch (error) {
    if (userInitiated) set({ error: errorText(error) });
    else console.warn("update check failed", errorText(error));
    return null;
  } finally {
    set({ checking: false });
  }
}

/** Downloads, verifies and installs the available update; on success the program restarts. */
export async function install(): Promise<void> {
  const s = updateStore.getState();
  if (s.checking || s.installing || !s.available) return;
  set({ installing: true, progress: null, error: null });
  try {
    await CommandBridge.installUpdate();
  } catch (error) {
    set({ error: errorText(error) });
  } finally {
    set({ installing: false });
  }
}

export function dismiss(): void {
  set({ dismissed: updateStore.getState().available?.version ?? null, error: null });
}

export function toggleAutomatic(): void {
  const automatic = !updateStore.getState().automatic;
  set({ automatic });
  writeText(StorageKeys.updatesAuto, automatic ? "on" : "off");
  if (automatic) writeText(StorageKeys.updatesAttempted, null);
}

/** Compares the build with what the server accepts and advertises. */
export async function checkMinimumVersion(): Promise<void> {
  try {
    const build = await buildInfo();
    const answer = await restRequest("GET", "/version", { query: null, body: null });
    if (!isObject(answer)) return;
    const min = optText(answer.min_app_version);
    set({ required: min && compareVersions(build.version, min) < 0 ? min : null });
    const latest = optText(answer.latest_app_version);
    if (latest && compareVersions(latest, build.version) > 0) await check(false);
  } catch (error) {
    console.warn("version check failed", errorText(error));
  }
}

const attemptKey = (u: UpdateInfo) => `${u.current}->${u.version}`;

function withinStartupWait<T>(work: Promise<T>): Promise<T | null> {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(null), kStartupWaitMs);
    work.then(
      (v) => {
        clearTimeout(timer);
        resolve(v);
      },
      () => {
        clearTimeout(timer);
        resolve(null);
      },
    );
  });
}

async function runStartupUpdate(): Promise<void> {
  const build = await buildInfo();
  if (!build.update_server || !updateStore.getState().automatic) return;
  const found = await withinStartupWait(check(false));
  if (!found || !updateStore.getState().automatic) return;
  const key = attemptKey(found);
  if (readText(StorageKeys.updatesAttempted) === key) {
    set({ error: T.lastAttemptFailed });
    return;
  }
  writeText(StorageKeys.updatesAttempted, key);
  await install();
  const error = updateStore.getState().error;
  if (error) {
    writeText(StorageKeys.updatesAttempted, null);
    throw new Error(error);
  }
}

let startup: Promise<void> | null = null;

/** The one automatic installation attempt before the stored login is restored. */
export function startupUpdate(): Promise<void> {
  startup ??= runStartupUpdate().catch((error: unknown) => console.warn("startup update unavailable", errorText(error)));
  return startup;
}

let stopInit: (() => void) | null = null;

/** Progress, periodic checks and the checks on entering the application; once per page load. */
export function updateInit(): void {
  if (stopInit) return;
  const stops: (() => void)[] = [];
  stopInit = () => stops.forEach((stop) => stop());
  buildInfo().catch((error: unknown) => console.warn("build information unavailable", errorText(error)));
  const unlisten = listen(NativeEvent.updateProgress, (payload) => {
    if (isObject(payload) && typeof payload.downloaded === "number") {
      set({ progress: { downloaded: payload.downloaded, total: typeof payload.total === "number" ? payload.total : null } });
    }
  });
  const first = updateStore.getState().automatic ? null : setTimeout(() => void check(false), kManualFirstCheckMs);
  const periodic = setInterval(() => void check(false), kPeriodicCheckMs);
  const onApp = () => {
    void checkMinimumVersion();
    void buildInfo().then(
      (build) => {
        if (!build.update_server) void check(false);
      },
      () => undefined,
    );
  };
  let phase = getState().phase;
  const unsubscribe = sessionStore.subscribe((s) => {
    if (s.phase === phase) return;
    phase = s.phase;
    if (phase === "app") onApp();
  });
  stops.push(unlisten, unsubscribe, () => clearInterval(periodic), () => first && clearTimeout(first));
  if (phase === "app") void checkMinimumVersion();
}

/** Test seam: a fresh store and a fresh page load. */
export function resetUpdates(): void {
  updateStore.setState(initial(), true);
  buildRequest = null;
  startup = null;
  stopInit?.();
  stopInit = null;
}
