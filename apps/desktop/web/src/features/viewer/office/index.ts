// The multi-format document viewer, loaded on first use.
export { createViewer, type DocumentViewer, type ViewerEvent, type LoadResult } from "./viewer";
export { viewerConfig, type ViewerConfig } from "./config";
