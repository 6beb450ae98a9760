// Pure approval logic: whose turn it is, what I may do with a document, the approval line's
// rules, the submission checks, and the leave amounts (counted in half days).
import { T } from "./texts";

export type Role = "approvers" | "executors" | "recipients";
export const kRoles: Role[] = ["approvers", "executors", "recipients"];
export const kMaxPerRole = 20;

export interface Line {
  approvers: string[];
  executors: string[];
  recipients: string[];
}

export interface ApprovalDocument extends Line {
  id: string;
  title: string;
  status: "pending" | "approved" | "rejected" | "withdrawn";
  requester: string;
  current_step: number; // 1-based into approvers
  executed_by: string[];
}

/** The approver whose turn it is, for a pending document. */
export function currentApprover(doc: ApprovalDocument): string | null {
  if (doc.status !== "pending") return null;
  return doc.approvers[doc.current_step - 1] ?? null;
}

export interface Actions {
  decide: boolean;
  finalStep: boolean;
  execute: boolean;
  withdraw: boolean;
  resubmit: boolean;
}

export function documentActions(doc: ApprovalDocument, me: string): Actions {
  const decide = currentApprover(doc) === me;
  return {
    decide,
    finalStep: decide && doc.current_step === doc.approvers.length,
    execute: doc.status === "approved" && doc.executors.includes(me) && !doc.executed_by.includes(me),
    withdraw: doc.status === "pending" && doc.requester === me,
    resubmit: (doc.status === "rejected" || doc.status === "withdrawn") && doc.requester === me,
  };
}

export type StepState = "approved" | "rejected" | "current" | "waiting" | "closed";

/** The state of the approver at `index` (0-based) in the history. */
export function stepState(doc: ApprovalDocument, index: number): StepState {
  const current = doc.current_step - 1;
  if (doc.status === "approved") return "approved";
  if (index < current) return "approved";
  if (index === current) return doc.status === "pending" ? "current" : doc.status === "rejected" ? "rejected" : "closed";
  return doc.status === "pending" ? "waiting" : "closed";
}

/** Adds a person to a role, or says why not. */
export function addToLine(line: Line, role: Role, id: string, me: string): { line: Line } | { error: string } {
  if (id === me && role !== "executors") return { error: T.selfExecutorOnly };
  if (line[role].includes(id)) return { line };
  if (line[role].length >= kMaxPerRole) return { error: T.roleLimit };
  return { line: { ...line, [role]: [...line[role], id] } };
}

export function removeFromLine(line: Line, role: Role, id: string, fixed: string[]): { line: Line } | { error: string } {
  if (role === "approvers" && fixed.includes(id)) return { error: T.fixedApprover };
  return { line: { ...line, [role]: line[role].filter((x) => x !== id) } };
}

/** Fixed approvers first, in the form's order, then the chosen ones. */
export function withFixed(line: Line, fixed: string[]): Line {
  return { ...line, approvers: [...fixed, ...line.approvers.filter((x) => !fixed.includes(x))] };
}

/**
 * A saved line applied whole (`role` null) or one role only: the form's fixed approvers stay
 * first, I am left out of every role but executors, and each role keeps at most 20 people.
 */
export function applySavedLine(current: Line, saved: Line, role: Role | null, fixed: string[], me: string): Line {
  const next = { ...current };
  for (const r of role ? [role] : kRoles) {
    const people = [...new Set(saved[r])].filter((id) => r === "executors" || id !== me);
    next[r] = r === "approvers" ? withFixed({ ...next, approvers: people }, fixed).approvers : people;
    next[r] = next[r].slice(0, kMaxPerRole);
  }
  return next;
}

/** The fields an added row repeats: those of a section when the form has sections, else all. */
export function rowFields<F extends { label: string; section?: string | null }>(fields: F[]): F[] {
  const sectioned = fields.filter((f) => f.section);
  return sectioned.length > 0 ? sectioned : fields;
}

/** Whether an added row has no value in any field. */
export const emptyRow = (row: Record<string, string>) => Object.values(row).every((v) => !v.trim());

/** The service year of a hire date within a calendar year: from the anniversary to the day before the next. */
export function serviceYear(hireDate: string, year: number): { from: string; to: string; years: number } | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(hireDate);
  if (!m) return null;
  const hired = Number(m[1]);
  if (hired > year) return null;
  const month = Number(m[2]) - 1;
  const day = Number(m[3]);
  // A hire date of 29 February has its anniversary on the 28th in other years.
  const anniversary = (y: number) => new Date(Date.UTC(y, month, Math.min(day, new Date(Date.UTC(y, month + 1, 0)).getUTCDate())));
  const from = anniversary(year);
  const to = new Date(anniversary(year + 1).getTime() - 86_400_000);
  const iso = (d: Date) => d.toISOString().slice(0, 10);
  return { from: iso(from), to: iso(to), years: year - hired };
}

export interface Member {
  id: string;
  disabled?: boolean;
  bot?: boolean;
}

export interface SubmitInput {
  me: string;
  line: Line;
  members: Record<string, Member>;
  title: string;
  body: string;
  requiredMissing: boolean;
  emptyExtraRow: boolean;
  receipts: { busy: boolean; complete: boolean; present: boolean } | null;
  totalMissing: boolean;
  evidenceRequired: boolean;
  evidenceOk: boolean;
  leave: { loaded: boolean; over: boolean } | null;
}

/** The first reason a document cannot be submitted, in the order they are checked. */
export function submitProblem(s: SubmitInput): string | null {
  if (s.line.approvers.includes(s.me) || s.line.recipients.includes(s.me)) return T.selfExecutorOnly;
  const people = kRoles.flatMap((r) => s.line[r]);
  if (people.some((id) => { const m = s.members[id]; return !m || m.disabled || m.bot; })) return T.badMember;
  if (s.line.approvers.length === 0) return T.needApprover;
  if (kRoles.some((r) => s.line[r].length > kMaxPerRole)) return T.roleLimit;
  if (!s.title.trim()) return T.needTitle;
  if (!s.body.trim()) return T.needBody;
  if (s.requiredMissing) return T.needFields;
  if (s.emptyExtraRow) return T.needRows;
  if (s.receipts?.present && (s.receipts.busy || !s.receipts.complete)) return T.receiptsBusy;
  if (s.totalMissing) return T.needTotal;
  if (s.evidenceRequired && !s.evidenceOk) return T.needEvidence;
  if (s.leave && !s.leave.loaded) return T.leavePreview;
  if (s.leave?.over) return T.leaveOver;
  return null;
}

// ---- leave -------------------------------------------------------------------------------

export const unitsText = (units: number) => T.days(units);

/** Kinds whose periods may not ask more than is available. */
const kBalanceKinds = new Set(["annual", "am", "pm"]);
export const isHalfDay = (kind: string) => kind === "am" || kind === "pm";

/** The leave request's dates: a half day ends on its start. */
export function leaveDates(kind: string, start: string, end: string): { start: string; end: string } {
  return isHalfDay(kind) ? { start, end: start } : { start, end };
}

export function leaveOver(kind: string, periods: unknown): boolean {
  if (!kBalanceKinds.has(kind) || !Array.isArray(periods)) return false;
  return periods.some((p: { units?: unknown; available?: unknown }) =>
    typeof p?.units === "number" && typeof p.available === "number" && p.units > p.available);
}

/** A typed number of days as half-day units, or why it cannot be granted. */
export function grantUnits(text: string, usedUnits: number, reservedUnits: number): { units: number } | { error: string } {
  const days = Number(text.trim());
  if (text.trim() === "" || !Number.isFinite(days) || days < 0 || days > 366 || !Number.isInteger(days * 2)) return { error: T.grantInvalid };
  const units = days * 2;
  if (units < usedUnits + reservedUnits) return { error: T.grantBelowUsed };
  return { units };
}

export interface Grant {
  at: string;
  by: string;
  reason: string;
  previous: number;
  allowance: number;
}

export interface Balance {
  employee: string;
  hire_date: string | null;
  allowance: number | null;
  suggested: number | null;
  used: number;
  reserved: number;
  /** Earlier grants of the year, newest first. */
  grants: Grant[];
}

/** Employees in a year's bulk grant: hired on or before the year, with the start value. */
export function bulkRows(balances: Omit<Balance, "grants">[], year: number): { employee: string; hire_date: string; previous: number; value: number }[] {
  return balances
    .filter((b): b is Omit<Balance, "grants"> & { hire_date: string } => typeof b.hire_date === "string" && Number(b.hire_date.slice(0, 4)) <= year)
    .map((b) => ({ employee: b.employee, hire_date: b.hire_date, previous: b.allowance ?? 0, value: b.allowance ?? b.suggested ?? 0 }));
}

/** The rows that changed, as sent, and how many are reductions. */
export function bulkChanges(rows: { employee: string; hire_date: string; previous: number; value: number }[]) {
  const items = rows.filter((r) => r.value !== r.previous).map((r) => ({ employee: r.employee, hire_date: r.hire_date, previous: r.previous, allowance: r.value }));
  return { items, reductions: items.filter((i) => i.allowance < i.previous).length };
}

// ---- forms -------------------------------------------------------------------------------

export interface Form {
  id: string;
  version: number;
  name: string;
  kind: "general" | "leave";
  category: string;
  active: boolean;
  builtin?: string | null;
}

/** The form that the quick expense document uses, if any. */
export function expenseForm<F extends Form>(forms: F[]): F | null {
  return forms.find((f) => f.active && f.kind === "general" && (f.builtin === "expense" || ["지출결의", "지출결의서"].includes(f.name.replace(/\s+/g, "")))) ?? null;
}

export function copyName(name: string): string {
  return [...name].slice(0, 56).join("") + T.copySuffix;
}

/** Field labels trimmed; the first problem with them, or null. */
export function labelProblem(labels: string[]): string | null {
  const trimmed = labels.map((l) => l.trim());
  if (trimmed.some((l) => !l)) return T.labelMissing;
  return new Set(trimmed).size === trimmed.length ? null : T.labelDuplicate;
}

/** Today as YYYY-MM-DD in Seoul, whatever this machine's zone. */
export function seoulDate(now: Date): string {
  return new Date(now.getTime() + 9 * 3_600_000).toISOString().slice(0, 10);
}

/** The voucher's sign boxes: one per route role, with the chosen approver and their state. */
export function signBoxes(roles: string[], doc: ApprovalDocument | null, approvers: string[], names: Record<string, string>) {
  return roles.map((role, i) => {
    const id = approvers[i];
    const name = id ? (names[id] ?? T.unassigned) : T.unassigned;
    if (!doc) return { role, name, state: null };
    const state = id ? stepState(doc, i) : null;
    return { role, name, state: state && state !== "closed" ? T.voucherStates[state] ?? "—" : "—" };
  });
}
