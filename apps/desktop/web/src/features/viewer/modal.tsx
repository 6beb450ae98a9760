// A modal in the document body that closes on Escape. Stands in for the shared modal of
// ui/ until that exists; the dialogs here use only its title, class and close.
import { useEffect, type ReactNode } from "react";
import { createPortal } from "react-dom";

export function Modal(props: { title: string; className?: string; onClose: () => void; children: ReactNode }) {
  const { onClose } = props;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      // A native dialog above this one takes its own Escape first.
      if (e.key === "Escape" && !document.querySelector("dialog[open]")) onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);
  return createPortal(
    <div className="modal-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div role="dialog" aria-modal="true" aria-label={props.title} className={`modal ${props.className ?? ""}`.trim()}>
        <header className="modal-header">
          <h2>{props.title}</h2>
          <button type="button" className="modal-close" aria-label="닫기" onClick={onClose}>
            ×
          </button>
        </header>
        <div className="modal-body">{props.children}</div>
      </div>
    </div>,
    document.body,
  );
}
