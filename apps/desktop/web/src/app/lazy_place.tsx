// Where a screen that loads on first use waits for its code: in its own place (the dialog, the
// panel, the main area, the sidebar's column), so the frame keeps drawing and keeps its layout.
import { Suspense, type ReactNode } from "react";
import { Modal } from "../ui";
import { T } from "./texts";

export function Loading() {
  return (
    <div className="empty-state lazy-loading" role="status">
      <span className="spinner" aria-hidden="true" />
      {T.loading}
    </div>
  );
}

export function LazyPlace({ fallback = <Loading />, children }: { fallback?: ReactNode; children: ReactNode }) {
  return <Suspense fallback={fallback}>{children}</Suspense>;
}

/** A dialog whose code is still on its way: a small dialog that already closes as the real one would. */
export function LoadingDialog({ onClose }: { onClose: () => void }) {
  return (
    <Modal title={T.loading} onClose={onClose} className="lazy-dialog">
      <Loading />
    </Modal>
  );
}
