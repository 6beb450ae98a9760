// Word 97-2003 (.doc, .dot): the main text through the piece table, as paragraphs and
// tables (cells end in 0x07; a row ends with one more 0x07 of its own).
import { Bytes } from "./bytes";
import { readCompound } from "./compound";
import { Budget, DamagedFileError } from "./limits";
import type { Block, Paragraph, TableCell } from "./types";

const FIB_FLAGS = 0x0a;
const FLAG_ENCRYPTED = 0x0100;
const FLAG_TABLE_1 = 0x0200;
const FIB_CCP_TEXT = 0x4c;
const FIB_FC_CLX = 0x1a2;
const COMPRESSED = 0x40000000;

const cp1252 = new TextDecoder("windows-1252");
const utf16 = new TextDecoder("utf-16le");


/** The document's main text, characters 0 … ccpText, from the piece table. */
export function docText(bytes: Uint8Array, budget = new Budget()): string {
  const file = readCompound(bytes, budget);
  const wordStream = file.stream("WordDocument");
  if (!wordStream) throw new DamagedFileError("no WordDocument stream");
  const word = new Bytes(wordStream);
  if (word.u16(0) !== 0xa5ec) throw new DamagedFileError("not a Word document");
  const flags = word.u16(FIB_FLAGS);
  if (flags & FLAG_ENCRYPTED) throw new DamagedFileError("encrypted");
  const tableStream = file.stream(flags & FLAG_TABLE_1 ? "1Table" : "0Table");
  if (!tableStream) throw new DamagedFileError("no table stream");
  const table = new Bytes(tableStream);
  const ccpText = word.u32(FIB_CCP_TEXT);
  const fcClx = word.u32(FIB_FC_CLX);
  const lcbClx = word.u32(FIB_FC_CLX + 4);
  if (fcClx + lcbClx > table.length) throw new DamagedFileError("bad piece table");

  let at = fcClx;
  const end = fcClx + lcbClx;
  while (at < end && table.u8(at) === 0x01) at += 3 + table.u16(at + 1); // Prc: formatting, skipped
  if (table.u8(at) !== 0x02) throw new DamagedFileError("no piece table");
  const lcb = table.u32(at + 1);
  const plc = at + 5;
  const pieces = Math.floor((lcb - 4) / 12);
  if (pieces < 1 || plc + lcb > table.length) throw new DamagedFileError("bad piece table");
  const out: string[] = [];
  let taken = 0;
  for (let i = 0; i < pieces && taken < ccpText; i++) {
    const cpStart = table.u32(plc + i * 4);
    const cpEnd = table.u32(plc + (i + 1) * 4);
    if (cpEnd < cpStart) throw new DamagedFileError("bad piece");
    const count = Math.min(cpEnd - cpStart, ccpText - taken);
    const fcRaw = table.u32(plc + (pieces + 1) * 4 + i * 8 + 2);
    const compressed = (fcRaw & COMPRESSED) !== 0;
    const fc = compressed ? (fcRaw & ~COMPRESSED) / 2 : fcRaw;
    const size = compressed ? count : count * 2;
    const slice = word.slice(fc, fc + size);
    out.push(compressed ? cp1252.decode(slice) : utf16.decode(slice));
    taken += count;
  }
  return out.join("");
}

/** Drops field codes (0x13 code 0x14 result 0x15 → result) and special characters. */
function cleanText(raw: string): string {
  let out = "";
  const fields: boolean[] = []; // per open field: still inside its code part
  for (const ch of raw) {
    const c = ch.charCodeAt(0);
    if (c === 0x13) {
      fields.push(true);
      continue;
    }
    if (c === 0x14) {
      if (fields.length) fields[fields.length - 1] = false;
      continue;
    }
    if (c === 0x15) {
      fields.pop();
      continue;
    }
    if (fields.some((inCode) => inCode)) continue;
    if (c === 0x0b) out += "\n";
    else if (c === 0x0c) out += "\r";
    else if (c === 0x1e) out += "-";
    else if (c === 0x09 || c === 0x0d || c === 0x07 || c >= 0x20) out += ch;
    // 0x01 pictures, 0x02 note marks, 0x08 drawings, 0x1f soft hyphens: nothing to show
  }
  return out;
}

/** Splits the main text into paragraphs and tables. */
export function docBlocks(text: string): Block[] {
  const blocks: Block[] = [];
  let row: TableCell[] | null = null;
  let rows: { cells: TableCell[] }[] = [];
  let cell: Paragraph[] = [];
  let buf = "";
  const closeTable = () => {
    if (rows.length) blocks.push({ type: "table", rows });
    rows = [];
    row = null;
  };
  for (const ch of cleanText(text)) {
    if (ch === "\r") {
      if (row) cell.push({ type: "paragraph", text: buf });
      else {
        closeTable();
        blocks.push({ type: "paragraph", text: buf });
      }
      buf = "";
    } else if (ch === "\x07") {
      if (row && cell.length === 0 && buf === "") {
        // the row's own end mark after its last cell
        rows.push({ cells: row });
        row = null;
      } else {
        row ??= [];
        cell.push({ type: "paragraph", text: buf });
        row.push({ paragraphs: cell });
        cell = [];
      }
      buf = "";
    } else {
      buf += ch;
    }
  }
  if (row) rows.push({ cells: row });
  closeTable();
  if (buf !== "") blocks.push({ type: "paragraph", text: buf });
  return blocks;
}

export function parseDoc(bytes: Uint8Array): Block[] {
  return docBlocks(docText(bytes));
}
