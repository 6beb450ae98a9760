// The viewer module the office view loads lazily: the configured viewer and the Word
// page adoption.
import hangulWorker from "../../workers/hangul.worker.ts?worker&url";
import pptWorker from "../../workers/ppt.worker.ts?worker&url";
import pptxWorker from "../../workers/pptx.worker.ts?worker&url";
import sheetWorker from "../../workers/sheet.worker.ts?worker&url";
import wordWorker from "../../workers/word.worker.ts?worker&url";
import { createViewer, viewerConfig, type DocumentViewer } from "./office";
import type { ZoomState } from "./zoom";

export type { DocumentViewer };

export function documentViewer(host: HTMLElement, filename: string, onZoom: (state: ZoomState) => void): DocumentViewer {
  const config = viewerConfig(filename, host.ownerDocument.baseURI, {
    hangul: hangulWorker,
    docx: wordWorker,
    spreadsheet: sheetWorker,
    presentation: pptxWorker,
    ppt: pptWorker,
  });
  return createViewer(host, config, (event) => {
    if (event.type === "zoom-change") onZoom(event.payload);
  });
}

/** Word pages made by the page's own document are re-created in the frame's document, then
 * fitted to the width. */
export function fitWordPages(host: HTMLElement, viewer: DocumentViewer): void {
  const shadow = host.querySelector(".file-render-host")?.shadowRoot;
  const sections = shadow ? [...shadow.querySelectorAll("[data-docx-responsive-frame] > section.docx")] : [];
  if (!sections.length) return;
  const frameDoc = host.ownerDocument;
  const FrameElement = (frameDoc.defaultView as (Window & typeof globalThis) | null)?.Element;
  for (const section of sections) {
    if (FrameElement && section instanceof FrameElement) continue;
    section.replaceWith(frameDoc.importNode(section, true));
  }
  try {
    viewer.fitWidth(0.2);
  } catch {
    // fitting is a nicety; the pages are shown either way
  }
}
