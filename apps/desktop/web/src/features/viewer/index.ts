// The document viewer: what other screens use to preview files.
export { PREVIEW_MAX_BYTES, PREVIEW_IMAGE_TYPES, OFFICE_FILE_PATTERN, documentKind, previewKind, isTextFileName, type PreviewFile, type PreviewKind, type DocumentKind } from "./kinds";
export type { ZoomState } from "./zoom";
export { DocumentPreviewButton, DocumentPreviewDialog } from "./document_preview";
export { AttachmentPreview, AlbumNavigation, type Album } from "./attachment_preview";
export type { Loader } from "./office_document_view";
export { readLegacyText, LEGACY_TIMEOUT_MS } from "./legacy_text_call";
export { MarkdownFile, markdownHtml } from "./markdown";
