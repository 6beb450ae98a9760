import { describe, expect, it } from "vitest";
import { swipeStep } from "./swipe";
import { showsZoomGroup, zoomState } from "./zoom";
import { decodeText } from "./decode_text";

describe("swipeStep", () => {
  it.each([
    [46, 0, -1],
    [-46, 0, 1],
    [45, 0, 0],
    [-45, 0, 0],
    [90, 60, 0],
    [91, 60, -1],
    [-100, -66, 1],
    [10, 200, 0],
  ])("dx %d dy %d → %d", (dx, dy, step) => expect(swipeStep(dx, dy)).toBe(step));
});

describe("zoomState", () => {
  it("defaults", () => {
    expect(zoomState()).toEqual({ scale: 1, label: "100%", canZoomIn: false, canZoomOut: false, canReset: false });
    expect(zoomState({ scale: 0.755 }).label).toBe("76%");
    expect(zoomState({ scale: 2, label: "맞춤", minScale: 0.2 })).toMatchObject({ label: "맞춤", minScale: 0.2 });
  });
  it("zoom group needs a direction", () => {
    expect(showsZoomGroup(null)).toBe(false);
    expect(showsZoomGroup(zoomState({ canReset: true }))).toBe(false);
    expect(showsZoomGroup(zoomState({ canZoomOut: true }))).toBe(true);
  });
});

describe("decodeText", () => {
  const euckr = new Uint8Array([0xc7, 0xd1, 0xb1, 0xdb]); // 한글
  it.each([
    ["utf-8", new TextEncoder().encode("한글 text"), "한글 text"],
    ["utf-8 with BOM", new Uint8Array([0xef, 0xbb, 0xbf, ...new TextEncoder().encode("한글")]), "한글"],
    ["euc-kr", euckr, "한글"],
    ["empty", new Uint8Array(), ""],
  ])("%s", (_n, bytes, text) => expect(decodeText(bytes)).toBe(text));
});
