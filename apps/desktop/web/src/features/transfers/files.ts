// Picked files, the limits of one send, and files made in the page (pasted or dropped).
import type { PickedFile } from "../../bridge";
import { T } from "./texts";

/** A file of the send dialog: picked by the native side, or made in the page (`source`). */
export type PendingFile = PickedFile;

export const kMaxFiles = 10;
export const kMaxImages = 100;

const kImageTypes = /^image\/(jpeg|png|webp|gif|bmp|avif|heic|heif|tiff)$/i;
export const isImageType = (type: string) => kImageTypes.test(type);

/** The limit text a set of files breaks, or null. */
export function limitText(files: readonly PendingFile[]): string | null {
  const allImages = files.every((f) => isImageType(f.content_type));
  if (allImages) return files.length > kMaxImages ? T.tooManyImages : null;
  return files.length > kMaxFiles ? T.tooManyFiles : null;
}

const kImageExtensions = new Set(["png", "jpg", "jpeg", "gif", "webp", "bmp", "avif", "heic", "heif", "tif", "tiff"]);

/** The type of a file made in the page, taken from its name when the browser gave none. */
export function pageFileType(name: string, type: string): string {
  if (type && type !== "application/octet-stream") return type;
  const ext = /\.([^.]+)$/.exec(name)?.[1]?.toLowerCase();
  if (!ext || !kImageExtensions.has(ext)) return type || "application/octet-stream";
  if (ext === "jpg") return "image/jpeg";
  if (ext === "tif") return "image/tiff";
  return `image/${ext}`;
}

export function pageFile(file: File | Blob, name?: string): PendingFile {
  const fileName = name ?? ((file as File).name || "clipboard");
  const content_type = pageFileType(fileName, file.type);
  const record: PendingFile = { token: crypto.randomUUID(), source: file, name: fileName, size: file.size, content_type };
  if (content_type.startsWith("image/")) record.inlineImage = true;
  return record;
}

/** The tokens the native side holds for files leaving the page unsent. */
export const nativeTokens = (files: readonly PendingFile[]) => files.filter((f) => !f.source).map((f) => f.token);
