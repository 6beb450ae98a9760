// The PDF renderer, loaded on first use: the legacy build runs on the web view's older
// Chromium (later releases drop the polyfills it needs). WebAssembly decoders and eval are off.
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import workerUrl from "pdfjs-dist/legacy/build/pdf.worker.mjs?url";
import { assetBytes } from "../../workers/asset_bytes";

export type { PDFDocumentProxy, PDFPageProxy, PDFDocumentLoadingTask, RenderTask } from "pdfjs-dist/legacy/build/pdf.mjs";

/** Largest image a PDF may decode, in pixels. */
export const PDF_MAX_IMAGE_PIXELS = 32_000_000;

// Only the Korean character maps ship: Korean PDFs that rely on them still read.
const CMAPS = import.meta.glob("../../../node_modules/pdfjs-dist/cmaps/{Adobe-Korea1-*,KSC*,UniKS-*}.bcmap", {
  query: "?url",
  import: "default",
  eager: true,
}) as Record<string, string>;
const cmapUrls = new Map(Object.entries(CMAPS).map(([path, url]) => [path.slice(path.lastIndexOf("/") + 1), url]));

class CMapReader {
  async fetch({ name }: { name: string }): Promise<{ cMapData: Uint8Array; isCompressed: boolean }> {
    const url = cmapUrls.get(`${name}.bcmap`);
    if (!url) throw new Error(`Unable to load CMap ${name}`);
    return { cMapData: await assetBytes(url), isCompressed: true };
  }
}

pdfjs.GlobalWorkerOptions.workerSrc = workerUrl;

export function openPdf(bytes: ArrayBuffer): pdfjs.PDFDocumentLoadingTask {
  return pdfjs.getDocument({
    data: new Uint8Array(bytes),
    useWasm: false,
    isEvalSupported: false,
    maxImageSize: PDF_MAX_IMAGE_PIXELS,
    cMapUrl: "cmaps/",
    cMapPacked: true,
    useWorkerFetch: false,
    CMapReaderFactory: CMapReader,
    enableXfa: false,
  });
}
