// Spreadsheets as plain cell texts, through the spreadsheet reader.
import * as XLSX from "xlsx";
import { isCompound, readCompound } from "./compound";
import { checkZip, isZip } from "./limits";
import type { SheetGrid } from "./types";

/** The spreadsheet reader unpacks zips and compound files without a bound of its own, so
 * they are measured against the cap first. */
export function guardWorkbook(bytes: Uint8Array): void {
  if (isZip(bytes)) checkZip(bytes);
  else if (isCompound(bytes)) readCompound(bytes);
}

/** Rows and columns a preview draws per sheet: far beyond a screen, bounded in memory. */
export const GRID_MAX_ROWS = 100_000;
export const GRID_MAX_COLS = 256;

export function sheetGrids(bytes: Uint8Array): SheetGrid[] {
  guardWorkbook(bytes);
  const book = XLSX.read(bytes, { type: "array", cellHTML: false, cellStyles: false, sheetRows: GRID_MAX_ROWS + 1 });
  return book.SheetNames.map((name) => {
    const sheet = book.Sheets[name];
    const rows: string[][] = sheet
      ? (XLSX.utils.sheet_to_json<string[]>(sheet, { header: 1, raw: false, defval: "", blankrows: true }) as string[][])
      : [];
    const truncated = rows.length > GRID_MAX_ROWS || rows.some((r) => r.length > GRID_MAX_COLS);
    const grid = rows.slice(0, GRID_MAX_ROWS).map((r) => {
      const cells = r.slice(0, GRID_MAX_COLS).map((c) => String(c ?? ""));
      while (cells.length && cells[cells.length - 1] === "") cells.pop();
      return cells;
    });
    return { name, rows: grid, truncated };
  });
}
