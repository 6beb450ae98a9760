import { describe, expect, it } from "vitest";
import * as XLSX from "xlsx";
import { fixture, fixtureText } from "../../tests/viewer/fixtures";
import { ContainerLimitError } from "./formats/limits";
import type { Block, Shape } from "./formats/types";
import { cutCodePoints, extractLegacyText, LEGACY_TEXT_MAX, legacyBlockText, legacyKey, legacyShapeText } from "./legacy_text";

function book(rows: string[][]): Uint8Array {
  const b = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(b, XLSX.utils.aoa_to_sheet(rows), "시트");
  return new Uint8Array(XLSX.write(b, { type: "array", bookType: "xlsx" }) as ArrayBuffer);
}

const lines = (text: string) => text.split("\n").map((l) => l.trim()).filter(Boolean);

describe("legacy text of the fixtures", () => {
  it(".doc: paragraphs as antiword prints them, table rows as tab-joined cells", () => {
    const antiword = lines(fixtureText("word.doc.antiword.txt")).map((l) =>
      l.startsWith("|") ? l.slice(1, -1).split("|").map((c) => c.trim()).join("\t") : l,
    );
    expect(lines(extractLegacyText(fixture("word.doc"), "doc"))).toEqual(antiword);
  });

  it(".xls: each sheet's name, then its rows as xls2csv prints them", () => {
    const text = extractLegacyText(fixture("sheet.xls"), "sheet");
    expect(text.split("\n\n").map((s) => s.split("\n")[0])).toEqual(["매출", "메모"]);
    const rows = text.split("\n\n").flatMap((s) => s.split("\n").slice(1));
    expect(rows).toEqual(lines(fixtureText("sheet.xls.xls2csv.txt")));
  });

  it(".ppt: shapes on lines, slides apart by a blank line", () => {
    // catppt prints nothing for presentations LibreOffice writes; the source's texts are the reference.
    expect(extractLegacyText(fixture("slides.ppt"), "ppt")).toBe("첫 번째 슬라이드\n신제품 출시 일정\n\n두 번째 슬라이드");
  });

  it.each([
    ["a zip as Word", "word.docx", "doc"],
    ["Word as a presentation", "word.doc", "ppt"],
    ["a compound file that is not Word", "sheet.xls", "doc"],
    ["HWP as a presentation", "hangul.hwp", "ppt"],
  ] as const)("%s fails", (_n, name, key) => {
    expect(() => extractLegacyText(fixture(name), key)).toThrow();
  });

  it("the zip bomb stops at the cap", { timeout: 60_000 }, () => {
    expect(() => extractLegacyText(fixture("bomb.docx"), "sheet")).toThrow(ContainerLimitError);
  });

  it("a truncated .doc fails instead of reading past its end", () => {
    const doc = fixture("word.doc");
    expect(() => extractLegacyText(doc.subarray(0, doc.length / 2), "doc")).toThrow();
  });

  it("NUL characters are removed and white space trimmed", () => {
    expect(extractLegacyText(book([["가\u0000나"], ["  "]]), "sheet")).toBe("시트\n가나");
  });

  it("a sheet of 40,000 rows contributes its first 30,000", { timeout: 60_000 }, () => {
    const rows = extractLegacyText(book(Array.from({ length: 40_000 }, (_, i) => [`r${i + 1}`])), "sheet").split("\n");
    expect(rows.length).toBe(30_001);
    expect(rows.at(-1)).toBe("r30000");
  });
});

describe("joining rules", () => {
  it("tables: rows on lines, cells by tabs, a cell's blocks by spaces", () => {
    const table: Block = {
      type: "table",
      rows: [
        { cells: [{ paragraphs: [{ type: "paragraph", text: "a" }, { type: "paragraph", text: "b" }] }, { blocks: [{ type: "paragraph", text: "c" }] }] },
        { cells: [{ blocks: [], paragraphs: [{ type: "paragraph", text: "d" }] }, {}] },
      ],
    };
    expect(legacyBlockText(table)).toBe("a b\tc\nd\t");
  });

  it("shapes: paragraphs, word art and children, empty ones left out", () => {
    const shape: Shape = {
      paragraphs: [{ runs: [{ text: "제" }, { text: "목" }] }, { runs: [{ text: "둘" }] }],
      wordArt: "",
      children: [{ wordArt: "로고" }, {}, { children: [{ paragraphs: [{ runs: [{ text: "안" }] }] }] }],
    };
    expect(legacyShapeText(shape)).toBe("제목\n둘\n로고\n안");
  });

  it.each([
    ["report.DOC", "doc"],
    ["report.xls.ppt", "ppt"],
    ["a.xls", "sheet"],
    ["a.pptx", "sheet"],
    ["doc", "doc"],
  ] as const)("extension key of %s is %s", (name, key) => expect(legacyKey(name)).toBe(key));

  it("the cut counts code points and keeps surrogate pairs whole", () => {
    const emoji = "😀".repeat(LEGACY_TEXT_MAX + 5);
    const cut = cutCodePoints(emoji);
    expect([...cut].length).toBe(300_002);
    expect(cut.length).toBe(600_004);
    expect(cutCodePoints("a".repeat(LEGACY_TEXT_MAX - 1) + "😀😀")).toBe("a".repeat(LEGACY_TEXT_MAX - 1) + "😀");
    expect(cutCodePoints("짧음")).toBe("짧음");
  });
});
