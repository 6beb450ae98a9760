// Notice bodies as sanitised HTML: the board places its own attachment pictures into the
// result, which the message renderer (no images outside http/https) cannot do.
import DOMPurify from "dompurify";
import { marked } from "marked";

export function markdownHtml(text: string): string {
  const html = marked.parse(text, { async: false, gfm: true });
  return DOMPurify.sanitize(html, { FORBID_TAGS: ["img", "style", "form", "input", "iframe"], FORBID_ATTR: ["style"] });
}
