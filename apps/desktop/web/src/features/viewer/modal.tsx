// The shared modal, rendered into the document body as the previews are.
import { createPortal } from "react-dom";
import { Modal as SharedModal, type ModalProps } from "../../ui";

export function Modal(props: ModalProps) {
  return createPortal(<SharedModal {...props} />, document.body);
}
