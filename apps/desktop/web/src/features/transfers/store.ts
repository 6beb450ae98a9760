// Transfers the native core reports, relay uploads of shared files, the file-send dialog
// and a file drag over the window.
import { createStore } from "zustand/vanilla";
import { CommandBridge, listen, NativeEvent } from "../../bridge";
import { getState, hasPermission, isObject, sessionStore, without, type Id } from "../../state";
import { limitText, nativeTokens, type PendingFile } from "./files";
import { T } from "./texts";

export interface Transfer {
  id: string;
  mode: "server" | "p2p";
  direction: "send" | "receive";
  filename: string;
  total: number;
  bytes: number;
  peer: string | null;
  fileId: string | null;
  state: "active" | "done" | "failed" | "cancelled";
  error: string | null;
  startedAt: number;
  endedAt: number | null;
  rate: number;
  route: string | null;
}

export interface CloudEntry {
  state: "waiting" | "uploading" | "ready" | "failed";
  bytes: number;
  total: number;
  error: string | null;
  attachmentId: string | null;
}

export interface PendingDialog {
  channelId: Id;
  files: PendingFile[];
  seq: number;
  threadId?: Id | null;
  alsoInChannel?: boolean;
  draft?: string;
  sending?: boolean;
  warning?: string | null;
  onSent?: () => void;
}

export interface TransferState {
  transfers: Record<string, Transfer>;
  byFile: Record<string, string>;
  shared: Set<string>;
  delivered: Set<string>;
  maxUpload: number | null;
  dragActive: boolean;
  pending: PendingDialog | null;
  notice: string | null;
  cloud: Record<string, CloudEntry>;
}

const initial = (): TransferState => ({
  transfers: {},
  byFile: {},
  shared: new Set(),
  delivered: new Set(),
  maxUpload: null,
  dragActive: false,
  pending: null,
  notice: null,
  cloud: {},
});

export const transferStore = createStore<TransferState>(() => initial());
const get = transferStore.getState;
const set = (partial: Partial<TransferState>) => transferStore.setState(partial);

const samples = new Map<string, { at: number; bytes: number }>();
let seq = 0;
let clock: () => number = () => Date.now();

/** Test seam: the clock transfer times are read from. */
export function setTransferClock(now: () => number): void {
  clock = now;
}

const num = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);
const text = (v: unknown): string | null => (typeof v === "string" ? v : null);

function finish(id: string, state: Transfer["state"], error: string | null): void {
  const t = get().transfers[id];
  if (!t) return;
  samples.delete(id);
  const next: Transfer = { ...t, state, error: state === "failed" ? error : null, endedAt: clock() };
  if (state === "done") next.bytes = t.total;
  const change: Partial<TransferState> = { transfers: { ...get().transfers, [id]: next } };
  if (state === "done" && t.mode === "p2p" && t.direction === "send" && t.fileId) change.delivered = new Set(get().delivered).add(t.fileId);
  set(change);
}

/** Applies one "transfer://event"; malformed events are ignored. */
export function apply(event: unknown): void {
  if (!isObject(event)) return;
  const id = text(event.id);
  if (!id) return;
  const now = clock();
  switch (event.kind) {
    case "started": {
      const mode = event.mode === "p2p" ? "p2p" : event.mode === "server" ? "server" : null;
      const direction = event.direction === "send" ? "send" : event.direction === "receive" ? "receive" : null;
      const total = num(event.total);
      if (!mode || !direction || total === null) return;
      const fileId = text(event.file_id);
      const transfer: Transfer = {
        id,
        mode,
        direction,
        filename: text(event.filename) ?? "",
        total,
        bytes: 0,
        peer: text(event.peer),
        fileId,
        state: "active",
        error: null,
        startedAt: now,
        endedAt: null,
        rate: 0,
        route: null,
      };
      samples.set(id, { at: now, bytes: 0 });
      set({ transfers: { ...get().transfers, [id]: transfer }, byFile: fileId ? { ...get().byFile, [fileId]: id } : get().byFile });
      return;
    }
    case "progress": {
      const t = get().transfers[id];
      const bytes = num(event.bytes);
      if (!t || bytes === null) return;
      const total = num(event.total) ?? t.total;
      const sample = samples.get(id);
      let rate = t.rate;
      if (sample && now > sample.at) {
        const speed = ((bytes - sample.bytes) * 1000) / (now - sample.at);
        rate = rate === 0 ? speed : 0.7 * rate + 0.3 * speed;
      }
      samples.set(id, { at: now, bytes });
      set({ transfers: { ...get().transfers, [id]: { ...t, bytes, total, rate } } });
      return;
    }
    case "route": {
      const t = get().transfers[id];
      const route = text(event.route);
      if (t && route) set({ transfers: { ...get().transfers, [id]: { ...t, route } } });
      return;
    }
    case "completed":
      return finish(id, "done", null);
    case "failed":
      return finish(id, "failed", text(event.error) ?? "");
    case "cancelled":
      return finish(id, "cancelled", null);
  }
}

const waiting = (): CloudEntry => ({ state: "waiting", bytes: 0, total: 0, error: null, attachmentId: null });

/** Applies one "cloud://event". */
export function applyCloud(event: unknown): void {
  if (!isObject(event)) return;
  const offer = text(event.offer_id);
  if (!offer) return;
  const cloud = get().cloud;
  const entry = () => cloud[offer] ?? waiting();
  switch (event.kind) {
    case "requested": {
      const requester = text(event.requester);
      const member = requester ? getState().members[requester] : undefined;
      const name = member?.user.display_name || T.someone;
      set({ notice: T.cloudRequested(name), cloud: cloud[offer] ? cloud : { ...cloud, [offer]: waiting() } });
      return;
    }
    case "waiting":
      return set({ cloud: { ...cloud, [offer]: waiting() } });
    case "uploading":
      return set({ cloud: { ...cloud, [offer]: { ...entry(), state: "uploading", bytes: num(event.bytes) ?? 0, total: num(event.total) ?? 0 } } });
    case "ready":
      return set({ cloud: { ...cloud, [offer]: { ...entry(), state: "ready", attachmentId: text(event.attachment_id) } } });
    case "failed":
      return set({ cloud: { ...cloud, [offer]: { ...entry(), state: "failed", error: text(event.error) ?? "" } } });
    case "cancelled":
      return set({ cloud: without(cloud, offer) });
  }
}

export async function refreshShared(): Promise<void> {
  try {
    const ids = await CommandBridge.p2pShared();
    if (Array.isArray(ids)) set({ shared: new Set(ids.filter((x): x is string => typeof x === "string")) });
  } catch {
    // The list stays as it was; the next entry into the application tries again.
  }
}

export async function loadConfig(): Promise<void> {
  try {
    const config = await CommandBridge.clientConfig();
    if (isObject(config)) set({ maxUpload: num(config.max_upload_bytes) });
  } catch (error) {
    console.warn("client config unavailable", error);
  }
}

/** Releases the native side's hold on picked files that leave unsent. */
function forget(files: readonly PendingFile[]): void {
  const tokens = nativeTokens(files);
  if (tokens.length) CommandBridge.forgetFiles(tokens).catch((e: unknown) => console.warn("forget files failed", e));
}

export function setPending(dialog: Omit<PendingDialog, "seq"> | null): void {
  const current = get().pending;
  if (dialog) {
    const refusal = current?.sending ? T.sending : limitText(dialog.files);
    if (refusal) {
      forget(dialog.files);
      set({ notice: refusal });
      return;
    }
  }
  if (current) {
    const kept = new Set(dialog?.files.map((f) => f.token));
    forget(current.files.filter((f) => !kept.has(f.token)));
  }
  set({ pending: dialog ? { ...dialog, seq: ++seq } : null });
}

export function addPending(files: PendingFile[]): void {
  const current = get().pending;
  const refusal = current && !current.sending ? limitText([...current.files, ...files]) : null;
  if (!current || current.sending || refusal) {
    forget(files);
    if (current && !current.sending) set({ pending: { ...current, warning: refusal } });
    return;
  }
  set({ pending: { ...current, files: [...current.files, ...files], warning: null } });
}

const kSend = "SEND_MESSAGES";

/** Files dropped on the window go to the open dialog of the active channel, or a new one. */
export function dropFiles(files: PendingFile[]): void {
  const s = getState();
  const channel = s.activeId ? s.channels[s.activeId] : undefined;
  const perms = channel?.my_permissions;
  const canUpload = hasPermission(perms, kSend) && hasPermission(perms, "ATTACH_FILES");
  const canOffer = hasPermission(perms, kSend) && channel?.kind === "dm" && hasPermission(perms, "SHARE_P2P");
  if (!channel || channel.kind === "voice" || (!canUpload && !canOffer)) {
    forget(files);
    set({ notice: T.cannotSend });
    return;
  }
  const current = get().pending;
  if (current && current.channelId === channel.id) addPending(files);
  else setPending({ channelId: channel.id, files });
}

function readDropped(payload: unknown): PendingFile[] | null {
  if (!Array.isArray(payload)) return null;
  const files: PendingFile[] = [];
  for (const f of payload) {
    if (!isObject(f) || typeof f.token !== "string") continue;
    files.push({ token: f.token, name: text(f.name) ?? "", size: num(f.size) ?? 0, content_type: text(f.content_type) ?? "application/octet-stream" });
  }
  return files;
}

export const dismiss = (id: string) => set({ transfers: without(get().transfers, id) });

export function forgetDownload(id: string): void {
  const byFile = Object.fromEntries(Object.entries(get().byFile).filter(([, t]) => t !== id));
  set({ transfers: without(get().transfers, id), byFile });
}

export const setNotice = (notice: string | null) => set({ notice });

export function reset(): void {
  samples.clear();
  transferStore.setState(initial(), true);
}

/** The native events and the phase hooks; registered once by the root. */
export function transferEvents(): () => void {
  const stops = [
    listen(NativeEvent.transferEvent, apply),
    listen(NativeEvent.cloudEvent, applyCloud),
    listen(NativeEvent.filesDrag, (payload) => set({ dragActive: payload === true })),
    listen(NativeEvent.filesDropped, (payload) => {
      const files = readDropped(payload);
      if (files) dropFiles(files);
    }),
    listen(NativeEvent.gatewayEvent, (payload) => {
      if (isObject(payload) && payload.t === "client_config_changed") void loadConfig();
    }),
  ];
  let phase = getState().phase;
  stops.push(
    sessionStore.subscribe((s) => {
      if (s.phase === phase) return;
      phase = s.phase;
      if (phase === "app") {
        void loadConfig();
        void refreshShared();
      } else if (phase === "login") reset();
    }),
  );
  return () => stops.forEach((stop) => stop());
}
