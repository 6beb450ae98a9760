// The configuration the preview gives the multi-format viewer, and which renderer group
// serves a file.

export type RendererGroup = "word" | "spreadsheet" | "presentation" | "hangul";
export type Fit = "actual" | "width";

export interface ViewerConfig {
  rendererMode: "replace";
  renderers: Record<RendererGroup, readonly string[]>;
  toolbar: false;
  ai: false;
  locale: "en-US";
  theme: "light";
  fit: Fit;
  styleIsolation: "shadow";
  hangul: { workerUrl: string; maxUncompressedBytes: number };
  docx: { workerUrl: string; externalLinkPolicy: "block"; externalResourcePolicy: "block"; renderAltChunks: false };
  spreadsheet: { workerUrl: string; worker: true };
  presentation: { workerUrl: string; pptWorkerUrl: string; pptCache: false };
}

/** Worker assets, as paths of the built bundle. */
export interface WorkerAssets {
  hangul: string;
  docx: string;
  spreadsheet: string;
  presentation: string;
  ppt: string;
}

export const RENDERERS: ViewerConfig["renderers"] = {
  word: ["docx", "docm", "dotx", "dotm", "doc", "dot", "rtf", "odt", "odp"],
  spreadsheet: ["xlsx", "xltx", "xlsm", "xlsb", "xls", "xlt", "xla", "xlam", "xltm", "csv", "tsv", "ods", "fods", "dbf"],
  presentation: ["ppt", "pot", "pptx", "pptm", "potx", "potm", "ppsx", "ppsm"],
  hangul: ["hwp", "hwpx"],
};

const ACTUAL_SIZE = /\.(xls|xlsx|xlsm|xlsb|xlt|xltx|xltm)$/i;
const SCRIPTED_FRAME = /\.(xls|xlsx|xlsm|xlsb|xlt|xltx|xltm|ppt|pot)$/i;

export function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
}

export function rendererGroup(config: Pick<ViewerConfig, "renderers">, name: string): RendererGroup | null {
  const ext = extensionOf(name);
  for (const group of Object.keys(config.renderers) as RendererGroup[]) {
    if (config.renderers[group].includes(ext)) return group;
  }
  return null;
}

export function initialFit(name: string): Fit {
  return ACTUAL_SIZE.test(name) ? "actual" : "width";
}

/** The preview frame's sandbox for a file. */
export function frameSandbox(name: string): string {
  return SCRIPTED_FRAME.test(name) ? "allow-same-origin allow-scripts" : "allow-same-origin";
}

export const MAX_HANGUL_UNCOMPRESSED = 128 * 1024 * 1024;

export function viewerConfig(name: string, baseURI: string, assets: WorkerAssets): ViewerConfig {
  const abs = (path: string) => new URL(path, baseURI).href;
  return {
    rendererMode: "replace",
    renderers: RENDERERS,
    toolbar: false,
    ai: false,
    locale: "en-US",
    theme: "light",
    fit: initialFit(name),
    styleIsolation: "shadow",
    hangul: { workerUrl: abs(assets.hangul), maxUncompressedBytes: MAX_HANGUL_UNCOMPRESSED },
    docx: { workerUrl: abs(assets.docx), externalLinkPolicy: "block", externalResourcePolicy: "block", renderAltChunks: false },
    spreadsheet: { workerUrl: abs(assets.spreadsheet), worker: true },
    presentation: { workerUrl: abs(assets.presentation), pptWorkerUrl: abs(assets.ppt), pptCache: false },
  };
}

export const FRAME_CSP =
  "default-src 'none'; base-uri 'none'; form-action 'none'; script-src 'none'; style-src 'unsafe-inline'; img-src blob: data:; font-src blob: data:; worker-src 'self' blob:";

/** The preview frame's document: its policy comes before anything else in head. */
export const FRAME_SHELL_DOCUMENT = `<!doctype html><html lang="ko"><head><meta http-equiv="Content-Security-Policy" content="${FRAME_CSP}"><style>html,body,main{margin:0;padding:0;width:100%;height:100%}body{background:#edf0f5;overflow:hidden}main{overflow:auto}</style></head><body><main></main></body></html>`;
