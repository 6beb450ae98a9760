// Markdown formatting applied to the composer's text and selection.
export type FormatKey = "bold" | "italic" | "strike" | "code" | "link" | "bullet" | "quote" | "codeBlock" | "checklist" | "table";

export const kMaxChars = 4_000;

export interface Edit {
  text: string;
  start: number;
  end: number;
}

const kInline: Partial<Record<FormatKey, [string, string]>> = {
  bold: ["**", "**"],
  italic: ["_", "_"],
  strike: ["~~", "~~"],
  code: ["`", "`"],
  link: ["[", "](https://)"],
};
const kLine: Partial<Record<FormatKey, string>> = { bullet: "- ", quote: "> ", checklist: "- [ ] " };
const kTableHead = "항목";
const kTable = `| ${kTableHead} | 내용 |\n| --- | --- |\n| 항목 1 | 값 1 |\n| 항목 2 | 값 2 |`;

export const codePoints = (text: string) => Array.from(text).length;

/** The text and selection after formatting, or null when the result would be too long. */
export function applyFormat(text: string, start: number, end: number, key: FormatKey): Edit | null {
  const before = text.slice(0, start);
  const selected = text.slice(start, end);
  const after = text.slice(end);
  let out: Edit;
  const inline = kInline[key];
  const line = kLine[key];
  if (inline) {
    const [open, close] = inline;
    const caret = selected ? start + open.length + selected.length + close.length : start + open.length;
    out = { text: before + open + selected + close + after, start: caret, end: caret };
  } else if (line) {
    const lineStart = before.lastIndexOf("\n") + 1;
    out = { text: text.slice(0, lineStart) + line + text.slice(lineStart), start: end + line.length, end: end + line.length };
  } else {
    // Blocks stand apart: a blank line before (unless at the very start) and after.
    const lead = before === "" ? "" : before.endsWith("\n\n") ? "" : before.endsWith("\n") ? "\n" : "\n\n";
    if (key === "codeBlock") {
      const block = "```\n" + selected + "\n```";
      const head = before + lead + block + "\n\n";
      const caret = selected ? head.length : (before + lead + "```\n").length;
      out = { text: head + after, start: caret, end: caret };
    } else {
      const head = before + selected + lead + kTable + "\n\n";
      const word = (before + selected + lead).length + 2;
      out = { text: head + after, start: word, end: word + kTableHead.length };
    }
  }
  return codePoints(out.text.trim()) > kMaxChars ? null : out;
}
