// Shows the dialog of the current modal kind; closing it clears the modal.
import { createElement } from "react";
import { LazyPlace, LoadingDialog } from "./lazy_place";
import { setModal, useSession } from "../state";
import { modalSlot } from "./slots";

const close = () => setModal(null);

export function ModalHost() {
  const modal = useSession((s) => s.modal);
  // The notification settings dialog is drawn by its own banner.
  if (!modal || modal.kind === "desktopNotifications") return null;
  return <LazyPlace fallback={<LoadingDialog onClose={close} />}>{createElement(modalSlot(modal.kind), { modal, onClose: close })}</LazyPlace>;
}
