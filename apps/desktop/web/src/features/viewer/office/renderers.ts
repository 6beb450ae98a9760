// One renderer per format family. Each draws into `ctx.content` (inside the viewer's
// shadow root) and throws when the file cannot be shown.
import DOMPurify from "dompurify";
import type { Block, Paragraph, SheetGrid, Slide } from "../../../workers/formats/types";
import type { ViewerConfig } from "./config";
import { extensionOf } from "./config";
import { drawPages, drawSlides, el, neutralise } from "./draw";
import { sheetGridView } from "./sheet_grid";
import { callDocumentWorker } from "./worker_call";

export interface RenderContext {
  doc: Document;
  scroller: HTMLElement;
  root: ShadowRoot;
  content: HTMLElement;
  styles: HTMLElement;
  config: ViewerConfig;
  signal: AbortSignal;
}

/** What a renderer leaves behind: its own zoom (instead of scaling the content) and cleanup. */
export interface Rendered {
  zoom?: (scale: number) => void;
  destroy?: () => void;
}

type Render = (ctx: RenderContext, name: string, bytes: ArrayBuffer) => Promise<Rendered>;

const purify = (html: string, doc: Document): DocumentFragment => {
  const clean = DOMPurify.sanitize(html, {
    FORBID_TAGS: ["style", "form", "input", "button", "textarea", "select", "iframe", "object", "embed"],
    RETURN_DOM_FRAGMENT: true,
  });
  if (!clean) return doc.createDocumentFragment();
  const fragment = doc.importNode(clean, true) as DocumentFragment;
  neutralise(fragment);
  return fragment;
};

const docx: Render = async (ctx, name, bytes) => {
  await callDocumentWorker<null>(ctx.config.docx.workerUrl, name, bytes, ctx.signal);
  const { renderAsync } = await import("docx-preview");
  const body = el(ctx.doc, "div");
  await renderAsync(bytes, body, ctx.styles, {
    className: "docx",
    inWrapper: true,
    renderAltChunks: ctx.config.docx.renderAltChunks,
    ignoreLastRenderedPageBreak: true,
    useBase64URL: true,
    renderComments: false,
    renderChanges: false,
    experimental: false,
  });
  neutralise(body);
  for (const wrapper of body.querySelectorAll(".docx-wrapper")) wrapper.setAttribute("data-docx-responsive-frame", "");
  ctx.content.append(...body.childNodes);
  return {};
};

const doc: Render = async (ctx, name, bytes) => {
  const blocks = await callDocumentWorker<Block[] | null>(ctx.config.docx.workerUrl, name, bytes, ctx.signal);
  if (!blocks) throw new Error("not a binary Word document");
  ctx.content.append(drawPages(ctx.doc, blocks));
  return {};
};

const rtf: Render = async (ctx, _name, bytes) => {
  const { RTFJS, WMFJS, EMFJS } = await import("rtf.js");
  RTFJS.loggingEnabled(false);
  WMFJS.loggingEnabled(false);
  EMFJS.loggingEnabled(false);
  const elements = await new RTFJS.Document(bytes, {}).render();
  const holder = document.createElement("div");
  holder.append(...elements);
  const page = el(ctx.doc, "div", "page");
  page.append(purify(holder.innerHTML, ctx.doc));
  ctx.content.append(page);
  return {};
};

const ODF_TEXT = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
const ODF_TABLE = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
const ODF_DRAW = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";

/** OpenDocument content, rebuilt as our own elements holding only its text. */
function odfNode(doc: Document, node: Node, out: Node): void {
  for (const child of node.childNodes) {
    if (child.nodeType === Node.TEXT_NODE) {
      out.appendChild(doc.createTextNode(child.nodeValue ?? ""));
      continue;
    }
    if (!(child instanceof Element)) continue;
    const ns = child.namespaceURI;
    const local = child.localName;
    let next: Node = out;
    if (ns === ODF_TEXT && (local === "p" || local === "h")) next = el(doc, local === "h" ? "h3" : "p");
    else if (ns === ODF_TEXT && local === "list") next = el(doc, "ul");
    else if (ns === ODF_TEXT && local === "list-item") next = el(doc, "li");
    else if (ns === ODF_TEXT && local === "tab") next = doc.createTextNode("\t");
    else if (ns === ODF_TEXT && local === "s") next = doc.createTextNode(" ".repeat(Math.min(Number(child.getAttributeNS(ODF_TEXT, "c") ?? 1) || 1, 1000)));
    else if (ns === ODF_TEXT && local === "line-break") next = el(doc, "br");
    else if (ns === ODF_TABLE && local === "table") next = el(doc, "table");
    else if (ns === ODF_TABLE && local === "table-row") next = el(doc, "tr");
    else if (ns === ODF_TABLE && local === "table-cell") next = el(doc, "td");
    else if (ns === ODF_DRAW && local === "page") next = el(doc, "section", "slide");
    else if (ns === ODF_TEXT && (local === "tracked-changes" || local === "note-citation")) continue;
    if (next !== out) out.appendChild(next);
    if (next.nodeType === Node.ELEMENT_NODE) odfNode(doc, child, next);
    else if (next === out) odfNode(doc, child, out);
  }
}

const odf: Render = async (ctx, name, bytes) => {
  await callDocumentWorker<null>(ctx.config.presentation.workerUrl, name, bytes, ctx.signal);
  const { default: JSZip } = await import("jszip");
  const zip = await JSZip.loadAsync(bytes);
  const xml = await zip.file("content.xml")?.async("string");
  if (!xml) throw new Error("no content");
  const parsed = new DOMParser().parseFromString(xml, "application/xml");
  if (parsed.getElementsByTagName("parsererror").length) throw new Error("bad content");
  const body = parsed.getElementsByTagNameNS("urn:oasis:names:tc:opendocument:xmlns:office:1.0", "body")[0];
  if (!body) throw new Error("no body");
  const presentation = extensionOf(name) === "odp";
  const holder = el(ctx.doc, "div", presentation ? undefined : "page");
  odfNode(ctx.doc, body, holder);
  ctx.content.append(holder);
  return {};
};

const spreadsheet: Render = async (ctx, name, bytes) => {
  const sheets = await callDocumentWorker<SheetGrid[]>(ctx.config.spreadsheet.workerUrl, name, bytes, ctx.signal);
  if (!sheets.length) throw new Error("no sheets");
  const view = sheetGridView(ctx.doc, ctx.scroller, sheets);
  ctx.content.classList.add("fill");
  ctx.content.append(view.element);
  return { zoom: view.zoom, destroy: view.destroy };
};

const pptx: Render = async (ctx, name, bytes) => {
  const slides = await callDocumentWorker<Slide[] | null>(ctx.config.presentation.workerUrl, name, bytes, ctx.signal);
  if (!slides) throw new Error("not a presentation");
  ctx.content.append(...drawSlides(ctx.doc, slides));
  return {};
};

const ppt: Render = async (ctx, name, bytes) => {
  const slides = await callDocumentWorker<Slide[]>(ctx.config.presentation.pptWorkerUrl, name, bytes, ctx.signal);
  ctx.content.append(...drawSlides(ctx.doc, slides));
  return {};
};

const hangul: Render = async (ctx, name, bytes) => {
  const paragraphs = await callDocumentWorker<Paragraph[]>(ctx.config.hangul.workerUrl, name, bytes, ctx.signal);
  ctx.content.append(drawPages(ctx.doc, paragraphs));
  return {};
};

const BY_EXTENSION: Record<string, Render> = {
  docx, docm: docx, dotx: docx, dotm: docx,
  doc, dot: doc,
  rtf,
  odt: odf, odp: odf,
  ppt, pot: ppt,
  pptx, pptm: pptx, potx: pptx, potm: pptx, ppsx: pptx, ppsm: pptx,
  hwp: hangul, hwpx: hangul,
};

export function rendererFor(name: string): Render {
  return BY_EXTENSION[extensionOf(name)] ?? spreadsheet;
}
