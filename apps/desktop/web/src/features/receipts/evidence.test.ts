import { describe, expect, it } from "vitest";
import { PDFDocument } from "pdf-lib";
import { buildPdf, evidencePdf } from "./evidence";

// The smallest JPEG: a 1 × 1 baseline image.
const kJpeg = Uint8Array.from(atob(
  "/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP//////////////////////////////////////////////////////////////////////////////////////wgALCAABAAEBAREA/8QAFBABAAAAAAAAAAAAAAAAAAAAAP/aAAgBAQABPxA=",
), (c) => c.charCodeAt(0));

describe("evidence PDF", () => {
  it("has one A4 page per receipt", async () => {
    const pdf = await PDFDocument.load(await buildPdf([{ jpeg: kJpeg, amount: "1200" }, { jpeg: kJpeg, amount: "5" }]));
    expect(pdf.getPageCount()).toBe(2);
    expect(pdf.getPage(0).getSize()).toEqual({ width: 595, height: 842 });
  });

  it("walks the ladder while too large and gives up after the last step", async () => {
    const steps: [number, number][] = [];
    const big = new Uint8Array(5 * 1024 * 1024);
    big.set(kJpeg);
    const shrinkTo = (bytes: Uint8Array) => async (_j: Uint8Array, side: number, q: number) => { steps.push([side, q]); return bytes; };
    expect(await evidencePdf([{ jpeg: big, amount: "1" }], shrinkTo(big))).toBeNull();
    expect(steps).toEqual([[1800, 0.76], [1440, 0.68], [1200, 0.6]]);
    steps.length = 0;
    expect(await evidencePdf([{ jpeg: big, amount: "1" }], shrinkTo(kJpeg))).not.toBeNull();
    expect(steps).toEqual([[1800, 0.76]]);
  });
});
