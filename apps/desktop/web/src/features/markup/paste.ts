// Tables pasted from spreadsheets and web pages become Markdown tables with merged-cell markers.
import { kMaxSpanCells } from "./tree_passes";
import { kTexts } from "./texts";

/** The few clipboard calls the conversion needs (a DataTransfer satisfies it). */
export interface ClipboardLike {
  getData(type: string): string;
}

export type PasteResult = { table: string } | { error: string } | null;

interface Cell {
  text: string;
  cols: number;
  rows: number;
}

const kMaxHtmlChars = 8_000_000;
const kBlockTags = new Set([
  "ADDRESS", "ARTICLE", "ASIDE", "BLOCKQUOTE", "DD", "DIV", "DL", "DT", "FIGCAPTION", "FIGURE", "FOOTER",
  "H1", "H2", "H3", "H4", "H5", "H6", "HEADER", "HR", "LI", "MAIN", "NAV", "OL", "P", "PRE", "SECTION", "UL",
]);

const codePoints = (text: string) => Array.from(text).length;

function spanOf(cell: Element, name: string, remaining: number): number {
  const raw = cell.getAttribute(name);
  if (raw === null) return 1;
  const n = Number.parseInt(raw, 10);
  if (!Number.isFinite(n) || n < 0) return 1;
  // A row span of 0 reaches the end of the table.
  if (n === 0) return name === "rowspan" ? remaining : 1;
  return n;
}

function fromHtml(html: string): Cell[][] | null {
  const doc = new DOMParser().parseFromString(html, "text/html");
  const table = Array.from(doc.querySelectorAll("table")).find((t) => t.querySelector("tr"));
  if (!table) return null;
  for (const el of Array.from(table.querySelectorAll("style, script, template"))) el.remove();
  for (const br of Array.from(table.querySelectorAll("br"))) br.replaceWith(doc.createTextNode("\n"));
  for (const el of Array.from(table.querySelectorAll("*"))) if (kBlockTags.has(el.tagName)) el.after(doc.createTextNode("\n"));
  const rows = Array.from(table.querySelectorAll("tr")).filter((tr) => tr.closest("table") === table);
  return rows.map((tr, r) =>
    Array.from(tr.children)
      .filter((c) => c.tagName === "TD" || c.tagName === "TH")
      .map((cell) => ({
        text: (cell.textContent ?? "").replace(/\u00a0/g, " ").trim(),
        cols: spanOf(cell, "colspan", 1),
        rows: spanOf(cell, "rowspan", rows.length - r),
      })),
  );
}

function fromTsv(plain: string): Cell[][] {
  const text = plain.replace(/\r\n?/g, "\n").replace(/\n$/, "");
  const rows: Cell[][] = [];
  let row: Cell[] = [];
  let field = "";
  let quoted = false;
  let atStart = true;
  const endCell = () => {
    row.push({ text: field, cols: 1, rows: 1 });
    field = "";
    atStart = true;
  };
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (quoted) {
      if (ch !== '"') field += ch;
      else if (text[i + 1] === '"') {
        field += '"';
        i++;
      } else quoted = false;
      continue;
    }
    if (ch === '"' && atStart) {
      quoted = true;
      atStart = false;
    } else if (ch === "\t") endCell();
    else if (ch === "\n") {
      endCell();
      rows.push(row);
      row = [];
    } else {
      field += ch;
      atStart = false;
    }
  }
  endCell();
  rows.push(row);
  return rows;
}

const escapeCell = (text: string) => text.replace(/[\\`*_~[\]<>|&]/g, "\\$&");

function layOut(rows: Cell[][]): string | { error: string } {
  const grid = new Map<number, string>();
  const key = (r: number, c: number) => r * kMaxSpanCells + c;
  let width = 0;
  for (let r = 0; r < rows.length; r++) {
    let c = 0;
    for (const cell of rows[r] ?? []) {
      while (grid.has(key(r, c))) c++;
      const down = Math.min(cell.rows, rows.length - r);
      // Checked before filling, so a huge span costs nothing.
      width = Math.max(width, c + cell.cols);
      if (width * rows.length > kMaxSpanCells) return { error: kTexts.tableTooLarge };
      for (let y = r; y < r + down; y++)
        for (let x = c; x < c + cell.cols; x++) {
          if (grid.has(key(y, x))) return { error: kTexts.badMerge };
          grid.set(key(y, x), "");
        }
      const marker = cell.cols > 1 || down > 1 ? `[](#span-${cell.cols}x${down})` : "";
      const text = escapeCell(cell.text).replace(/(?<!\\)\|/g, "\\|").replace(/\n/g, "<br>");
      grid.set(key(r, c), marker + text);
      c += cell.cols;
    }
  }
  const lines: string[] = [];
  for (let r = 0; r < rows.length; r++) {
    const cells = Array.from({ length: width }, (_, c) => grid.get(key(r, c)) ?? "");
    lines.push(`| ${cells.join(" | ")} |`);
    if (r === 0) lines.push(`| ${Array.from({ length: width }, () => "---").join(" | ")} |`);
  }
  return lines.join("\n");
}

/** The pasted table as Markdown, null when the paste is not a table, or the reason it is refused. */
export function convertPaste(data: ClipboardLike, limit: number): PasteResult {
  const plain = data.getData("text/plain") ?? "";
  const html = data.getData("text/html") ?? "";
  if (!plain.includes("\t") && !/<table[\s>]/i.test(html)) return null;
  if (plain.length > limit * 2 || html.length > kMaxHtmlChars) return { error: kTexts.tableTooLarge };
  const rows = (html ? fromHtml(html) : null) ?? fromTsv(plain);
  const only = rows.length === 1 ? rows[0] : undefined;
  if (only && only.length < 2 && (only[0]?.text ?? "") === "") return null;
  const table = layOut(rows);
  if (typeof table !== "string") return table;
  return codePoints(table) > limit ? { error: kTexts.tableTooLarge } : { table };
}

/** The composer's text with a converted table put in place of the selection, and the caret after it. */
export function insertTable(value: string, start: number, end: number, table: string, limit: number): { text: string; caret: number } | { error: string } {
  const before = value.slice(0, start);
  const head = `${before}${before ? "\n\n" : ""}${table}\n\n`;
  const text = head + value.slice(end);
  if (codePoints(text.trim()) > limit) return { error: kTexts.overLimit(limit) };
  return { text, caret: head.length };
}
