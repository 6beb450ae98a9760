// Copy-on-write helpers for the id-keyed maps of the stores.

/** The map without `key`; the same map when the key is absent. */
export function without<T>(map: Record<string, T>, key: string): Record<string, T> {
  if (!(key in map)) return map;
  const out = { ...map };
  // eslint-disable-next-line @typescript-eslint/no-dynamic-delete -- maps are keyed by ids
  delete out[key];
  return out;
}

// Maps made since the store last showed its state to anyone (a listener, a getState caller).
// Nobody holds one of these yet, so a run of events may write into it instead of copying it
// again; any reader ends the run, and the next write copies as usual.
let unseen: WeakSet<object> | null = null;

/** The map with `key` set to `value`: a copy, or the map itself when nobody has seen it yet. */
export function put<T>(map: Record<string, T>, key: string, value: T): Record<string, T> {
  if (unseen?.has(map)) {
    map[key] = value;
    return map;
  }
  const out = { ...map, [key]: value };
  unseen?.add(out);
  return out;
}

/** From here on, maps made by put() may be written in place until shownMaps(). */
export function unseenMaps(): void {
  unseen ??= new WeakSet();
}

/** Someone may now hold any map: put() copies again. */
export function shownMaps(): void {
  unseen = null;
}
