// The shared modal, rendered into the document body as the previews are. Through a portal
// React still bubbles events to the opener's tree, so clicks and context menus stop here
// and never reach the row that opened the preview.
import type { SyntheticEvent } from "react";
import { createPortal } from "react-dom";
import { Modal as SharedModal, type ModalProps } from "../../ui";

const stop = (e: SyntheticEvent) => e.stopPropagation();

export function Modal(props: ModalProps) {
  return createPortal(
    <div className="document-preview-layer" onClick={stop} onContextMenu={stop}>
      <SharedModal {...props} />
    </div>,
    document.body,
  );
}
