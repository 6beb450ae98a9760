import { describe, expect, it } from "vitest";
import { choose } from "./library_view";
import { tsvToMarkdown } from "./rich_editor";

const file = (name: string, size: number, lastModified = 1) => new File([new Uint8Array(size)], name, { lastModified });

describe("library files", () => {
  it("sets aside repeats, empty and too large files, one document per file", () => {
    const picks = choose(choose([], [file("규정.pdf", 10)]), [file("규정.pdf", 10), file("빈.txt", 0), file("양식.doc", 5)]);
    expect(picks.map((p) => [p.title, p.problem])).toEqual([
      ["규정", null], ["규정", " · 이미 선택한 파일입니다."], ["빈", " · 빈 파일입니다."], ["양식", null],
    ]);
    const big = { name: "큰.pdf", size: 20 * 1024 * 1024 + 1, lastModified: 1 } as File;
    expect(choose([], [big])[0]?.problem).toBe(" · 20MB를 초과합니다.");
  });
});

describe("pasting a spreadsheet", () => {
  it.each([
    ["이름\t금액\n식비\t12000\n", "| 이름 | 금액 |\n| --- | --- |\n| 식비 | 12000 |"],
    ["a|b\tc\r\n1\t2", "| a\\|b | c |\n| --- | --- |\n| 1 | 2 |"],
    ["한 줄짜리 글", null],
    ["a\tb\nc", null],
  ])("%j", (text, md) => expect(tsvToMarkdown(text)).toBe(md));
});
