// The zoom state the document viewer reports on every change.
export interface ZoomState {
  scale: number;
  label: string;
  canZoomIn: boolean;
  canZoomOut: boolean;
  canReset: boolean;
  minScale?: number;
  maxScale?: number;
}

export function zoomLabel(scale: number): string {
  return `${Math.round(scale * 100)}%`;
}

/** Fills the defaults for whatever a viewer left out. */
export function zoomState(partial: Partial<ZoomState> = {}): ZoomState {
  const scale = typeof partial.scale === "number" && Number.isFinite(partial.scale) ? partial.scale : 1;
  const state: ZoomState = {
    scale,
    label: partial.label ?? zoomLabel(scale),
    canZoomIn: partial.canZoomIn ?? false,
    canZoomOut: partial.canZoomOut ?? false,
    canReset: partial.canReset ?? false,
  };
  if (partial.minScale !== undefined) state.minScale = partial.minScale;
  if (partial.maxScale !== undefined) state.maxScale = partial.maxScale;
  return state;
}

/** The zoom group shows only when the viewer can move in some direction. */
export function showsZoomGroup(state: ZoomState | null): boolean {
  return !!state && (state.canZoomIn || state.canZoomOut);
}

/** A PDF page is drawn 2000 pixels wide or 4000 high, whichever scale is smaller. */
export function pdfPageScale(width: number, height: number): number {
  return Math.min(2000 / width, 4000 / height);
}
