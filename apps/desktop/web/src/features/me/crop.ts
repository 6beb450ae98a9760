// The photo cropper's geometry on its 320 × 320 canvas.
export const kCanvas = 320;
export const kHalf = kCanvas / 2;
export const kArrowStep = 8;

export interface CropState {
  width: number;
  height: number;
  zoom: number;
  turns: number;
  x: number;
  y: number;
}

export const initialCrop = (width: number, height: number): CropState => ({ width, height, zoom: 1, turns: 0, x: 0, y: 0 });

/** The picture's scale: its shorter side fills the canvas at zoom 1. */
export const cropScale = (c: CropState) => (kCanvas * c.zoom) / Math.min(c.width, c.height);

/** How far the centre may move each way so the picture still covers the canvas. */
export function cropLimits(c: CropState): { x: number; y: number } {
  const s = cropScale(c);
  const [w, h] = c.turns % 2 === 1 ? [c.height, c.width] : [c.width, c.height];
  return { x: Math.max(0, (w * s) / 2 - kHalf), y: Math.max(0, (h * s) / 2 - kHalf) };
}

const clampTo = (v: number, limit: number) => Math.min(limit, Math.max(-limit, v)) || 0;

export function clampCrop(c: CropState): CropState {
  const l = cropLimits(c);
  return { ...c, x: clampTo(c.x, l.x), y: clampTo(c.y, l.y) };
}

export const moveCrop = (c: CropState, dx: number, dy: number) => clampCrop({ ...c, x: c.x + dx, y: c.y + dy });

export function zoomCrop(c: CropState, zoom: number): CropState {
  const z = Math.min(4, Math.max(1, zoom));
  const k = z / c.zoom;
  return clampCrop({ ...c, zoom: z, x: c.x * k, y: c.y * k });
}

/** A quarter turn clockwise: the offset (x, y) becomes (−y, x). */
export const rotateCrop = (c: CropState) => clampCrop({ ...c, turns: (c.turns + 1) % 4, x: -c.y, y: c.x });

export const resetCrop = (c: CropState) => initialCrop(c.width, c.height);
