// The one module that talks to the native side. Everything else imports from here.
export { Channel, toBase64, type InvokeOptions } from "./wire";
export { CommandBridge, invoke, type ListOptions, type SendOptions, type VisibilityQuestion } from "./commands";
export { NativeEvent, listen } from "./events";
export { windowOps, dragRegion, inShell } from "./window";
export { openUrl, revealItem, fileSource } from "./opener";
export { stageFile, uploadPicked, sendFiles, kPieceBytes, type PickedFile, type SendMode, type SendFilesArgs } from "./files";
