// Album navigation by a one-finger horizontal swipe.
export const SWIPE_MIN_PX = 45;
export const SWIPE_RATIO = 1.5;

/** -1 for the previous item (rightward swipe), +1 for the next, 0 for no swipe. */
export function swipeStep(dx: number, dy: number): -1 | 0 | 1 {
  if (Math.abs(dx) <= SWIPE_MIN_PX || Math.abs(dx) <= SWIPE_RATIO * Math.abs(dy)) return 0;
  return dx > 0 ? -1 : 1;
}
