// The general preview of an attachment: images, PDF, text and Markdown here, office files
// through the document dialog; album navigation for a run of images.
import { Suspense, useEffect, useState, type ReactNode } from "react";
import { errorText } from "../../state";
import { decodeText } from "./decode_text";
import { DocumentPreviewDialog } from "./document_preview";
import { isMarkdown, previewKind, type PreviewFile } from "./kinds";
// The message renderer is with every conversation already: no chunk of its own.
import { MarkdownFile } from "./markdown";
import { Modal } from "./modal";
import type { Loader } from "./office_document_view";
import { PdfDocumentView } from "./pdf_document_view";
import { swipeStep } from "./swipe";
import { T } from "./texts";

export interface Album {
  index: number;
  count: number;
  close: () => void;
  move: (index: number) => void;
}

const otherModalOpen = (withDialog: boolean) =>
  !!document.querySelector(withDialog ? "dialog[open], .ai-file-modal" : ".ai-file-modal");

export function AlbumNavigation({ album }: { album: Album }) {
  const { index, count, move } = album;
  useEffect(() => {
    const go = (to: number) => {
      if (to >= 0 && to < count) move(to);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "ArrowLeft" && e.key !== "ArrowRight") return;
      const focus = document.activeElement;
      if (otherModalOpen(false) || focus instanceof HTMLInputElement || focus instanceof HTMLTextAreaElement) return;
      e.preventDefault();
      e.stopPropagation();
      go(index + (e.key === "ArrowLeft" ? -1 : 1));
    };
    let start: { x: number; y: number } | null = null;
    const onStart = (e: TouchEvent) => {
      const target = e.target instanceof Element ? e.target : null;
      const t = e.touches[0];
      start = e.touches.length === 1 && t && target?.closest(".document-stage") && !target.closest("[data-zoomed]") ? { x: t.clientX, y: t.clientY } : null;
    };
    const onEnd = (e: TouchEvent) => {
      const t = e.changedTouches[0];
      if (!start || !t) return;
      const step = swipeStep(t.clientX - start.x, t.clientY - start.y);
      start = null;
      if (step) go(index + step);
    };
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("touchstart", onStart, { passive: true });
    window.addEventListener("touchend", onEnd);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("touchstart", onStart);
      window.removeEventListener("touchend", onEnd);
    };
  }, [index, count, move]);
  return (
    <div className="album-navigation">
      <button type="button" className="btn small" disabled={index <= 0} onClick={() => move(index - 1)}>
        {T.previousPhoto}
      </button>
      <span>
        {index + 1} / {count}
      </span>
      <button type="button" className="btn small" disabled={index >= count - 1} onClick={() => move(index + 1)}>
        {T.nextPhoto}
      </button>
    </div>
  );
}

// The Markdown renderer loads with the first Markdown file, not with the screens.

type Loaded = { kind: "image"; src: string } | { kind: "text"; text: string; markdown: boolean };

function InlinePreview({ file, load, imageSrc }: { file: PreviewFile; load: Loader; imageSrc?: string }) {
  const kind = previewKind(file);
  const [attempt, setAttempt] = useState(0);
  const [fetched, setLoaded] = useState<Loaded | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [broken, setBroken] = useState(false);

  useEffect(() => {
    if (kind === "image" && imageSrc) return;
    let live = true;
    let url: string | null = null;
    void load().then(
      (bytes) => {
        if (!live) return;
        if (kind === "image") {
          url = URL.createObjectURL(new Blob([bytes], { type: file.content_type ?? "" }));
          setLoaded({ kind: "image", src: url });
        } else {
          setLoaded({ kind: "text", text: decodeText(bytes), markdown: isMarkdown(file.filename, file.content_type) });
        }
      },
      (e: unknown) => live && setError(T.openFailedPrefix + errorText(e)),
    );
    return () => {
      live = false;
      if (url) URL.revokeObjectURL(url);
    };
  }, [kind, imageSrc, load, file.content_type, file.filename, attempt]);

  const loaded: Loaded | null = kind === "image" && imageSrc ? { kind: "image", src: imageSrc } : fetched;
  if (error) {
    return (
      <div className="document-state" role="alert">
        <p>{error}</p>
        <button
          type="button"
          className="btn"
          onClick={() => {
            setError(null);
            setAttempt((n) => n + 1);
          }}
        >
          {T.retry}
        </button>
      </div>
    );
  }
  if (!loaded) {
    return (
      <p className="document-state" role="status">
        {T.fileLoading}
      </p>
    );
  }
  if (loaded.kind === "image") {
    return broken ? (
      <p className="document-state" role="alert">
        {T.imageFailed}
      </p>
    ) : (
      <img className="preview-image" src={loaded.src} alt={file.filename} onError={() => setBroken(true)} />
    );
  }
  return loaded.markdown ? (
    <Suspense fallback={<p className="document-state" role="status">{T.fileLoading}</p>}>
      <MarkdownFile text={loaded.text} />
    </Suspense>
  ) : (
    <pre className="preview-text">{loaded.text}</pre>
  );
}

export function AttachmentPreview(props: {
  file: PreviewFile;
  load: Loader;
  close: () => void;
  actions?: ReactNode;
  imageSrc?: string;
  album?: Album;
}) {
  const { file, close } = props;
  const kind = previewKind(file);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || otherModalOpen(true)) return;
      e.stopImmediatePropagation();
      close();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [close]);

  if (kind === "office") {
    return <DocumentPreviewDialog filename={file.filename} load={props.load} close={close} actions={props.actions} />;
  }
  return (
    <Modal title={file.filename} className={props.album ? "document-preview album-viewer" : "document-preview"} onClose={close}>
      {kind === "pdf" ? (
        <PdfDocumentView load={props.load} actions={props.actions} />
      ) : (
        <div className="document-view">
          <div className="document-tools">
            <span className="document-spacer" />
            {props.actions}
          </div>
          <div className="document-stage notice-preview-stage">
            <InlinePreview key={file.id} file={file} load={props.load} imageSrc={props.imageSrc} />
          </div>
        </div>
      )}
      {props.album ? <AlbumNavigation album={props.album} /> : null}
    </Modal>
  );
}
