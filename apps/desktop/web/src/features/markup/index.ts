// Message markup: the renderer every screen uses for Markdown, and table pasting for the composer.
export { MessageMarkup, type ImageHook } from "./markup";
export { MessageLink } from "./message_link";
export { convertPaste, insertTable, type ClipboardLike, type PasteResult } from "./paste";
export { openerTarget, rebuildMailto, copyAddress } from "./addresses";
export { kTexts as kMarkupTexts } from "./texts";
