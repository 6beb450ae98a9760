import { describe, expect, it } from "vitest";
import { insertCandidate, matchScore, queryAt, rank } from "./autocomplete";
import { applyFormat, type FormatKey } from "./format";

// Selection marked with [ and ] in the input, caret or selection in the output likewise.
const mark = (e: { text: string; start: number; end: number }) =>
  e.start === e.end ? e.text.slice(0, e.start) + "|" + e.text.slice(e.start) : e.text.slice(0, e.start) + "[" + e.text.slice(e.start, e.end) + "]" + e.text.slice(e.end);
const run = (input: string, key: FormatKey) => {
  const start = input.indexOf("[");
  const end = input.indexOf("]") - 1;
  const text = input.replace("[", "").replace("]", "");
  const out = applyFormat(text, start, end, key);
  return out && mark(out);
};

describe("format bar", () => {
  it.each<[FormatKey, string, string]>([
    ["bold", "a [b] c", "a **b**| c"],
    ["bold", "a [] c", "a **|** c"],
    ["italic", "[x]", "_x_|"],
    ["strike", "[x]", "~~x~~|"],
    ["code", "[]", "`|`"],
    ["link", "[글]", "[글](https://)|"],
    ["bullet", "one\ntw[o]", "one\n- two|"],
    ["quote", "[x]", "> x|"],
    ["checklist", "a\n[]", "a\n- [ ] |"],
    ["codeBlock", "[]", "```\n|\n```\n\n"],
    ["codeBlock", "앞[x]", "앞\n\n```\nx\n```\n\n|"],
    ["table", "[]", "| [항목] | 내용 |\n| --- | --- |\n| 항목 1 | 값 1 |\n| 항목 2 | 값 2 |\n\n"],
  ])("%s on %j", (key, input, expected) => {
    expect(run(input, key)).toBe(expected);
  });

  it("refuses a result over 4,000 characters", () => {
    expect(applyFormat("가".repeat(3_999), 0, 0, "bold")).toBeNull();
    expect(applyFormat("가".repeat(3_996), 0, 0, "bold")).not.toBeNull();
  });
});

describe("autocomplete", () => {
  it.each<[string, boolean, ReturnType<typeof queryAt>]>([
    ["hi @Kim", false, { mode: "mention", from: 3, query: "kim" }],
    ["@", false, { mode: "mention", from: 0, query: "" }],
    ["mail a@b", false, null],
    ["@@x", false, null],
    ["/po", false, { mode: "command", from: 0, query: "po" }],
    ["/po", true, null],
    ["/po x", false, null],
  ])("%j (replying %s)", (text, replying, expected) => {
    expect(queryAt(text, text.length, replying)).toEqual(expected);
  });

  it.each<[string, string, number | null]>([
    ["김민지", "김민지", 0],
    ["김민지", "김", 1],
    ["김민지", "민", 2],
    ["김민지", "ㄱㅁㅈ", 3],
    ["김민지", "ㄱㅁ", 4],
    ["김민지", "ㅁㅈ", 5],
    ["김민지", "김ㅁ", 4],
    ["김민지", "ㅂ", null],
    ["minji", "x", null],
  ])("%s ~ %s", (name, query, score) => {
    expect(matchScore(name, query)).toBe(score);
  });

  it("ranks by the better name, ties in list order", () => {
    const c = (label: string, ...names: string[]) => ({ item: { label, insert: label }, names });
    const list = [c("ai", "ai"), c("김민지", "김민지", "minji"), c("민수", "민수", "minsu"), c("디자인", "디자인", "design")];
    expect(rank(list, "min").map((x) => x.label)).toEqual(["김민지", "민수"]);
    expect(rank(list, "ㅁ").map((x) => x.label)).toEqual(["민수", "김민지"]);
    expect(rank(list, "").map((x) => x.label)).toEqual(["ai", "김민지", "민수", "디자인"]);
  });

  it.each([
    ["hi @ki", 6, 3, "@kim ", "hi @kim |"],
    ["hi @ki, 안녕", 6, 3, "@kim ", "hi @kim|, 안녕"],
    ["hi @ki 안녕", 6, 3, "@kim ", "hi @kim |안녕"],
  ])("insert into %j", (text, caret, from, insert, expected) => {
    const out = insertCandidate(text, caret, from, insert);
    expect(out.text.slice(0, out.caret) + "|" + out.text.slice(out.caret)).toBe(expected);
  });
});
