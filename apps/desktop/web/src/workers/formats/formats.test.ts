import { describe, expect, it } from "vitest";
import { deflateSync, zipSync } from "fflate";
import { fixture } from "../../../tests/viewer/fixtures";
import { parseHwp, paraText } from "./hwp";
import { parseHwpx, sectionParagraphs } from "./hwpx";
import { Budget, ContainerLimitError, inflateRawCapped, unzipCapped } from "./limits";
import { parsePptx, slideShapes } from "./pptx";
import { legacyShapeText } from "../legacy_text";

const texts = (ps: { text: string }[]) => ps.map((p) => p.text);
const HANGUL = ["한글 문서 미리보기", "결재 요청: 출장비 12000원", "끝."];

describe("Korean word-processor readers", () => {
  it("HWP 5.0 and HWPX give the paragraphs", () => {
    expect(texts(parseHwp(fixture("hangul.hwp")))).toEqual(HANGUL);
    expect(texts(parseHwpx(fixture("hangul.hwpx")))).toEqual(HANGUL);
  });

  it.each([
    ["password-protected HWP", () => parseHwp(fixture("hangul-password.hwp"))],
    ["HWP that is a Word file", () => parseHwp(fixture("word.doc"))],
    ["HWPX without sections", () => parseHwpx(fixture("word.docx"))],
    ["HWP cut short", () => parseHwp(fixture("hangul.hwp").subarray(0, 700))],
  ])("%s fails", (_n, read) => expect(read).toThrow());

  it("controls: eight-unit controls are skipped, tab and line break kept", () => {
    const units = [0x41, 9, 0, 0, 0, 0, 0, 0, 9, 0x42, 11, 1, 2, 3, 4, 5, 6, 11, 10, 0x43, 13];
    expect(paraText(new Uint8Array(new Uint16Array(units).buffer))).toBe("A\tB\nC");
  });

  it("HWPX paragraphs with entities, tabs and nested table cells", () => {
    const xml =
      '<hs:sec><hp:p><hp:run><hp:t>A&amp;B &#xAC00;<hp:tab/>C</hp:t></hp:run></hp:p><hp:p/>' +
      "<hp:p><hp:run><hp:tbl><hp:tc><hp:p><hp:run><hp:t>셀</hp:t></hp:run></hp:p></hp:tc></hp:tbl></hp:run></hp:p></hs:sec>";
    expect(texts(sectionParagraphs(xml))).toEqual(["A&B 가\tC", "", "셀", ""]);
  });
});

describe("OpenXML presentations", () => {
  it("slides in presentation order with their shapes' text", () => {
    const slides = parsePptx(fixture("slides.pptx"));
    expect(slides.map((s) => s.shapes.map(legacyShapeText).filter(Boolean))).toEqual([["첫 번째 슬라이드", "신제품 출시 일정"], ["두 번째 슬라이드"]]);
  });

  it("groups keep their shapes as children; paragraphs and breaks", () => {
    const xml =
      "<p:sld><p:cSld><p:spTree><p:sp><p:txBody><a:p><a:r><a:t>제</a:t></a:r><a:r><a:t>목</a:t></a:r></a:p><a:p><a:r><a:t>A</a:t></a:r><a:br/><a:r><a:t>B</a:t></a:r></a:p></p:txBody></p:sp>" +
      "<p:grpSp><p:sp><p:txBody><a:p><a:r><a:t>안</a:t></a:r></a:p></p:txBody></p:sp></p:grpSp></p:spTree></p:cSld></p:sld>";
    const shapes = slideShapes(xml);
    expect(shapes.map(legacyShapeText)).toEqual(["제목\nA\nB", "안"]);
    expect(shapes[1]?.children?.length).toBe(1);
  });

  it("a package without slides fails", () => {
    expect(() => parsePptx(fixture("word.docx"))).toThrow();
  });
});

describe("container limits", () => {
  it("raw deflate stops at the budget while inflating", () => {
    const bomb = deflateSync(new Uint8Array(8 * 1024 * 1024), { level: 9 });
    expect(() => inflateRawCapped(bomb, new Budget(1024 * 1024))).toThrow(ContainerLimitError);
    expect(inflateRawCapped(bomb, new Budget(8 * 1024 * 1024)).length).toBe(8 * 1024 * 1024);
  });

  it("the budget is shared by all entries of a zip", () => {
    const zip = zipSync({ a: new Uint8Array(600), b: new Uint8Array(600) });
    expect(() => unzipCapped(zip, () => true, new Budget(1000))).toThrow(ContainerLimitError);
    expect(unzipCapped(zip, (n) => n === "a", new Budget(1000)).get("a")?.length).toBe(600);
  });

  // Inflates up to the real cap, so it is given time on a loaded machine.
  it("the 200 MiB zip bomb stops at 128 MiB", { timeout: 60_000 }, () => {
    expect(() => unzipCapped(fixture("bomb.docx"))).toThrow(ContainerLimitError);
  });
});
