// Server-relay settings: the editable fields and their ranges.
export type RelayMode = "auto" | "always" | "off";

export interface RelaySettings {
  mode: RelayMode;
  max_file_mb: number;
  max_concurrent: number;
  max_total_mbps: number;
}

export interface RelayStatus extends RelaySettings {
  since?: string | null;
  active?: number;
  transfers?: number;
  bytes?: number;
}

export type RelayField = "max_file_mb" | "max_concurrent" | "max_total_mbps";
export const kUnbounded = 1_000_000;
export const kFieldRange: Record<RelayField, [number, number]> = {
  max_file_mb: [0, kUnbounded],
  max_concurrent: [1, 500],
  max_total_mbps: [0, kUnbounded],
};

/** A typed value as a whole number within the field's range; not a number gives the minimum. */
export function relayValue(field: RelayField, text: string): number {
  const [min, max] = kFieldRange[field];
  const n = Math.floor(Number(text.trim() === "" ? NaN : text));
  if (!Number.isFinite(n)) return min;
  return Math.min(max, Math.max(min, n));
}

export const settingsOf = (s: RelaySettings): RelaySettings => ({ mode: s.mode, max_file_mb: s.max_file_mb, max_concurrent: s.max_concurrent, max_total_mbps: s.max_total_mbps });

export const sameSettings = (a: RelaySettings, b: RelaySettings) =>
  a.mode === b.mode && a.max_file_mb === b.max_file_mb && a.max_concurrent === b.max_concurrent && a.max_total_mbps === b.max_total_mbps;

const kUnits = ["B", "KB", "MB", "GB", "TB"];

export function readableBytes(n: number): string {
  let v = Math.max(0, n);
  let i = 0;
  while (v >= 1024 && i < kUnits.length - 1) {
    v /= 1024;
    i++;
  }
  return `${i === 0 ? v : v.toFixed(1)} ${kUnits[i]}`;
}
