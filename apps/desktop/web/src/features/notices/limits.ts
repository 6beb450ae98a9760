// Notice limits, counted in code points, checked before any request.
import { T } from "./texts";

export const kTitleMax = 150;
export const kBodyMax = 20_000;
export const kFilesMax = 10;
/** 20 MiB for all attachments together. */
export const kFilesTotalMax = 20 * 1024 * 1024;
const kImageTypes = /\.(png|jpe?g|gif|webp)$/i;

export const codePoints = (text: string) => [...text].length;

export interface NoticeFile {
  id: string;
  filename: string;
  size: number;
}

/** The first reason a notice cannot be saved, or null. */
export function noticeProblem(title: string, body: string): string | null {
  if (!title.trim()) return T.needTitle;
  if (codePoints(title.trim()) > kTitleMax) return T.titleTooLong;
  const trimmed = body.trim();
  if (!trimmed) return T.needBody;
  if (codePoints(trimmed) > kBodyMax) return T.bodyTooLong;
  return null;
}

/** Whether files may be added to those attached. */
export function attachProblem(current: NoticeFile[], added: { name: string; size: number }[], asImages = false): string | null {
  if (current.length + added.length > kFilesMax) return T.tooManyFiles;
  if (added.some((f) => f.size === 0)) return T.emptyFile;
  const total = [...current.map((f) => f.size), ...added.map((f) => f.size)].reduce((a, b) => a + b, 0);
  if (total > kFilesTotalMax) return T.filesTooLarge;
  if (asImages && added.some((f) => !kImageTypes.test(f.name))) return T.imageType;
  return null;
}

const imageRef = (id: string) => `![이미지](notice:${id})`;

export const referencedIn = (body: string, id: string) => body.includes(`(notice:${id})`);
export const withImage = (body: string, id: string) => (body.trim() ? `${body.trimEnd()}\n\n${imageRef(id)}\n` : `${imageRef(id)}\n`);

/** Takes every image of the attachment out of the body (with any width title). */
export function withoutImage(body: string, id: string): string {
  const escaped = id.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  return body.replace(new RegExp(`!\\[[^\\]]*\\]\\(notice:${escaped}(?: "[^"]*")?\\)\\n?`, "g"), "");
}

/** "99+" above 99, nothing for zero. */
export const badgeText = (n: number) => (n > 99 ? "99+" : n > 0 ? String(n) : "");
