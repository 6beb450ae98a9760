// Zoom steps of the document viewer and the fit-to-width rule.
import { zoomState, type ZoomState } from "../zoom";

export const ZOOM_STEPS = [0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4] as const;
export const MIN_SCALE = 0.1;
export const MAX_SCALE = 4;

const EPSILON = 1e-6;
/** A step must change the scale by more than this factor, so a fitted 99.6% goes to 110%. */
const STEP_MARGIN = 1.02;

export function nextStep(scale: number, direction: 1 | -1): number {
  if (direction > 0) return ZOOM_STEPS.find((s) => s > scale * STEP_MARGIN) ?? MAX_SCALE;
  return [...ZOOM_STEPS].reverse().find((s) => s < scale / STEP_MARGIN) ?? MIN_SCALE;
}

/** The scale that makes content of `contentWidth` fill `available`, within the bounds. */
export function fitScale(available: number, contentWidth: number, minScale = MIN_SCALE): number {
  if (!(available > 0) || !(contentWidth > 0)) return 1;
  return Math.min(MAX_SCALE, Math.max(minScale, MIN_SCALE, available / contentWidth));
}

export function stateFor(scale: number): ZoomState {
  return zoomState({
    scale,
    canZoomIn: scale < MAX_SCALE - EPSILON,
    canZoomOut: scale > MIN_SCALE + EPSILON,
    canReset: Math.abs(scale - 1) > EPSILON,
    minScale: MIN_SCALE,
    maxScale: MAX_SCALE,
  });
}
