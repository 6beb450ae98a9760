import { describe, expect, it } from "vitest";
import { documentKind, OFFICE_FILE_PATTERN, PREVIEW_MAX_BYTES, previewKind, isMarkdown } from "./kinds";

const file = (filename: string, content_type: string | null, size = 10) => ({ id: "1", filename, size, content_type });

describe("documentKind", () => {
  it.each([
    ["보고서.HWP", null, "office"],
    ["a.hwpx", null, "office"],
    ["a.Docx", null, "office"],
    ["a.xlsb", null, "office"],
    ["a.ppsm", null, "office"],
    ["a.pdf.docx", null, "office"],
    ["x.PDF", "image/png", "pdf"],
    ["noext", "application/pdf", "pdf"],
    ["noext", "application/PDF", null],
    ["a.csv", null, null],
    ["a.odt", null, null],
    ["a.docx.txt", null, null],
  ])("%s (%s) → %s", (name, type, kind) => {
    expect(documentKind(name, type)).toBe(kind);
  });

  it("covers exactly the office extensions", () => {
    const exts = "hwp hwpx doc docx docm dot dotx dotm xls xlsx xlsm xlsb xlt xltx xltm ppt pptx pptm pot potx potm ppsx ppsm".split(" ");
    for (const e of exts) expect(OFFICE_FILE_PATTERN.test(`f.${e.toUpperCase()}`)).toBe(true);
    for (const e of ["rtf", "odp", "ods", "csv", "xla", "pps"]) expect(OFFICE_FILE_PATTERN.test(`f.${e}`)).toBe(false);
  });
});

describe("previewKind", () => {
  it.each([
    [file("x.PDF", "image/png"), "image"],
    [file("x.PDF", "application/octet-stream"), "pdf"],
    [file("scan", "application/pdf"), "pdf"],
    [file("a.png", "image/svg+xml"), null],
    [file("a.avif", "image/avif"), null],
    [file("a.webp", "image/webp"), "image"],
    [file("data.csv", "text/csv"), "text"],
    [file("data.CSV", null), "text"],
    [file("notes", "text/plain"), "text"],
    [file("a.bin", "application/octet-stream"), null],
    [file("a.docx", "application/zip"), "office"],
    [file("a.md", null, PREVIEW_MAX_BYTES), "text"],
    [file("a.md", null, PREVIEW_MAX_BYTES + 1), null],
    [file("a.png", "image/png", PREVIEW_MAX_BYTES + 1), null],
  ])("%o → %s", (f, kind) => {
    expect(previewKind(f)).toBe(kind);
  });

  it("the limit is 20 MiB", () => {
    expect(PREVIEW_MAX_BYTES).toBe(20_971_520);
  });
});

describe("isMarkdown", () => {
  it.each([
    ["a.md", null, true],
    ["a.MARKDOWN", null, true],
    ["a.txt", "text/markdown; charset=utf-8", true],
    ["a.txt", "text/plain", false],
  ])("%s %s → %s", (n, t, v) => expect(isMarkdown(n, t)).toBe(v));
});
