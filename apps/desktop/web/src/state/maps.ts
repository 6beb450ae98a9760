// Copy-on-write helpers for the id-keyed maps of the stores.

/** The map without `key`; the same map when the key is absent. */
export function without<T>(map: Record<string, T>, key: string): Record<string, T> {
  if (!(key in map)) return map;
  const out = { ...map };
  // eslint-disable-next-line @typescript-eslint/no-dynamic-delete -- maps are keyed by ids
  delete out[key];
  return out;
}
