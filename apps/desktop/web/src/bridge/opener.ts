// Opening addresses with the system's default application, and preview-scheme sources.
import { invoke } from "./commands";

export function openUrl(url: string): Promise<null> {
  return invoke<null>("plugin:opener|open_url", { url });
}

export function revealItem(path: string): Promise<null> {
  return invoke<null>("plugin:opener|reveal_item_in_dir", { path });
}

/** The image source of an attachment preview, served by the native "qzfile" scheme. */
export function fileSource(attachmentId: string, scheme = "qzfile"): string {
  return `${scheme}://localhost/${encodeURIComponent(attachmentId)}`;
}
