// The pure rules of files in a conversation: the send mode, sizes and percentages, the album,
// retention, which transfers the list shows, and the status line of a file offer.
import type { SendMode } from "../../bridge";
import { hasPermission, isUuid, type Attachment, type Channel, type Message } from "../../state";
import { isImageType, kMaxFiles, kMaxImages, type PendingFile } from "../transfers";
import { PREVIEW_IMAGE_TYPES, PREVIEW_MAX_BYTES, documentKind, isTextFileName } from "../viewer";
import { T } from "./texts";

/** The largest picture sent inline; bigger ones go as plain files. */
export const kInlineImageMax = 10 * 1024 * 1024;
export const kPhotoBatch = 10;

const kUnits = ["KB", "MB", "GB", "TB"];

/** "N B" below 1 KiB, else one decimal below 100 of the unit and none from 100 on. */
export function sizeText(bytes: number): string {
  const n = Number.isFinite(bytes) ? Math.max(0, Math.floor(bytes)) : 0;
  if (n < 1024) return `${n} B`;
  let v = n / 1024;
  let unit = 0;
  while (v >= 1024 && unit < kUnits.length - 1) {
    v /= 1024;
    unit++;
  }
  const rounded = Math.round(v * 10) / 10;
  return `${rounded < 100 ? rounded.toFixed(1) : Math.round(v)} ${kUnits[unit]}`;
}

export function percent(bytes: number, total: number): number {
  if (!(total > 0) || !Number.isFinite(bytes)) return 0;
  return Math.min(100, Math.max(0, Math.floor((bytes / total) * 100)));
}

/** A picture the conversation shows: a photo type, not empty, within both limits. */
export function qualifiesInline(file: PendingFile, maxUpload: number | null): boolean {
  return isImageType(file.content_type) && file.size > 0 && file.size <= kInlineImageMax && (maxUpload === null || file.size <= maxUpload);
}

export interface ModeInput {
  files: readonly PendingFile[];
  channel: Channel | undefined;
  threadId?: string | null;
  maxUpload: number | null;
  picked?: SendMode | null;
  aiEnabled?: boolean;
}

export interface ModeResult {
  /** The files, inline images marked when uploading is allowed. */
  files: PendingFile[];
  canUpload: boolean;
  canOffer: boolean;
  tooBig: boolean;
  tooMany: boolean;
  uploadPossible: boolean;
  directPossible: boolean;
  /** Whether the two mode cards are shown. */
  offered: boolean;
  mode: SendMode | null;
}

export function sendMode(input: ModeInput): ModeResult {
  const { channel, maxUpload } = input;
  const perms = channel?.my_permissions;
  const send = hasPermission(perms, input.threadId ? "SEND_IN_THREADS" : "SEND_MESSAGES");
  const dm = channel?.kind === "dm";
  const canUpload = send && hasPermission(perms, "ATTACH_FILES");
  const canOffer = send && dm && hasPermission(perms, "SHARE_P2P");
  const files = input.files.map((f) => ({ ...f, inlineImage: canUpload && qualifiesInline(f, maxUpload) }));
  const over = (f: PendingFile) => maxUpload !== null && f.size > maxUpload;
  const tooBig = files.some(over);
  const tooMany = files.length > kMaxFiles;
  const photos = files.length > 0 && files.every((f) => isImageType(f.content_type));
  const countOk = !tooMany || (photos && files.length <= kMaxImages);
  const inline = files.filter((f) => f.inlineImage);
  const others = files.length - inline.length;
  const uploadPossible = countOk && files.length > 0 && canUpload && !tooBig;
  const directPossible = !tooMany && canOffer && others > 0 && (inline.length === 0 || (canUpload && !inline.some(over)));
  const offered = !tooMany && dm && others > 0;
  const preferServer = input.picked ? input.picked === "server" : photos;
  const mode: SendMode | null = directPossible && (!uploadPossible || !preferServer) ? "p2p" : uploadPossible ? "server" : null;
  return { files, canUpload, canOffer, tooBig, tooMany, uploadPossible, directPossible, offered, mode };
}

const isDocument = (name: string, type: string) => !!documentKind(name, type) || isTextFileName(name);

/** The hint lines of the mode cards and the line shown when nothing can be sent. */
export function modeTexts(r: ModeResult, limit: string, aiEnabled: boolean) {
  const hasInline = r.files.some((f) => f.inlineImage);
  const direct = r.directPossible ? T.directHint : T.directUnavailable;
  const server = !r.canUpload
    ? T.noUploadPermission
    : r.tooBig
      ? T.perFileLimit(limit)
      : aiEnabled && r.files.some((f) => isDocument(f.name, f.content_type))
        ? T.aiHint
        : T.serverHint;
  const mixed = r.mode === "p2p" && hasInline ? T.mixedHint : null;
  const none = r.mode ? null : r.tooBig ? T.noModeTooBig(limit) : hasInline ? T.noModeImages : T.noMode;
  return { direct, server, mixed, none };
}

export const isPhoto = (a: { content_type: string }) => isImageType(a.content_type.toLowerCase());
/** A picture drawn from the shell's file scheme; only a UUID may name one there. */
export const previewableImage = (a: Attachment) => isUuid(a.id) && PREVIEW_IMAGE_TYPES.includes(a.content_type.toLowerCase()) && a.size <= PREVIEW_MAX_BYTES;

export interface OfferRecord {
  offer_id: string;
  filename: string;
  content_type: string;
  size: number;
  withdrawn?: boolean;
  cloud_attachment_id?: string | null;
}

/** What a message shows of its files: the album, the other attachment cards, the offers. */
export function messageFiles(m: Pick<Message, "attachments" | "p2p_files">): { album: Attachment[]; cards: Attachment[]; offers: OfferRecord[] } {
  const attachments = (m.attachments ?? []).filter((a) => a && typeof a.id === "string");
  const images = attachments.filter(isPhoto);
  const albumOk = images.length > 1 && images.length === attachments.length;
  const album = albumOk ? attachments.filter(previewableImage) : [];
  const inAlbum = new Set(album.map((a) => a.id));
  const ids = new Set(attachments.map((a) => a.id));
  const offers = ((m.p2p_files ?? []) as unknown as OfferRecord[]).filter((o) => o && typeof o.offer_id === "string" && !(o.cloud_attachment_id && ids.has(o.cloud_attachment_id)));
  return { album, cards: attachments.filter((a) => !inAlbum.has(a.id)), offers };
}

export const kMaxExtensions = 3;
export const kDayMs = 86_400_000;

export interface RetentionView {
  expired: boolean;
  expiresAt: Date;
  extensions: number;
  /** When the card must look again: the expiry, at most a day ahead. */
  recheckMs: number | null;
}

/** The retention line of an attachment; an unreadable retention is treated as none. */
export function retentionView(retention: unknown, now: number, localExtensions = 0): RetentionView | null {
  if (typeof retention !== "object" || retention === null) return null;
  const r = retention as { expires_at?: unknown; extensions?: unknown };
  const at = typeof r.expires_at === "string" ? Date.parse(r.expires_at) : NaN;
  if (!Number.isFinite(at)) return null;
  const count = typeof r.extensions === "number" && Number.isFinite(r.extensions) ? r.extensions : 0;
  const expired = at <= now;
  return { expired, expiresAt: new Date(at), extensions: Math.max(count, localExtensions), recheckMs: expired ? null : Math.min(at - now, kDayMs) };
}

export interface ListedTransfer {
  state: "active" | "done" | "failed" | "cancelled";
  startedAt: number;
  endedAt: number | null;
}

export const kEndedShownMs = 6_000;
export const kNoticeMs = 7_000;

/** Active and failed transfers, and those ended less than 6 s ago, oldest first. */
export function listedTransfers<T extends ListedTransfer>(all: readonly T[], now: number): T[] {
  return all
    .filter((t) => t.state === "active" || t.state === "failed" || (t.endedAt !== null && now - t.endedAt < kEndedShownMs))
    .sort((a, b) => a.startedAt - b.startedAt);
}

export const kResponseWaitMs = 10_000;

export interface OfferFacts {
  withdrawn: boolean;
  /** This app shares the offer. */
  shared: boolean;
  delivered: boolean;
  /** The sender's own cloud upload, or the receiver's cloud request. */
  cloud: { state: "waiting" | "uploading" | "ready" | "failed"; bytes: number; total: number; error: string | null } | null;
  sending: boolean;
  lastSend: "done" | "failed" | "cancelled" | "active" | null;
  /** Milliseconds since the message or the last restart. */
  waitedMs: number;
  /** Whether the receiver's cloud copy is downloaded or downloading, with its percent. */
  cloudDownload: { state: "active" | "done" | "other"; percent: number } | null;
  receiving: boolean;
  senderName: string;
}

/** The offer card's status line, first match wins. */
export function offerStatus(f: OfferFacts): string {
  if (f.withdrawn) return T.offerWithdrawn;
  if (f.shared) {
    if (f.cloud?.state === "uploading") return T.cloudUploadingMine(percent(f.cloud.bytes, f.cloud.total));
    if (f.cloud?.state === "failed") return f.cloud.error === "cancelled" ? T.cloudCancelled : T.cloudFailed;
    if (f.sending) return T.offerSending;
    if (f.delivered) return T.offerDelivered;
    if (f.lastSend === "failed" || f.lastSend === "cancelled") return T.offerFailed;
    return f.waitedMs >= kResponseWaitMs ? T.offerNoAnswer : T.offerWaiting;
  }
  if (f.cloud) {
    const name = f.senderName || T.sender;
    if (f.cloud.state === "waiting") return T.cloudRequesting(name);
    if (f.cloud.state === "uploading") return T.cloudUploadingTheirs(name, f.cloud.total > 0 ? `${percent(f.cloud.bytes, f.cloud.total)}%` : "…");
    if (f.cloud.state === "ready" && f.cloudDownload?.state === "done") return T.cloudReceived;
    if (f.cloud.state === "ready" && f.cloudDownload?.state === "active") return T.cloudDownloading(f.cloudDownload.percent);
  }
  if (f.receiving) return T.receiving;
  return T.receiveFrom(f.senderName || T.sender);
}

/** The status of one row of the transfer list. */
export function transferStatus(
  t: { mode: "server" | "p2p"; direction: "send" | "receive"; state: ListedTransfer["state"]; bytes: number; total: number; rate: number; peer: string | null; route: string | null; error: string | null },
  encrypted: boolean,
  peerName: string | null,
): string {
  if (t.state === "done") return T.done;
  if (t.state === "cancelled") return T.cancelled;
  if (t.state === "failed") return t.error || T.failed;
  const peer = peerName || T.peerUnknown;
  if (t.mode === "p2p" && !t.route) return T.connecting(peer);
  const how = encrypted ? T.encryptedWord : "";
  const verb =
    t.mode === "p2p"
      ? t.direction === "send"
        ? `${peer}에게 ${how}${T.sendingVerb}`
        : `${peer}에게서 ${how}${T.receivingVerb}`
      : t.direction === "send"
        ? T.uploadingVerb
        : T.downloadingVerb;
  const rate = t.rate > 0 ? ` · ${sizeText(t.rate)}/s` : "";
  return `${verb} · ${percent(t.bytes, t.total)}%${rate}`;
}

export function isEncrypted(t: { mode: "server" | "p2p"; route: string | null }, serverUrl: string): boolean {
  return t.mode === "p2p" ? !!t.route : serverUrl.startsWith("https://");
}

/** The photo batches still to post, in order. */
export function batches<F>(files: readonly F[], size = kPhotoBatch): F[][] {
  const out: F[][] = [];
  for (let i = 0; i < files.length; i += size) out.push(files.slice(i, i + size));
  return out;
}
