import { describe, expect, it } from "vitest";
import { FRAME_SHELL_DOCUMENT, frameSandbox, initialFit, rendererGroup, RENDERERS, viewerConfig } from "./config";
import { fitScale, MAX_SCALE, MIN_SCALE, nextStep, stateFor } from "./zoom_steps";
import { columnName } from "./sheet_grid";

describe("viewer configuration", () => {
  it.each([
    ["a.XLSX", "allow-same-origin allow-scripts", "actual"],
    ["a.xltm", "allow-same-origin allow-scripts", "actual"],
    ["a.ppt", "allow-same-origin allow-scripts", "width"],
    ["a.POT", "allow-same-origin allow-scripts", "width"],
    ["a.pptx", "allow-same-origin", "width"],
    ["a.docx", "allow-same-origin", "width"],
    ["a.hwp", "allow-same-origin", "width"],
    ["a.csv", "allow-same-origin", "width"],
  ])("%s: sandbox %s, fit %s", (name, sandbox, fit) => {
    expect(frameSandbox(name)).toBe(sandbox);
    expect(initialFit(name)).toBe(fit);
  });

  it.each([
    ["a.docm", "word"],
    ["a.odp", "word"],
    ["a.dbf", "spreadsheet"],
    ["a.fods", "spreadsheet"],
    ["a.ppsm", "presentation"],
    ["a.HWPX", "hangul"],
    ["a.pdf", null],
    ["noext", null],
  ])("%s → %s", (name, group) => expect(rendererGroup({ renderers: RENDERERS }, name)).toBe(group));

  it("worker paths become absolute against the base", () => {
    const c = viewerConfig("a.docx", "qzapp://localhost/index.html", { hangul: "/assets/h.js", docx: "/assets/d.js", spreadsheet: "/assets/s.js", presentation: "/assets/p.js", ppt: "/assets/q.js" });
    expect(c.hangul).toEqual({ workerUrl: "qzapp://localhost/assets/h.js", maxUncompressedBytes: 134_217_728 });
    expect(c.docx).toEqual({ workerUrl: "qzapp://localhost/assets/d.js", externalLinkPolicy: "block", externalResourcePolicy: "block", renderAltChunks: false });
    expect(c.presentation).toEqual({ workerUrl: "qzapp://localhost/assets/p.js", pptWorkerUrl: "qzapp://localhost/assets/q.js", pptCache: false });
    expect(c).toMatchObject({ rendererMode: "replace", toolbar: false, ai: false, locale: "en-US", theme: "light", fit: "width", styleIsolation: "shadow", spreadsheet: { worker: true } });
  });

  it("the frame's policy is the first thing in its head", () => {
    const doc = new DOMParser().parseFromString(FRAME_SHELL_DOCUMENT, "text/html");
    const first = doc.head.firstElementChild;
    expect(first?.getAttribute("http-equiv")).toBe("Content-Security-Policy");
    expect(first?.getAttribute("content")).toBe(
      "default-src 'none'; base-uri 'none'; form-action 'none'; script-src 'none'; style-src 'unsafe-inline'; img-src blob: data:; font-src blob: data:; worker-src 'self' blob:",
    );
    expect(doc.documentElement.lang).toBe("ko");
    expect(doc.body.children.length).toBe(1);
    expect(doc.querySelector("main")?.childNodes.length).toBe(0);
  });
});

describe("zoom steps", () => {
  it.each([
    [1, 1, 1.1],
    [0.996, 1, 1.1],
    [1, -1, 0.9],
    [1.3, -1, 1.25],
    [4, 1, MAX_SCALE],
    [0.25, -1, MIN_SCALE],
  ] as const)("from %d by %d → %d", (scale, dir, next) => expect(nextStep(scale, dir)).toBe(next));

  it("fit to width, with a smallest scale", () => {
    expect(fitScale(1000, 500)).toBe(2);
    expect(fitScale(100, 1000)).toBe(0.1);
    expect(fitScale(100, 1000, 0.2)).toBe(0.2);
    expect(fitScale(0, 1000)).toBe(1);
  });

  it("state at the ends", () => {
    expect(stateFor(MAX_SCALE)).toMatchObject({ canZoomIn: false, canZoomOut: true, label: "400%" });
    expect(stateFor(1)).toMatchObject({ canReset: false, label: "100%" });
  });

  it.each([[0, "A"], [25, "Z"], [26, "AA"], [701, "ZZ"], [702, "AAA"]])("column %d is %s", (i, n) => expect(columnName(i)).toBe(n));
});
