// People administration without the screens: employment records and their rules, the
// registration and edit bodies, and the bulk grid's paste, validation and save body.
import type { Id, Member } from "../../state";
import { T } from "./texts";

export interface EmploymentRecord {
  id: Id;
  hire_date: string | null;
  resignation_date: string | null;
  is_disabled: boolean;
}

export type EmploymentStatus = "재직" | "계정 정지" | "퇴사";

export function employmentStatus(r: EmploymentRecord): EmploymentStatus {
  if (r.resignation_date) return "퇴사";
  return r.is_disabled ? "계정 정지" : "재직";
}

/** The calendar date in UTC+9, the day every employment rule counts from. */
export function todayKst(now: number): string {
  return new Date(now + 9 * 3_600_000).toISOString().slice(0, 10);
}

const pad = (n: number) => String(n).padStart(2, "0");

/** A hire date typed as YYYYMMDD or Y-M-D (with "-", "." or "/"), as "YYYY-MM-DD", or null. */
export function parseHireDate(text: string): string | null {
  const t = text.trim();
  const m = /^(\d{4})(\d{2})(\d{2})$/.exec(t) ?? /^(\d{4})[-./]\s*(\d{1,2})[-./]\s*(\d{1,2})\.?$/.exec(t);
  if (!m) return null;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (y < 1900 || y > 2200 || mo < 1 || mo > 12 || d < 1) return null;
  const date = new Date(Date.UTC(y, mo - 1, d));
  if (date.getUTCMonth() !== mo - 1) return null;
  return `${y}-${pad(mo)}-${pad(d)}`;
}

// Registration and edits -------------------------------------------------------------------

export interface Registration {
  display_name: string;
  username: string;
  email: string;
  password: string;
  phone: string;
  mobile: string;
  job_grade: string;
  hire_date: string;
}

export const emptyRegistration = (): Registration => ({ display_name: "", username: "", email: "", password: "", phone: "", mobile: "", job_grade: "", hire_date: "" });

/** The "create_user" request: optional values trimmed and left out when empty. */
export function createUserRequest(f: Registration): Record<string, unknown> {
  const req: Record<string, unknown> = { email: f.email.trim(), username: f.username.trim(), display_name: f.display_name.trim(), password: f.password, temporary_password: true };
  for (const key of ["job_grade", "phone", "mobile", "hire_date"] as const) {
    const v = f[key].trim();
    if (v !== "") req[key] = v;
  }
  return req;
}

export type ContactKey = "job_grade" | "title" | "phone" | "mobile";
export const kContactKeys: readonly ContactKey[] = ["job_grade", "title", "phone", "mobile"];

export const profileValue = (m: Member | undefined, key: string): string => {
  const v = m?.profile?.[key];
  return typeof v === "string" ? v : "";
};

/** Only the fields that differ from the profile. */
export function changedContact(m: Member, draft: Record<ContactKey, string>): Partial<Record<ContactKey, string>> {
  const out: Partial<Record<ContactKey, string>> = {};
  for (const key of kContactKeys) if (draft[key] !== profileValue(m, key)) out[key] = draft[key];
  return out;
}

export function matchesStaff(m: Member, query: string, department: string): boolean {
  const q = query.trim().toLowerCase();
  if (q === "") return true;
  return [m.user.display_name, m.user.username, profileValue(m, "email"), department, profileValue(m, "job_grade"), profileValue(m, "title")].some((f) => f.toLowerCase().includes(q));
}

// Employment editor ------------------------------------------------------------------------

export type Choice = "재직" | "계정 정지" | "퇴사" | "재입사";

export interface EmploymentDraft {
  choice: Choice;
  /** The hire date, or the rehire date for "재입사". */
  date: string;
  resignation: string;
}

export function initialDraft(r: EmploymentRecord, today: string): EmploymentDraft {
  return { choice: employmentStatus(r), date: r.hire_date ?? "", resignation: r.resignation_date ?? today };
}

export function choices(r: EmploymentRecord): { value: Choice; label: string }[] {
  if (r.resignation_date) return [{ value: "재직", label: "퇴사 취소 (재직)" }, { value: "퇴사", label: "퇴사" }, { value: "재입사", label: "재입사" }];
  return [{ value: "재직", label: "재직" }, { value: "계정 정지", label: "계정 정지" }, { value: "퇴사", label: "퇴사" }];
}

/** Picking a status: a rehire starts today, anything else goes back to the recorded hire date. */
export function choose(r: EmploymentRecord, draft: EmploymentDraft, choice: Choice, today: string): EmploymentDraft {
  if (!r.resignation_date) return { ...draft, choice };
  return { ...draft, choice, date: choice === "재입사" ? today : (r.hire_date ?? "") };
}

export interface EmploymentView {
  target: EmploymentRecord;
  statusChanged: boolean;
  changed: boolean;
  label: string;
  danger: boolean;
  error: string | null;
  hint: string | null;
  dateLabel: string;
  dateMax: string;
  dateDisabled: boolean;
  rehire: boolean;
}

export function employmentView(r: EmploymentRecord, d: EmploymentDraft, today: string): EmploymentView {
  const resigned = Boolean(r.resignation_date);
  const rehire = d.choice === "재입사";
  const target: EmploymentRecord = {
    id: r.id,
    hire_date: d.date || null,
    resignation_date: d.choice === "퇴사" ? d.resignation || null : null,
    is_disabled: d.choice === "퇴사" || d.choice === "계정 정지",
  };
  const from = employmentStatus(r);
  const statusChanged = rehire || d.choice !== from;
  let label = "인사정보 저장";
  if (statusChanged) {
    if (rehire) label = "재입사 처리";
    else if (d.choice === "퇴사") label = "퇴사 처리";
    else if (d.choice === "계정 정지") label = "계정 정지";
    else label = resigned ? "퇴사 취소" : "계정 활성화";
  }
  const changed = statusChanged || target.hire_date !== r.hire_date || target.resignation_date !== r.resignation_date || target.is_disabled !== r.is_disabled;
  let error: string | null = null;
  if (d.choice === "퇴사" && (!d.resignation || d.resignation > today || (d.date !== "" && d.resignation < d.date))) error = T.resignationRule;
  if (rehire && (!d.date || d.date > today || (r.resignation_date !== null && d.date <= r.resignation_date))) error = T.rehireRule;
  let hint: string | null = null;
  if (statusChanged) hint = target.is_disabled ? T.hintDisabled : rehire ? T.hintRehire : T.hintBack;
  return {
    target,
    statusChanged,
    changed,
    label,
    danger: statusChanged && target.is_disabled,
    error,
    hint,
    dateLabel: rehire ? "재입사일" : "입사일",
    dateMax: rehire ? today : "2200-12-31",
    dateDisabled: resigned && d.choice === "재직",
    rehire,
  };
}

export function confirmText(name: string, v: EmploymentView): string {
  const extra = v.label === "퇴사 처리" && v.target.resignation_date ? ` · ${v.target.resignation_date}` : "";
  return `${name} 님의 상태를 변경할까요? (${v.label}${extra})`;
}

// Bulk grid --------------------------------------------------------------------------------

export type GridKey = "job_grade" | "hire_date" | "title" | "phone" | "mobile" | "display_name" | "department";

export const kGridColumns: readonly { key: GridKey; label: string; limit: number }[] = [
  { key: "job_grade", label: "직급", limit: 40 },
  { key: "hire_date", label: "입사일", limit: 10 },
  { key: "title", label: "직책", limit: 80 },
  { key: "phone", label: "전화번호", limit: 40 },
  { key: "mobile", label: "휴대전화", limit: 40 },
  { key: "display_name", label: "이름", limit: 64 },
  { key: "department", label: "부서", limit: 80 },
];

export const kBulkLimit = 500;

export interface GridRow {
  id: Id;
  username: string;
  current: Record<GridKey, string>;
  resignation: string | null;
  /** The unit's name for a person placed in a unit: the department is not editable then. */
  unitName: string | null;
}

export type GridEdits = Record<Id, Partial<Record<GridKey, string>>>;

export function gridRow(m: Member, record: EmploymentRecord | undefined, unitName: string | null): GridRow {
  return {
    id: m.user.id,
    username: m.user.username,
    current: {
      job_grade: profileValue(m, "job_grade"),
      hire_date: record?.hire_date ?? "",
      title: profileValue(m, "title"),
      phone: profileValue(m, "phone"),
      mobile: profileValue(m, "mobile"),
      display_name: m.user.display_name,
      department: unitName ?? profileValue(m, "department"),
    },
    resignation: record?.resignation_date ?? null,
    unitName,
  };
}

/** Whether a typed cell changes the stored value. */
export function cellChanged(row: GridRow, key: GridKey, typed: string | undefined): boolean {
  if (typed === undefined) return false;
  const t = typed.trim();
  if (t === "") return false;
  return (key === "hire_date" ? (parseHireDate(t) ?? t) : t) !== row.current[key];
}

// eslint-disable-next-line no-control-regex
const kControl = /[\u0000-\u001f\u007f-\u009f]/;

/** The failure text of one cell, or null. */
export function cellError(row: GridRow, key: GridKey, typed: string | undefined): string | null {
  if (!cellChanged(row, key, typed)) return null;
  const value = (typed ?? "").trim();
  const column = kGridColumns.find((c) => c.key === key) ?? { label: key, limit: Infinity };
  if (key === "hire_date") {
    const date = parseHireDate(value);
    if (date === null) return `@${row.username} 입사일을 확인하세요. 예) 20240301`;
    if (row.resignation && date > row.resignation) return `@${row.username} 입사일이 퇴사일보다 늦습니다.`;
    return null;
  }
  if ([...value].length > column.limit || kControl.test(value)) return `@${row.username} ${column.label}은 줄바꿈 없이 ${column.limit}자까지 입력하세요.`;
  return null;
}

export function firstGridError(rows: readonly GridRow[], edits: GridEdits): string | null {
  for (const row of rows) {
    for (const c of kGridColumns) {
      const e = cellError(row, c.key, edits[row.id]?.[c.key]);
      if (e) return e;
    }
  }
  return null;
}

export type PasteResult = { edits: GridEdits } | { error: string };

/** Pastes a tab-separated block at a cell; blank cells keep what is there. */
export function pasteBlock(rows: readonly GridRow[], edits: GridEdits, text: string, startRow: number, startCol: number): PasteResult {
  let body = text.replace(/\r\n?/g, "\n");
  if (body.endsWith("\n")) body = body.slice(0, -1);
  const lines = body.split("\n").map((l) => l.split("\t"));
  const width = Math.max(...lines.map((l) => l.length));
  if (startRow < 0 || startCol < 0 || startRow + lines.length > rows.length || startCol + width > kGridColumns.length) return { error: T.pasteRange };
  const next: GridEdits = { ...edits };
  for (const [r, cells] of lines.entries()) {
    const row = rows[startRow + r];
    if (!row) continue;
    for (const [c, value] of cells.entries()) {
      const key = kGridColumns[startCol + c]?.key;
      if (!key || value.trim() === "") continue;
      if (key === "department" && row.unitName !== null) {
        if (value.trim() !== row.unitName) return { error: `@${row.username} 부서는 조직도에서만 변경할 수 있어 붙여넣지 않았습니다.` };
        continue;
      }
      next[row.id] = { ...next[row.id], [key]: value };
    }
  }
  return { edits: next };
}

/** One entry per changed person: each changed column with its previous and new value. */
export function bulkBody(rows: readonly GridRow[], edits: GridEdits): Record<string, unknown>[] {
  const out: Record<string, unknown>[] = [];
  for (const row of rows) {
    const entry: Record<string, unknown> = { id: row.id };
    for (const c of kGridColumns) {
      const typed = edits[row.id]?.[c.key];
      if (!cellChanged(row, c.key, typed)) continue;
      const value = (typed ?? "").trim();
      entry[c.key] = { previous: row.current[c.key], value: c.key === "hire_date" ? (parseHireDate(value) ?? value) : value };
    }
    if (Object.keys(entry).length > 1) out.push(entry);
  }
  return out;
}
