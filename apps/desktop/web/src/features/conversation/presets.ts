// The preset times of the reminder and schedule menus.
import { kActionTexts as A } from "./texts";

export type Preset = "in20" | "in30" | "in60" | "in180" | "tomorrow" | "nextMonday";

const kMinutes: Partial<Record<Preset, number>> = { in20: 20, in30: 30, in60: 60, in180: 180 };

/** When a preset falls: that long from now, or 09:00 tomorrow or on the next Monday (a week on, on a Monday). */
export function presetAt(p: Preset, now: Date): Date {
  const minutes = kMinutes[p];
  if (minutes !== undefined) return new Date(now.getTime() + minutes * 60_000);
  const days = p === "tomorrow" ? 1 : (8 - now.getDay()) % 7 || 7;
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() + days, 9);
}

export const presetTimes = (kinds: readonly Preset[], now: Date): { label: string; at: Date }[] => kinds.map((p) => ({ label: A[p], at: presetAt(p, now) }));
