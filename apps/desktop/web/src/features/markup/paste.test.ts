import { describe, expect, it } from "vitest";
import { copyAddress, openerTarget } from "./addresses";
import { convertPaste, insertTable } from "./paste";

const clip = (plain: string, html = "") => ({ getData: (t: string) => (t === "text/plain" ? plain : t === "text/html" ? html : "") });
const tooLarge = { error: "표가 너무 큽니다. 복사 범위를 줄여 주세요." };
const badMerge = { error: "병합된 셀의 범위를 확인해 주세요." };
const grid = (cols: number, rows: number) => Array.from({ length: rows }, () => Array(cols).fill("x").join("\t")).join("\n");

describe("convertPaste", () => {
  it.each([
    ["single cell, no tab", clip("hello"), null],
    ["empty single cell", clip("\t"), { table: "|  |  |\n| --- | --- |" }],
    ["tsv with CRLF and final LF", clip("a\tb\r\nc\td\r\n"), { table: "| a | b |\n| --- | --- |\n| c | d |" }],
    ["quoted fields", clip('"x\ny"\t"say ""hi"""\na"b\tc'), { table: '| x<br>y | say "hi" |\n| --- | --- |\n| a"b | c |' }],
    ["escapes", clip("*a*|b\t<i>&`_~[\\]"), { table: "| \\*a\\*\\|b | \\<i\\>\\&\\`\\_\\~\\[\\\\\\] |\n| --- | --- |" }],
    ["html 3x3, first cell spans two columns", clip("", '<table><tr><td colspan="2">A&nbsp;B</td><td>c</td></tr><tr><td>1</td><td>2</td><td>3</td></tr><tr><td>4</td><td>5</td><td>6</td></tr></table>'),
      { table: "| [](#span-2x1)A B |  | c |\n| --- | --- | --- |\n| 1 | 2 | 3 |\n| 4 | 5 | 6 |" }],
    ["html row span clipped, breaks, no script", clip("a\tb", "<style>x</style><table><tr><td rowspan=5>a<br>b<script>x</script></td><td><p>p</p>q</td></tr><tr><td>c</td></tr></table>"),
      { table: "| [](#span-1x2)a<br>b | p<br>q |\n| --- | --- |\n|  | c |" }],
    ["overlapping spans", clip("", "<table><tr><td>a</td><td rowspan=2>b</td></tr><tr><td colspan=2>c</td></tr></table>"), badMerge],
    ["80 x 70 cells", clip(grid(80, 70)), tooLarge],
    ["plain text over twice the limit", clip("a\tb".repeat(3000)), tooLarge],
    ["huge span", clip("", '<table><tr><td colspan="1000" rowspan="60000">a</td></tr><tr><td>b</td></tr></table>'), tooLarge],
  ])("%s", (_, data, expected) => {
    expect(convertPaste(data, 4_000)).toEqual(expected);
  });

  it("fails when the table text exceeds the limit", () => {
    expect(convertPaste(clip("a\tb"), 12)).toEqual(tooLarge);
  });

  it("inserts with blank lines and checks the limit", () => {
    expect(insertTable("앞 뒤", 1, 2, "| a |", 100)).toEqual({ text: "앞\n\n| a |\n\n뒤", caret: 10 });
    expect(insertTable("", 0, 0, "| a |", 100)).toEqual({ text: "| a |\n\n", caret: 7 });
    expect(insertTable("x".repeat(4_000), 0, 0, "| a |", 4_000)).toEqual({ error: "입력 한도 4,000자를 넘습니다. 표의 범위를 줄여 주세요." });
  });
});

describe("link addresses", () => {
  it.each([
    ["https://a.test/x?y#z", "https://a.test/x?y#z", "https://a.test/x?y#z"],
    ["mailto:a%40b.test?subject=%ED%9A%8C%EC%9D%98&attach=/etc/passwd&BCC=c@d.test#f", "a@b.test", "mailto:a@b.test?subject=%ED%9A%8C%EC%9D%98&bcc=c%40d.test"],
    ["mailto:%E0%A4%A?body=%", "%E0%A4%A", "mailto:%25E0%25A4%25A?body=%25"],
    ["mailto: a@b.test%0A ", "a@b.test", "mailto:a@b.test"],
    ["javascript:alert(1)", null, null],
    ["tel:123", null, null],
    ["#color-ff0000", null, null],
  ])("%s", (href, copy, open) => {
    expect([copyAddress(href), openerTarget(href)]).toEqual([copy, open]);
  });
});
