// The multi-format document viewer: create on a host, load a file, zoom, fit, destroy.
// Content lives in an open shadow root of ".file-render-host" so the document's own styles
// never touch the page around it.
import type { ZoomState } from "../zoom";
import { rendererGroup, type ViewerConfig } from "./config";
import { DRAW_STYLE } from "./draw";
import { rendererFor, type Rendered } from "./renderers";
import { fitScale, MIN_SCALE, nextStep, stateFor } from "./zoom_steps";

export interface ViewerEvent {
  type: "zoom-change";
  payload: ZoomState;
}

export interface LoadResult {
  name: string;
  group: string;
}

export interface DocumentViewer {
  /** Shows the file; null when a newer load or a destroy superseded it. Throws when it cannot be shown. */
  load(name: string, bytes: ArrayBuffer): Promise<LoadResult | null>;
  zoomIn(): void;
  zoomOut(): void;
  fitWidth(minScale?: number): void;
  destroy(): void;
}

const HOST_STYLE = `.fill{width:auto;padding:0}.docx-wrapper{background:transparent!important;padding:0!important}`;

export function createViewer(host: HTMLElement, config: ViewerConfig, onEvent: (event: ViewerEvent) => void): DocumentViewer {
  const doc = host.ownerDocument;
  const renderHost = doc.createElement("div");
  renderHost.className = "file-render-host";
  const root = renderHost.attachShadow({ mode: "open" });
  host.append(renderHost);
  let scale = 1;
  let generation = 0;
  let destroyed = false;
  let current: { content: HTMLElement; rendered: Rendered; abort: AbortController } | null = null;

  const apply = (next: number) => {
    if (!current) return;
    scale = next;
    if (current.rendered.zoom) current.rendered.zoom(scale);
    else current.content.style.zoom = String(scale);
    onEvent({ type: "zoom-change", payload: stateFor(scale) });
  };
  const clear = () => {
    current?.abort.abort();
    current?.rendered.destroy?.();
    current = null;
    root.replaceChildren();
  };
  const naturalWidth = (content: HTMLElement): number => {
    const previous = content.style.zoom;
    content.style.zoom = "1";
    const width = content.scrollWidth;
    content.style.zoom = previous;
    return width;
  };

  return {
    async load(name, bytes) {
      if (destroyed) return null;
      const mine = ++generation;
      clear();
      if (!rendererGroup(config, name)) throw new Error("unsupported format");
      const abort = new AbortController();
      const style = doc.createElement("style");
      style.textContent = DRAW_STYLE + HOST_STYLE;
      const styles = doc.createElement("div");
      const content = doc.createElement("div");
      content.className = "content";
      root.append(style, styles, content);
      let rendered: Rendered;
      try {
        rendered = await rendererFor(name)({ doc, scroller: host, root, content, styles, config, signal: abort.signal }, name, bytes);
      } catch (e) {
        if (mine !== generation || destroyed) return null;
        throw e;
      }
      if (mine !== generation || destroyed) {
        rendered.destroy?.();
        return null;
      }
      current = { content, rendered, abort };
      if (config.fit === "width" && !rendered.zoom) this.fitWidth();
      else apply(1);
      return { name, group: rendererGroup(config, name) ?? "" };
    },
    zoomIn() {
      apply(nextStep(scale, 1));
    },
    zoomOut() {
      apply(nextStep(scale, -1));
    },
    fitWidth(minScale = MIN_SCALE) {
      if (!current) throw new Error("nothing loaded");
      const available = host.clientWidth - 4;
      apply(current.rendered.zoom ? 1 : fitScale(available, naturalWidth(current.content), minScale));
    },
    destroy() {
      destroyed = true;
      generation++;
      clear();
      renderHost.remove();
    },
  };
}
