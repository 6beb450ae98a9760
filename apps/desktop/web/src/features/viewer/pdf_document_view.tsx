// PDF files, page by page, drawn by the PDF renderer into a canvas.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { errorText } from "../../state";
import type { Loader } from "./office_document_view";
import type { PDFDocumentProxy } from "./pdf";
import { T } from "./texts";
import { pdfPageScale } from "./zoom";

const loadPdfModule = () => import("./pdf");

export function pdfFailureText(error: unknown): string {
  return (error as { name?: unknown } | null)?.name === "PasswordException" ? T.pdfPassword : T.openFailedPrefix + errorText(error);
}

export function PdfPageView({ document: pdf, page }: { document: PDFDocumentProxy; page: number }) {
  const ref = useRef<HTMLCanvasElement>(null);
  const [status, setStatus] = useState<string | null>(T.pageLoading);
  useEffect(() => {
    const canvas = ref.current;
    if (!canvas) return;
    let live = true;
    let cancel: (() => void) | null = null;
    void (async () => {
      try {
        const p = await pdf.getPage(page);
        if (!live) return;
        const base = p.getViewport({ scale: 1 });
        const viewport = p.getViewport({ scale: pdfPageScale(base.width, base.height) });
        canvas.width = Math.ceil(viewport.width);
        canvas.height = Math.ceil(viewport.height);
        const task = p.render({ canvas, viewport });
        cancel = () => task.cancel();
        await task.promise;
        if (live) setStatus(null);
      } catch {
        if (live) setStatus(T.pageFailed);
      }
    })();
    return () => {
      live = false;
      cancel?.();
    };
  }, [pdf, page]);
  return (
    <div className="pdf-page">
      {status ? <p role="status">{status}</p> : null}
      <canvas ref={ref} hidden={status !== null} aria-label={`${page}${T.pageSuffix}`} />
    </div>
  );
}

export function PdfDocumentView({ load, actions }: { load: Loader; actions?: ReactNode }) {
  const [attempt, setAttempt] = useState(0);
  const [pdf, setPdf] = useState<PDFDocumentProxy | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [page, setPage] = useState(1);

  useEffect(() => {
    let live = true;
    let destroy: (() => void) | null = null;
    void (async () => {
      try {
        const [module, bytes] = await Promise.all([loadPdfModule(), load()]);
        if (!live) return;
        const task = module.openPdf(bytes);
        destroy = () => void task.destroy();
        const doc = await task.promise;
        if (live) setPdf(doc);
      } catch (e) {
        if (live) setError(pdfFailureText(e));
      }
    })();
    return () => {
      live = false;
      destroy?.();
    };
  }, [load, attempt]);

  const retry = () => {
    setError(null);
    setPdf(null);
    setPage(1);
    setAttempt((n) => n + 1);
  };

  return (
    <div className="document-view">
      <div className="document-tools">
        {pdf ? (
          <div className="notice-pdf-pages">
            <button type="button" className="btn small" disabled={page <= 1} onClick={() => setPage((p) => p - 1)}>
              {T.previous}
            </button>
            <span aria-live="polite">
              {page} / {pdf.numPages}
            </span>
            <button type="button" className="btn small" disabled={page >= pdf.numPages} onClick={() => setPage((p) => p + 1)}>
              {T.next}
            </button>
          </div>
        ) : null}
        <span className="document-spacer" />
        {actions}
      </div>
      <div className="document-stage notice-preview-stage">
        {error ? (
          <div className="document-state" role="alert">
            <p>{error}</p>
            <button type="button" className="btn" onClick={retry}>
              {T.retry}
            </button>
          </div>
        ) : pdf ? (
          <PdfPageView key={page} document={pdf} page={page} />
        ) : (
          <p className="document-state" role="status">
            {T.fileLoading}
          </p>
        )}
      </div>
    </div>
  );
}
