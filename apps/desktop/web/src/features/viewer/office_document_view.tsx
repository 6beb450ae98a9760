// Word, spreadsheet, presentation and Korean word-processor files, shown by the document
// viewer inside a sandboxed frame whose own policy forbids every script.
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { errorText } from "../../state";
import { FRAME_SHELL_DOCUMENT, frameSandbox } from "./office/config";
import type { DocumentViewer } from "./document_viewer";
import { T } from "./texts";
import { showsZoomGroup, type ZoomState } from "./zoom";

export type Loader = () => Promise<ArrayBuffer>;

const loadViewerModule = () => import("./document_viewer");

function inLink(event: Event): boolean {
  return event.composedPath().some((n) => {
    const name = (n as Node).nodeName;
    return name === "A" || name === "AREA";
  });
}

export function OfficeDocumentView(props: { filename: string; load: Loader; close: () => void; actions?: ReactNode }) {
  const { filename, load, close } = props;
  const frame = useRef<HTMLIFrameElement>(null);
  const viewer = useRef<DocumentViewer | null>(null);
  const [attempt, setAttempt] = useState(0);
  const [ready, setReady] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [zoom, setZoom] = useState<ZoomState | null>(null);
  const cleanup = useRef<(() => void) | null>(null);

  const stop = useCallback(() => {
    cleanup.current?.();
    cleanup.current = null;
    viewer.current?.destroy();
    viewer.current = null;
  }, []);
  useEffect(() => stop, [stop]);

  const start = useCallback(() => {
    stop();
    const frameDoc = frame.current?.contentDocument;
    if (!frameDoc) return;
    let live = true;
    const onClick = (e: MouseEvent) => {
      if (inLink(e)) e.preventDefault();
    };
    const onMenu = (e: Event) => e.preventDefault();
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") close();
    };
    frameDoc.addEventListener("click", onClick, true);
    frameDoc.addEventListener("auxclick", onClick, true);
    frameDoc.addEventListener("contextmenu", onMenu, true);
    frameDoc.addEventListener("keydown", onKey, true);
    cleanup.current = () => {
      live = false;
      frameDoc.removeEventListener("click", onClick, true);
      frameDoc.removeEventListener("auxclick", onClick, true);
      frameDoc.removeEventListener("contextmenu", onMenu, true);
      frameDoc.removeEventListener("keydown", onKey, true);
    };
    const main = frameDoc.querySelector("main");
    if (!main) {
      setError(T.frameNoMain);
      return;
    }
    void (async () => {
      let module: Awaited<ReturnType<typeof loadViewerModule>>;
      let bytes: ArrayBuffer;
      let handle: DocumentViewer;
      try {
        [module, bytes] = await Promise.all([loadViewerModule(), load()]);
        if (!live) return;
        handle = module.documentViewer(main, filename, (state) => live && setZoom(state));
        viewer.current = handle;
      } catch (e) {
        if (live) setError(errorText(e));
        return;
      }
      try {
        const shown = await handle.load(filename, bytes);
        if (!live) return;
        if (!shown) throw new Error("not shown");
        module.fitWordPages(main, handle);
        setReady(true);
      } catch {
        if (live) setError(T.officeCannotShow);
      }
    })();
  }, [close, filename, load, stop]);

  const retry = () => {
    stop();
    setError(null);
    setReady(false);
    setZoom(null);
    // A fresh frame: its load starts a fresh viewer.
    setAttempt((n) => n + 1);
  };

  const current = viewer.current;
  return (
    <div className="document-view">
      <div className="document-tools">
        <span className="document-hint">
          <span className="info-icon" aria-hidden="true">
            ⓘ
          </span>
          {T.officeHint}
        </span>
        {ready && showsZoomGroup(zoom) && zoom ? (
          <div className="document-zoom">
            <button type="button" aria-label={T.zoomOut} disabled={!zoom.canZoomOut} onClick={() => current?.zoomOut()}>
              −
            </button>
            <button type="button" title={T.fitWidth} onClick={() => current?.fitWidth()}>
              {zoom.label}
            </button>
            <button type="button" aria-label={T.zoomIn} disabled={!zoom.canZoomIn} onClick={() => current?.zoomIn()}>
              +
            </button>
          </div>
        ) : null}
        <span className="document-spacer" />
        {props.actions}
      </div>
      <div className="document-stage">
        <iframe
          key={attempt}
          ref={frame}
          title={T.frameTitle}
          sandbox={frameSandbox(filename)}
          srcDoc={FRAME_SHELL_DOCUMENT}
          onLoad={start}
        />
        {!ready ? (
          <div className="document-state" role="status">
            <p>{error ?? T.documentLoading}</p>
            {error ? (
              <button type="button" className="btn" onClick={retry}>
                {T.retry}
              </button>
            ) : null}
          </div>
        ) : null}
      </div>
    </div>
  );
}
