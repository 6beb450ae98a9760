// Reading the approval server's answers defensively: a missing or mistyped field becomes an
// empty value instead of a crash later in a screen.
import type { ApprovalDocument, Balance, Form, Grant } from "./logic";

export const isObj = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const text = (v: unknown) => (typeof v === "string" ? v : "");
const num = (v: unknown, fallback = 0) => (typeof v === "number" && Number.isFinite(v) ? v : fallback);

/** People may come as ids or as records with an id. */
export function ids(v: unknown): string[] {
  if (!Array.isArray(v)) return [];
  return v
    .map((x) => (typeof x === "string" ? x : isObj(x) ? (x.user_id ?? x.id ?? x.employee) : null))
    .filter((x): x is string => typeof x === "string");
}

export interface FormField {
  label: string;
  kind: "text" | "textarea" | "date" | "time" | "number" | "select";
  section?: string | null;
  options?: string[];
  required?: boolean;
  money?: boolean;
}

export interface FullForm extends Form {
  instructions: string;
  fields: FormField[];
  body_template: string;
  required_line: string[];
  requires_evidence?: boolean;
}

export interface FullDocument extends ApprovalDocument {
  number: string | null;
  body: string;
  form_name: string;
  form_id: string;
  values: string[];
  history: { actor: string; action: string; comment: string; at: string }[];
  created_at: string;
  has_evidence: boolean;
  leave: { kind: string; start: string; end: string } | null;
  /** Added rows: values by field label. */
  rows: Record<string, string>[];
}

const kStatuses = ["pending", "approved", "rejected", "withdrawn"] as const;

export function readDocument(v: unknown): FullDocument | null {
  if (!isObj(v) || typeof v.id !== "string") return null;
  const status = kStatuses.find((s) => s === v.status) ?? "pending";
  const leave = isObj(v.leave) ? { kind: text(v.leave.kind), start: text(v.leave.start), end: text(v.leave.end) } : null;
  return {
    id: v.id,
    number: typeof v.number === "string" ? v.number : null,
    title: text(v.title),
    body: text(v.body),
    status,
    requester: typeof v.requester === "string" ? v.requester : (ids([v.requester])[0] ?? ""),
    approvers: ids(v.approvers),
    executors: ids(v.executors),
    recipients: ids(v.recipients),
    executed_by: ids(v.executed_by),
    current_step: num(v.current_step, 1),
    form_name: text(v.form_name),
    form_id: text(v.form_id),
    values: Array.isArray(v.values) ? v.values.map((x) => (typeof x === "string" ? x : String(x ?? ""))) : [],
    history: Array.isArray(v.history)
      ? v.history.filter(isObj).map((h) => ({ actor: text(h.actor ?? h.user_id), action: text(h.action), comment: text(h.comment), at: text(h.at) }))
      : [],
    created_at: text(v.created_at),
    has_evidence: v.has_evidence === true,
    leave,
    rows: Array.isArray(v.additional_rows)
      ? v.additional_rows.filter(isObj).map((r) => Object.fromEntries(Object.entries(r).map(([k, x]) => [k, typeof x === "string" ? x : x == null ? "" : String(x)])))
      : [],
  };
}

/** Form fields; anything that is not a field record is left out. */
export function readFields(v: unknown): FormField[] {
  return Array.isArray(v)
    ? v.filter(isObj).map((f) => ({
        label: text(f.label),
        kind: (["text", "textarea", "date", "time", "number", "select"].includes(text(f.kind)) ? f.kind : "text") as FormField["kind"],
        section: typeof f.section === "string" ? f.section : null,
        options: Array.isArray(f.options) ? f.options.filter((o): o is string => typeof o === "string") : [],
        required: f.required === true,
        money: f.money === true,
      }))
    : [];
}

export function readForm(v: unknown): FullForm | null {
  if (!isObj(v) || typeof v.id !== "string") return null;
  const fields = readFields(v.fields);
  return {
    id: v.id,
    version: num(v.version, 1),
    name: text(v.name),
    kind: v.kind === "leave" ? "leave" : "general",
    category: text(v.category),
    active: v.active !== false,
    builtin: typeof v.builtin === "string" ? v.builtin : null,
    instructions: text(v.instructions),
    fields,
    body_template: text(v.body_template),
    required_line: ids(v.required_line),
    requires_evidence: v.requires_evidence === true,
  };
}

function readGrant(v: unknown): Grant | null {
  if (!isObj(v)) return null;
  return { at: text(v.at), by: typeof v.by === "string" ? v.by : (ids([v.by])[0] ?? ""), reason: text(v.reason), previous: num(v.previous), allowance: num(v.allowance) };
}

/** Leave balances of a year; amounts in half days. */
export function readBalances(v: unknown): Balance[] {
  const list = Array.isArray(v) ? v : isObj(v) && Array.isArray(v.items) ? v.items : [];
  return list.filter(isObj).filter((b) => typeof b.employee === "string").map((b) => ({
    employee: String(b.employee),
    hire_date: typeof b.hire_date === "string" ? b.hire_date : null,
    allowance: typeof b.allowance === "number" ? b.allowance : null,
    suggested: typeof b.suggested === "number" ? b.suggested : null,
    used: num(b.used),
    reserved: num(b.reserved),
    grants: (Array.isArray(b.grants) ? b.grants : [])
      .map(readGrant)
      .filter((g): g is Grant => g !== null)
      .sort((x, y) => y.at.localeCompare(x.at)),
  }));
}
