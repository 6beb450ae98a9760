// Plain text of a legacy Office file for the knowledge library.
import * as XLSX from "xlsx";
import { parseDoc } from "./formats/doc";
import { parsePpt } from "./formats/ppt";
import { guardWorkbook } from "./formats/sheet";
import type { Block, Shape } from "./formats/types";

/** Rows read per sheet and code points kept: they bound the work and the request size. */
export const LEGACY_SHEET_ROWS = 30_000;
export const LEGACY_TEXT_MAX = 300_002;

export type LegacyKey = "doc" | "ppt" | "sheet";

export function legacyKey(filename: string): LegacyKey {
  const key = filename.slice(-3).toLowerCase();
  return key === "doc" || key === "ppt" ? key : "sheet";
}

export function legacyBlockText(block: Block): string {
  if (block.type === "paragraph") return block.text;
  if (block.type === "table") {
    return block.rows
      .map((row) =>
        row.cells
          .map((cell) => (cell.blocks?.length ? cell.blocks : (cell.paragraphs ?? [])).map(legacyBlockText).join(" "))
          .join("\t"),
      )
      .join("\n");
  }
  return "";
}

export function legacyShapeText(shape: Shape): string {
  const parts = [
    (shape.paragraphs ?? []).map((p) => p.runs.map((r) => r.text).join("")).join("\n"),
    shape.wordArt ?? "",
    ...(shape.children ?? []).map(legacyShapeText),
  ];
  return parts.filter((p) => p !== "").join("\n");
}

function sheetText(bytes: Uint8Array): string {
  guardWorkbook(bytes);
  const book = XLSX.read(bytes, { type: "array", cellHTML: false, sheetRows: LEGACY_SHEET_ROWS });
  return book.SheetNames.map((name) => {
    const sheet = book.Sheets[name];
    const text = sheet ? XLSX.utils.sheet_to_csv(sheet, { FS: "\t", blankrows: false }) : "";
    return `${name}\n${text}`;
  }).join("\n\n");
}

/** The first `max` code points; a surrogate pair is never split. */
export function cutCodePoints(text: string, max = LEGACY_TEXT_MAX): string {
  if (text.length <= max) return text;
  let units = 0;
  let points = 0;
  while (units < text.length && points < max) {
    units += (text.codePointAt(units) ?? 0) > 0xffff ? 2 : 1;
    points++;
  }
  return text.slice(0, units);
}

export function extractLegacyText(bytes: Uint8Array, key: LegacyKey): string {
  let text: string;
  if (key === "doc") text = parseDoc(bytes).map(legacyBlockText).join("\n");
  else if (key === "ppt") text = parsePpt(bytes).map((slide) => slide.shapes.map(legacyShapeText).join("\n")).join("\n\n");
  else text = sheetText(bytes);
  return cutCodePoints(text.replaceAll("\0", "").trim());
}
