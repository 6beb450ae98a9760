import { describe, expect, it } from "vitest";
import { initialCrop, moveCrop, rotateCrop, zoomCrop } from "./crop";
import { pauseUntil, statusAction, statusExpiry } from "./times";

// Local dates (the tests run in Asia/Seoul).
const at = (text: string) => new Date(text).getTime();
const local = (d: Date | null) => (d ? `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")} ${String(d.getHours()).padStart(2, "0")}:${String(d.getMinutes()).padStart(2, "0")}` : null);

describe("status and pause times", () => {
  it.each([
    ["week", "2027-01-03T10:00:00", "2027-01-03 23:59"],
    ["week", "2026-12-31T10:00:00", "2027-01-03 23:59"],
    ["today", "2026-12-31T10:00:00", "2026-12-31 23:59"],
    ["4h", "2026-12-31T22:00:00", "2027-01-01 02:00"],
  ] as const)("%s from %s ends %s", (choice, now, end) => {
    expect(local(statusExpiry(choice, at(now)))).toBe(end);
  });

  it.each([
    ["tomorrow", "2026-12-31T23:30:00", "2027-01-01 09:00"],
    ["nextWeek", "2027-01-04T08:00:00", "2027-01-11 09:00"],
    ["nextWeek", "2027-01-03T20:00:00", "2027-01-04 09:00"],
    ["nextWeek", "2027-01-06T12:00:00", "2027-01-11 09:00"],
  ] as const)("pause %s from %s ends %s", (choice, now, end) => {
    expect(local(pauseUntil(choice, at(now)))).toBe(end);
  });

  it("saving the default emoji with no text clears an existing status", () => {
    expect(statusAction("💬", "  ", true)).toBe("delete");
    expect(statusAction("💬", "", false)).toBe("close");
    expect(statusAction("📅", "", false)).toBe("put");
  });
});

describe("cropper", () => {
  it("a square at zoom 1 cannot move; at zoom 2 it moves up to 160 each way", () => {
    const square = initialCrop(500, 500);
    expect(moveCrop(square, 50, -50)).toMatchObject({ x: 0, y: 0 });
    const z = zoomCrop(square, 2);
    expect(moveCrop(z, 999, -999)).toMatchObject({ x: 160, y: -160 });
  });

  it("turning swaps the free axis and maps (x, y) to (−y, x)", () => {
    const wide = moveCrop(initialCrop(640, 320), 100, 0);
    expect(wide).toMatchObject({ x: 100, y: 0 });
    expect(rotateCrop(wide)).toMatchObject({ turns: 1, x: 0, y: 100 });
    expect(zoomCrop(wide, 2)).toMatchObject({ x: 200 });
  });
});
