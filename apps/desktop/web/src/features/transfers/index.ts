// The transfer store: native transfer and relay events, the send dialog's files, drags.
import { integrations } from "../../app/integrations";
import { onSessionReset } from "../../state";
import { reset, transferEvents } from "./store";

export {
  transferStore,
  apply,
  applyCloud,
  refreshShared,
  loadConfig,
  setPending,
  addPending,
  dropFiles,
  dismiss,
  forgetDownload,
  setNotice,
  reset,
  type Transfer,
  type CloudEntry,
  type PendingDialog,
  type TransferState,
} from "./store";
export { pageFile, pageFileType, limitText, isImageType, nativeTokens, kMaxFiles, kMaxImages, type PendingFile } from "./files";

integrations.subscriptions.push(transferEvents);
onSessionReset(reset);
