// Contact export: choosing rows and building the file content for every target format. The
// workbook writer is loaded only when an Excel file is made.
import type { Id, Member, OrgUnit } from "../../state";
import { isActive, koCollator, profileText, subtree, unitMap, unitPath } from "./tree";
import { T } from "./texts";

export type ExportFormat = "excel" | "google" | "outlook" | "classic" | "legacy" | "mac" | "apple" | "csv";
export type FileKind = "xlsx" | "csv" | "cp949" | "vcf";
export type Encoding = "csv" | "cp949";

export interface ContactRow {
  name: string;
  department: string;
  title: string;
  email: string;
  phone: string;
  mobile: string;
}

export interface ExportOptions {
  format: ExportFormat;
  company: string;
  language: "ko" | "en";
  encoding: Encoding;
  phone: boolean;
  mobile: boolean;
  googleLabel: string;
}

export const defaultOptions = (): ExportOptions => ({
  format: "excel",
  company: "탐셀",
  language: "ko",
  encoding: "csv",
  phone: true,
  mobile: false,
  googleLabel: "사내 연락처",
});

export const kFormats: readonly ExportFormat[] = ["excel", "google", "outlook", "classic", "legacy", "mac", "apple", "csv"];
export const isOutlook = (f: ExportFormat) => f === "outlook" || f === "classic" || f === "legacy";
export const kGooglePart = 3_000;

/** "all", "search", "unassigned" or a unit id. */
export type Scope = string;

export function selectRows(members: readonly Member[], units: readonly OrgUnit[], scope: Scope, searchIds: readonly Id[] | null, withChildren: boolean): ContactRow[] {
  const byId = unitMap(units);
  const active = members.filter(isActive);
  const unitOf = (m: Member) => {
    const id = m.profile?.org_unit_id;
    return id && byId.has(id) ? id : null;
  };
  let chosen: Member[];
  if (scope === "all") chosen = active;
  else if (scope === "search") {
    const ids = new Set(searchIds ?? []);
    chosen = active.filter((m) => ids.has(m.user.id));
  } else if (scope === "unassigned") chosen = active.filter((m) => unitOf(m) === null);
  else {
    const within = withChildren ? subtree(units, scope) : new Set([scope]);
    chosen = active.filter((m) => {
      const u = unitOf(m);
      return u !== null && within.has(u);
    });
  }
  const rows = chosen.map((m): ContactRow => {
    const path = unitPath(byId, unitOf(m));
    return {
      name: m.user.display_name,
      department: path.length > 0 ? path.map((u) => u.name).join(" / ") : profileText(m, "department"),
      title: profileText(m, "title"),
      email: profileText(m, "email"),
      phone: profileText(m, "phone"),
      mobile: profileText(m, "mobile"),
    };
  });
  return rows.sort((a, b) => koCollator.compare(a.department, b.department) || koCollator.compare(a.name, b.name));
}

/** The rows split into the files a format allows (only Google contacts are split). */
export function splitParts(rows: readonly ContactRow[], format: ExportFormat): ContactRow[][] {
  if (format !== "google" || rows.length <= kGooglePart) return [rows.slice()];
  const parts: ContactRow[][] = [];
  for (let i = 0; i < rows.length; i += kGooglePart) parts.push(rows.slice(i, i + kGooglePart));
  return parts;
}

// vCard ---------------------------------------------------------------------------------------

const vEscape = (v: string) => v.replace(/\\/g, "\\\\").replace(/\r\n|\r|\n/g, "\\n").replace(/[;,]/g, (c) => `\\${c}`);
const utf8Size = (cp: number) => (cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4);

/** Folds one content line so no physical line exceeds 75 bytes, never inside a character. */
export function foldLine(line: string): string {
  const out: string[] = [];
  let current = "";
  let bytes = 0;
  for (const ch of line) {
    const size = utf8Size(ch.codePointAt(0) ?? 0);
    if (bytes + size > 75) {
      out.push(current);
      current = " ";
      bytes = 1;
    }
    current += ch;
    bytes += size;
  }
  out.push(current);
  return out.join("\r\n") + "\r\n";
}

export function buildVcards(rows: readonly ContactRow[], o: ExportOptions): string {
  return rows
    .map((r) => {
      const company = o.company.trim();
      const org = company !== "" || r.department !== "" ? `ORG:${vEscape(company)}${r.department ? `;${vEscape(r.department)}` : ""}` : "";
      const lines = [
        "BEGIN:VCARD",
        "VERSION:3.0",
        `N:;${vEscape(r.name)};;;`,
        `FN:${vEscape(r.name)}`,
        org,
        r.title && `TITLE:${vEscape(r.title)}`,
        r.email && `EMAIL;TYPE=INTERNET,WORK:${vEscape(r.email)}`,
        o.phone && r.phone ? `TEL;TYPE=WORK,VOICE:${vEscape(r.phone)}` : "",
        o.mobile && r.mobile ? `TEL;TYPE=CELL,VOICE:${vEscape(r.mobile)}` : "",
        "END:VCARD",
      ];
      return lines.filter((l) => l !== "").map(foldLine).join("");
    })
    .join("");
}

// Tables --------------------------------------------------------------------------------------

export interface Table {
  header: string[];
  rows: string[][];
  /** Column indexes that hold telephone numbers. */
  phoneColumns: Set<number>;
}

const kOutlookKo = ["이름", "회사", "부서", "직함", "전자 메일 주소", "근무지 전화", "휴대폰"];
const kOutlookEn = ["First Name", "Company", "Department", "Job Title", "E-mail Address", "Business Phone", "Mobile Phone"];
const kPlain = ["이름", "회사", "부서", "직책", "이메일", "전화번호", "휴대전화 번호"];

export function buildTable(rows: readonly ContactRow[], o: ExportOptions): Table {
  if (o.format === "google") {
    const header = ["First Name", "Organization Name", "Organization Department", "Organization Title", "Email 1 - Label", "Email 1 - Value", "Labels"];
    const pairs = Number(o.phone) + Number(o.mobile);
    for (let k = 1; k <= pairs; k++) header.push(`Phone ${k} - Label`, `Phone ${k} - Value`);
    const phoneColumns = new Set(header.flatMap((h, i) => (/^Phone \d+ - Value$/.test(h) ? [i] : [])));
    const body = rows.map((r) => {
      const row = [r.name, o.company, r.department, r.title, r.email ? "Work" : "", r.email, o.googleLabel.trim()];
      if (o.phone && r.phone) row.push("Work", r.phone);
      if (o.mobile && r.mobile) row.push("Mobile", r.mobile);
      while (row.length < header.length) row.push("");
      return row;
    });
    return { header, rows: body, phoneColumns };
  }
  const titles = isOutlook(o.format) ? (o.language === "en" ? kOutlookEn : kOutlookKo) : kPlain;
  const keep = (i: number) => (i !== 5 || o.phone) && (i !== 6 || o.mobile);
  const header = titles.filter((_, i) => keep(i));
  const body = rows.map((r) => [r.name, o.company.trim(), r.department, r.title, r.email, r.phone, r.mobile].filter((_, i) => keep(i)));
  const phoneColumns = new Set(header.map((_, i) => i).filter((i) => i >= 5));
  return { header, rows: body, phoneColumns };
}

const kFormulaStart = /^[\s\uFEFF]*[=+\-@＝＋－＠]/;
const kIntlPhone = /^\+\d[\d\s()-]*$/;

/** One CSV cell: one line, formula starts defused, quoted. */
export function csvCell(value: string, phoneColumn: boolean): string {
  let text = value.replace(/[\r\n\t]+/g, " ");
  if (kFormulaStart.test(text) && !(phoneColumn && kIntlPhone.test(text))) text = `'${text}`;
  return `"${text.replace(/"/g, '""')}"`;
}

export function toCsv(table: Table): string {
  return [table.header, ...table.rows].map((row) => row.map((cell, i) => csvCell(cell, table.phoneColumns.has(i))).join(",") + "\r\n").join("");
}

export const kColumnWidths = [18, 24, 44, 18, 36, 22, 22];
export const kSheetName = "조직도 연락처";

export interface BuiltFile {
  format: FileKind;
  content: string;
}

/** Builds the content of one file; throws the text shown in the dialog's error line. */
export async function buildFile(rows: readonly ContactRow[], o: ExportOptions): Promise<BuiltFile> {
  if (rows.length === 0) throw new Error(T.noRows);
  if (o.format === "google" && rows.length > kGooglePart) throw new Error(T.googleSplit);
  if (o.format === "apple" || o.format === "mac") return { format: "vcf", content: buildVcards(rows, o) };
  const table = buildTable(rows, o);
  if (o.format === "excel") {
    const { workbookBase64 } = await import("./xlsx");
    return { format: "xlsx", content: workbookBase64({ name: kSheetName, rows: [table.header, ...table.rows], widths: kColumnWidths.slice(0, table.header.length), headerHeight: 24 }) };
  }
  const kind: FileKind = o.format === "classic" || o.format === "legacy" ? o.encoding : "csv";
  return { format: kind, content: toCsv(table) };
}
