// What the composer does with files: pictures kept as inline images (sent with the text),
// everything else handed to the file send dialog.
import { useCallback, useEffect, useState } from "react";
import { CommandBridge, sendFiles } from "../../bridge";
import { hasPermission, type Channel } from "../../state";
import { addPending, isImageType, nativeTokens, pageFile, setPending, transferStore, type PendingFile } from "../transfers";
import { kInlineImageMax } from "./logic";
import { T } from "./texts";
import "./files.css";

export const kMaxInlineImages = 10;

export interface ComposerRoom {
  channel: Channel | undefined;
  threadId: string | null;
  text: string;
  alsoInChannel: boolean;
  /** Clears the composer like a sent message. */
  onSent: () => void;
}

function forget(files: readonly PendingFile[]): void {
  const tokens = nativeTokens(files);
  if (tokens.length) CommandBridge.forgetFiles(tokens).catch(() => undefined);
}

/**
 * Where new files of a composer go: the inline images (answering the next list) or the send
 * dialog (answering null for the images). An error text refuses them.
 */
export function routeFiles(room: ComposerRoom, images: readonly PendingFile[], files: PendingFile[], maxUpload: number | null): { images?: PendingFile[]; error?: string } {
  if (files.length === 0 || !room.channel) return {};
  const channel = room.channel;
  const pictures = files.every((f) => isImageType(f.content_type));
  if (pictures && images.length + files.length <= kMaxInlineImages) {
    if (!hasPermission(channel.my_permissions, "ATTACH_FILES")) return fail(files, T.noImagePermission);
    if (files.some((f) => f.size === 0)) return fail(files, T.emptyImage);
    if (maxUpload !== null && files.some((f) => f.size > maxUpload)) return fail(files, T.imageTooBig);
    if (files.every((f) => f.size <= kInlineImageMax)) return { images: [...images, ...files.map((f) => ({ ...f, inlineImage: true }))] };
  }
  const open = transferStore.getState().pending;
  if (open) {
    if (open.channelId === channel.id && (open.threadId ?? null) === room.threadId) addPending(files);
    else forget(files);
    return {};
  }
  setPending({ channelId: channel.id, threadId: room.threadId, files: [...images, ...files], draft: room.text, alsoInChannel: room.alsoInChannel, onSent: room.onSent });
  return { images: [] };
}

function fail(files: readonly PendingFile[], error: string) {
  forget(files);
  return { error };
}

/** The inline images of one composer, and the ways files reach it. */
export function useComposerFiles(room: ComposerRoom, setError: (text: string | null) => void) {
  const [images, setImages] = useState<PendingFile[]>([]);
  const take = useCallback(
    (files: PendingFile[]) => {
      const out = routeFiles(room, images, files, transferStore.getState().maxUpload);
      if (out.error) setError(out.error);
      else setError(null);
      if (out.images) setImages(out.images);
    },
    [room, images, setError],
  );
  const takePage = (list: FileList | File[]) => take(Array.from(list, (f) => pageFile(f)));
  const pick = async () => {
    const picked = await CommandBridge.pickFiles();
    if (Array.isArray(picked) && picked.length > 0) take(picked as PendingFile[]);
  };
  const remove = (token: string) => {
    const gone = images.filter((f) => f.token === token);
    forget(gone);
    setImages(images.filter((f) => f.token !== token));
  };
  /** Sends the text with the inline images by server. */
  const send = async (channelId: string, content: string, options: { threadId: string | null; alsoInChannel: boolean; replyTo: string | null }) => {
    if (!hasPermission(room.channel?.my_permissions, "ATTACH_FILES")) throw new Error(T.noImagePermission);
    await sendFiles({ channelId, files: images, mode: "server", content, ...options });
    setImages([]);
  };
  return { images, take, takePage, pick, remove, send };
}

// Thumbnails of big pictures are drawn from a small copy; two conversions at a time.
const kScaleAbove = 256 * 1024;
const kThumbSide = 480;
const kWebpQuality = 0.84;
let running = 0;
const queue: (() => void)[] = [];

function nextConversion(): void {
  while (running < 2 && queue.length > 0) queue.shift()?.();
}

export function scaledCopy(blob: Blob): Promise<Blob> {
  return new Promise((resolve, reject) => {
    queue.push(() => {
      running++;
      createImageBitmap(blob)
        .then(async (bitmap) => {
          const scale = Math.min(1, kThumbSide / Math.max(bitmap.width, bitmap.height));
          const canvas = document.createElement("canvas");
          canvas.width = Math.max(1, Math.round(bitmap.width * scale));
          canvas.height = Math.max(1, Math.round(bitmap.height * scale));
          canvas.getContext("2d")?.drawImage(bitmap, 0, 0, canvas.width, canvas.height);
          bitmap.close();
          return new Promise<Blob>((done, no) => canvas.toBlob((b) => (b ? done(b) : no(new Error("no thumbnail"))), "image/webp", kWebpQuality));
        })
        .then(resolve, reject)
        .finally(() => {
          running--;
          nextConversion();
        });
    });
    nextConversion();
  });
}

function InlineThumb({ file, onRemove }: { file: PendingFile; onRemove: () => void }) {
  const [src, setSrc] = useState<string | null>(null);
  useEffect(() => {
    const source = file.source;
    if (!source) return;
    let live = true;
    let url: string | null = null;
    const show = (b: Blob) => {
      if (!live) return;
      url = URL.createObjectURL(b);
      setSrc(url);
    };
    if (source.size > kScaleAbove) scaledCopy(source).then(show, () => show(source));
    else queueMicrotask(() => show(source));
    return () => {
      live = false;
      if (url) URL.revokeObjectURL(url);
    };
  }, [file]);
  return (
    <span className="composer-image">
      {src && <img src={src} alt={file.name} />}
      <button type="button" aria-label={T.removeImage(file.name)} onClick={onRemove}>
        ×
      </button>
    </span>
  );
}

export function InlineImages({ images, onRemove }: { images: readonly PendingFile[]; onRemove: (token: string) => void }) {
  if (images.length === 0) return null;
  return (
    <div className="composer-images">
      {images.map((f) => (
        <InlineThumb key={f.token} file={f} onRemove={() => onRemove(f.token)} />
      ))}
    </div>
  );
}

/** The files a paste or drop carries: its file list, else its file items. */
export function carriedFiles(data: Pick<DataTransfer, "files" | "items"> | null): File[] {
  if (!data) return [];
  const list = Array.from(data.files ?? []);
  if (list.length > 0) return list;
  return Array.from(data.items ?? []).flatMap((item) => {
    const file = item.kind === "file" ? item.getAsFile() : null;
    return file ? [file] : [];
  });
}

export const attachTitle = (channel: Channel | undefined) => (channel?.kind === "dm" ? T.attachTitleDm : T.attachTitle);
