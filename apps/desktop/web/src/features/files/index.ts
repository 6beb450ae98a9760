// Files in conversations: the send dialog, the files of a message, the transfer list, the
// drop overlay, and what the composer uses to hand files over.
import { slots } from "../../app/slots";
import { lazySlot } from "../../ui";

export { sendMode, sizeText, percent, qualifiesInline, type ModeResult } from "./logic";

slots.fileSendDialog = lazySlot(() => import("./send_dialog").then((m) => ({ default: m.FileSendDialog })));
slots.transferList = lazySlot(() => import("./transfer_list").then((m) => ({ default: m.TransferList })));
slots.fileDropOverlay = lazySlot(() => import("./drop_overlay").then((m) => ({ default: m.DropOverlay })));
slots.messageFiles = lazySlot(() => import("./message_files").then((m) => ({ default: m.MessageFiles })));
export { useComposerFiles, InlineImages, attachTitle, carriedFiles, routeFiles, type ComposerRoom } from "./composer_files";
