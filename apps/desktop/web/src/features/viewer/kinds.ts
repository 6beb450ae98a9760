// Which files can be previewed, and how: decided by name and content type only.

export const PREVIEW_MAX_BYTES = 20 * 1024 * 1024;

export const PREVIEW_IMAGE_TYPES: readonly string[] = [
  "image/png",
  "image/jpeg",
  "image/gif",
  "image/webp",
  "image/bmp",
];

export const OFFICE_FILE_PATTERN =
  /\.(hwp|hwpx|doc|docx|docm|dot|dotx|dotm|xls|xlsx|xlsm|xlsb|xlt|xltx|xltm|ppt|pptx|pptm|pot|potx|potm|ppsx|ppsm)$/i;

const TEXT_FILE_PATTERN = /\.(txt|md|markdown|csv|tsv|log|json|jsonl|xml|yml|yaml|srt)$/i;
const MARKDOWN_FILE_PATTERN = /\.(md|markdown)$/i;
const PDF_FILE_PATTERN = /\.pdf$/i;

/** A file as the preview sees it (the attachment record carries these fields). */
export interface PreviewFile {
  id: string;
  filename: string;
  size: number;
  content_type?: string | null;
}

export type DocumentKind = "office" | "pdf";
export type PreviewKind = DocumentKind | "image" | "text";

export function isTextFileName(name: string): boolean {
  return TEXT_FILE_PATTERN.test(name);
}

export function isMarkdown(name: string, contentType?: string | null): boolean {
  return MARKDOWN_FILE_PATTERN.test(name) || (contentType ?? "").startsWith("text/markdown");
}

export function documentKind(name: string, contentType?: string | null): DocumentKind | null {
  if (OFFICE_FILE_PATTERN.test(name)) return "office";
  if (PDF_FILE_PATTERN.test(name) || contentType === "application/pdf") return "pdf";
  return null;
}

export function previewKind(file: PreviewFile): PreviewKind | null {
  if (file.size > PREVIEW_MAX_BYTES) return null;
  const type = file.content_type ?? "";
  if (PREVIEW_IMAGE_TYPES.includes(type)) return "image";
  const doc = documentKind(file.filename, type);
  if (doc) return doc;
  if (isTextFileName(file.filename) || type.startsWith("text/")) return "text";
  return null;
}
