// The arithmetic of the tile gallery.
export type PageSize = 1 | 4 | 9 | "share";

export const kSizes: PageSize[] = [1, 4, 9];
export const kShareSizes: PageSize[] = ["share", 1, 4];

export function columns(tiles: number): number {
  return tiles <= 1 ? 1 : tiles <= 4 ? 2 : 3;
}

/** People tiles per page; with "share" the shared screen is shown alone. */
export function perPage(size: PageSize): number {
  return size === "share" ? 0 : size;
}

export function pageCount(tiles: number, size: PageSize): number {
  const n = perPage(size);
  return n === 0 ? 1 : Math.max(1, Math.ceil(tiles / n));
}

export function pageOf(index: number, size: PageSize): number {
  const n = perPage(size);
  return n === 0 ? 0 : Math.floor(index / n);
}

/** The page that keeps a tile visible after the size changed. */
export function keepVisible(firstIndex: number, size: PageSize): number {
  return pageOf(firstIndex, size);
}

/** A drag of `id` dropped on `target`: the new order of the ids. */
export function moved(ids: string[], id: string, target: string): string[] {
  if (id === target) return ids;
  const without = ids.filter((x) => x !== id);
  const at = without.indexOf(target);
  const from = ids.indexOf(id);
  const to = ids.indexOf(target);
  without.splice(from < to ? at + 1 : at, 0, id);
  return without;
}
