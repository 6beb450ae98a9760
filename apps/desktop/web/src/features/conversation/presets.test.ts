import { describe, expect, it } from "vitest";
import { presetAt, type Preset } from "./presets";

const local = (d: Date) => `${d.getMonth() + 1}/${d.getDate()} ${String(d.getHours()).padStart(2, "0")}:${String(d.getMinutes()).padStart(2, "0")}`;

describe("preset times", () => {
  // 2026-12-28 is a Monday, 2027-01-03 a Sunday.
  it.each<[string, Preset, string]>([
    ["2026-12-28T10:15", "nextMonday", "1/4 09:00"],
    ["2026-12-28T08:00", "nextMonday", "1/4 09:00"],
    ["2027-01-03T23:59", "nextMonday", "1/4 09:00"],
    ["2026-12-31T12:00", "nextMonday", "1/4 09:00"],
    ["2026-12-31T23:30", "tomorrow", "1/1 09:00"],
    ["2026-12-31T23:50", "in20", "1/1 00:10"],
    ["2026-12-31T10:00", "in30", "12/31 10:30"],
    ["2026-12-31T10:00", "in60", "12/31 11:00"],
    ["2026-12-31T10:00", "in180", "12/31 13:00"],
  ])("%s %s → %s", (now, preset, at) => expect(local(presetAt(preset, new Date(now)))).toBe(at));
});
