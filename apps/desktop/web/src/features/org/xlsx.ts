// A small workbook writer: one sheet of text cells, column widths, an automatic filter over
// the used range and a taller bold first row. Every cell is an inline text cell, so nothing
// in a contact can become a formula.
import { strToU8, zipSync } from "fflate";

export interface SheetSpec {
  name: string;
  rows: string[][];
  widths: number[];
  headerHeight: number;
}

// Characters XML 1.0 cannot carry at all are dropped.
const xml = (text: string) =>
  text
    .replace(/[^\t\n\r\u0020-\uD7FF\uE000-\uFFFD\u{10000}-\u{10FFFF}]/gu, "")
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;");

export function columnName(index: number): string {
  let n = index + 1;
  let out = "";
  while (n > 0) {
    const r = (n - 1) % 26;
    out = String.fromCharCode(65 + r) + out;
    n = Math.floor((n - 1) / 26);
  }
  return out;
}

const kHead = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
const kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

function sheetXml(spec: SheetSpec): string {
  const width = Math.max(1, ...spec.rows.map((r) => r.length));
  const last = `${columnName(width - 1)}${Math.max(1, spec.rows.length)}`;
  const cols = spec.widths.map((w, i) => `<col min="${i + 1}" max="${i + 1}" width="${w}" customWidth="1"/>`).join("");
  const rows = spec.rows
    .map((row, r) => {
      const attrs = r === 0 ? ` ht="${spec.headerHeight}" customHeight="1"` : "";
      const style = r === 0 ? ' s="1"' : "";
      const cells = row.map((v, c) => `<c r="${columnName(c)}${r + 1}"${style} t="inlineStr"><is><t xml:space="preserve">${xml(v)}</t></is></c>`).join("");
      return `<row r="${r + 1}"${attrs}>${cells}</row>`;
    })
    .join("");
  return (
    `${kHead}<worksheet xmlns="${kMain}" xmlns:r="${kRel}"><dimension ref="A1:${last}"/>` +
    `<sheetViews><sheetView workbookViewId="0"><pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/></sheetView></sheetViews>` +
    `<sheetFormatPr defaultRowHeight="15"/>${cols ? `<cols>${cols}</cols>` : ""}<sheetData>${rows}</sheetData>` +
    `<autoFilter ref="A1:${last}"/></worksheet>`
  );
}

export function workbookBytes(spec: SheetSpec): Uint8Array {
  const width = Math.max(1, ...spec.rows.map((r) => r.length));
  const range = `'${spec.name.replace(/'/g, "''")}'!$A$1:$${columnName(width - 1)}$${Math.max(1, spec.rows.length)}`;
  const files: Record<string, string> = {
    "[Content_Types].xml":
      `${kHead}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">` +
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
      '<Default Extension="xml" ContentType="application/xml"/>' +
      '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>' +
      '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' +
      '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>',
    "_rels/.rels":
      `${kHead}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">` +
      '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
    "xl/workbook.xml":
      `${kHead}<workbook xmlns="${kMain}" xmlns:r="${kRel}"><sheets><sheet name="${xml(spec.name)}" sheetId="1" r:id="rId1"/></sheets>` +
      `<definedNames><definedName name="_xlnm._FilterDatabase" localSheetId="0" hidden="1">${xml(range)}</definedName></definedNames></workbook>`,
    "xl/_rels/workbook.xml.rels":
      `${kHead}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">` +
      '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>' +
      '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>',
    "xl/styles.xml":
      `${kHead}<styleSheet xmlns="${kMain}">` +
      '<fonts count="2"><font><sz val="11"/><name val="맑은 고딕"/></font><font><b/><sz val="11"/><name val="맑은 고딕"/></font></fonts>' +
      '<fills count="3"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>' +
      '<fill><patternFill patternType="solid"><fgColor rgb="FFE5E7EB"/><bgColor indexed="64"/></patternFill></fill></fills>' +
      '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>' +
      '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>' +
      '<cellXfs count="2"><xf numFmtId="49" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>' +
      '<xf numFmtId="49" fontId="1" fillId="2" borderId="0" xfId="0" applyNumberFormat="1" applyFont="1" applyFill="1" applyAlignment="1"><alignment vertical="center"/></xf></cellXfs>' +
      '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>',
    "xl/worksheets/sheet1.xml": sheetXml(spec),
  };
  const entries: Record<string, [Uint8Array, { level: 6; mtime: Date }]> = {};
  // A fixed time keeps the same rows giving the same bytes.
  const mtime = new Date(Date.UTC(2020, 0, 1));
  for (const [name, text] of Object.entries(files)) entries[name] = [strToU8(text), { level: 6, mtime }];
  return zipSync(entries);
}

export function toBase64(bytes: Uint8Array): string {
  let bin = "";
  for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(bin);
}

export const workbookBase64 = (spec: SheetSpec) => toBase64(workbookBytes(spec));
