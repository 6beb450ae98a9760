// Markdown files, rendered sanitised with images suppressed; links open through the opener.
// A stand-in for the conversation markup renderer, which replaces it once it exists.
import DOMPurify from "dompurify";
import { marked } from "marked";
import { useMemo, type MouseEvent } from "react";
import { openUrl } from "../../bridge";

export function markdownHtml(text: string): string {
  const html = marked.parse(text, { async: false, gfm: true });
  return DOMPurify.sanitize(html, { FORBID_TAGS: ["img", "style", "form", "input", "iframe"], FORBID_ATTR: ["style"] });
}

export function MarkdownFile({ text }: { text: string }) {
  const html = useMemo(() => markdownHtml(text), [text]);
  const onClick = (e: MouseEvent) => {
    const link = (e.target as Element).closest("a");
    if (!link) return;
    e.preventDefault();
    const href = link.getAttribute("href") ?? "";
    if (/^(https?:|mailto:|tel:)/i.test(href)) void openUrl(href).catch(() => undefined);
  };
  // The html is DOMPurify's output of our own Markdown rendering.
  return <div className="md-file" onClick={onClick} dangerouslySetInnerHTML={{ __html: html }} />;
}
