// The dialog every feature uses: a backdrop with a titled dialog, closed by Escape, the
// backdrop or "닫기"; full-page with a "뒤로" button in page mode; inline in settings pages.
import { createContext, useContext, useEffect, type ReactNode } from "react";

export type ModalMode = "dialog" | "page" | "settings";
export const ModalModeContext = createContext<ModalMode>("dialog");

export interface ModalProps {
  title: string;
  onClose: () => void;
  wide?: boolean;
  className?: string;
  children?: ReactNode;
}

function pageMode(): boolean {
  return typeof document !== "undefined" && document.documentElement.hasAttribute("data-page-modals");
}

export function Modal({ title, onClose, wide, className, children }: ModalProps) {
  const context = useContext(ModalModeContext);
  const mode: ModalMode = context === "dialog" && pageMode() ? "page" : context;
  useEffect(() => {
    if (mode === "settings") return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        e.stopPropagation();
        onClose();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [mode, onClose]);
  if (mode === "settings") {
    return (
      <section className="settings-content" aria-label={title}>
        {children}
      </section>
    );
  }
  const classes = ["modal", wide ? "wide" : "", mode === "page" ? "page" : "", className ?? ""].filter(Boolean).join(" ");
  return (
    <div className="modal-backdrop" onMouseDown={(e) => mode === "dialog" && e.target === e.currentTarget && onClose()}>
      <div className={classes} role="dialog" aria-modal="true" aria-label={title}>
        <header className="modal-header">
          {mode === "page" && (
            <button type="button" className="modal-back" onClick={onClose}>
              뒤로
            </button>
          )}
          <h2>{title}</h2>
          {mode === "dialog" && (
            <button type="button" className="modal-close" onClick={onClose}>
              닫기
            </button>
          )}
        </header>
        <ModalModeContext.Provider value={mode === "page" ? "page" : "dialog"}>
          <div className="modal-body">{children}</div>
        </ModalModeContext.Provider>
      </div>
    </div>
  );
}
