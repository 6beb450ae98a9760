// The approval screen: the document box, one document with its decisions, composing (with
// leave and quick expense), leave management, saved lines and forms.
import { useCallback, useEffect, useRef, useState } from "react";
import { errorText, hasPermission, path, plannerRequest, restRequest, useSession } from "../../state";
import { DateField, Modal, TypedField } from "../../ui";
import { toBase64 } from "../../bridge";
import { evidenceFileProblem, ReceiptPanel, type ReceiptResult } from "../receipts";
import {
  addToLine, bulkChanges, bulkRows, copyName, documentActions, expenseForm, grantUnits, isHalfDay, kRoles, labelProblem,
  emptyRow, leaveDates, leaveOver, removeFromLine, rowFields, seoulDate, signBoxes, stepState, submitProblem, unitsText, withFixed,
  type Balance, type Line, type Role,
} from "./logic";
import { reloadApprovalStatus } from "./badge";
import { MyLeave, GrantHistory } from "./my_leave";
import { PersonPicker } from "./people_picker";
import { DocumentPrint } from "./print";
import { ids, isObj, readBalances, readDocument, readFields, readForm, type FormField, type FullDocument, type FullForm } from "./records";
import { SavedLineBar, useSavedLines } from "./saved_lines";
import { T } from "./texts";
import "./approvals.css";

const kSearchSettleMs = 180;
// Rows the receipt panel made come back with the document; a copy reads receipts anew.
const isReceiptRow = (r: Record<string, string>) => "적요" in r && "금액(원)" in r && "비고" in r && Object.keys(r).length === 3;
const kListViews = ["all", "inbox", "execute", "executed", "cc", "mine", "pending", "approved", "rejected", "withdrawn", "leave"];

interface Settings {
  forms: FullForm[];
  receipt_ai: boolean;
  expense_route: { approvers: string[]; roles: string[] } | null;
  /** Extra fields a leave document asks for, by leave kind. */
  leave_fields: Record<string, FormField[]>;
}

function readSettings(v: unknown): Settings {
  const r = isObj(v) ? v : {};
  const route = isObj(r.expense_route) ? { approvers: ids(r.expense_route.approvers), roles: Array.isArray(r.expense_route.roles) ? r.expense_route.roles.filter((x): x is string => typeof x === "string") : [] } : null;
  return {
    forms: (Array.isArray(r.forms) ? r.forms : []).map(readForm).filter((f): f is FullForm => f !== null),
    receipt_ai: r.receipt_ai === true,
    expense_route: route,
    leave_fields: isObj(r.leave_fields) ? Object.fromEntries(Object.entries(r.leave_fields).map(([k, f]) => [k, readFields(f)])) : {},
  };
}

/** Counts requests so an answer that a newer one overtook is dropped. */
function useLatest() {
  const counter = useRef(0);
  return useCallback(<R,>(run: () => Promise<R>, apply: (r: R) => void, fail: (e: unknown) => void) => {
    const ticket = ++counter.current;
    run().then(
      (r) => ticket === counter.current && apply(r),
      (e: unknown) => ticket === counter.current && fail(e),
    );
  }, []);
}

function useNames() {
  const members = useSession((s) => s.members);
  return (id: string) => members[id]?.user.display_name || members[id]?.user.username || id;
}

type Tab = "box" | "lines" | "leave" | "forms";
type Screen = { kind: "list" } | { kind: "doc"; id: string } | { kind: "compose"; form: FullForm; quick?: boolean; from?: FullDocument };

export default function ApprovalsView() {
  const enabled = useSession((s) => s.approvalsEnabled);
  const revision = useSession((s) => s.approvalRevision);
  const perms = useSession((s) => s.me?.permissions ?? 0);
  const [tab, setTab] = useState<Tab>("box");
  const [screen, setScreen] = useState<Screen>({ kind: "list" });
  const [settings, setSettings] = useState<Settings | null>(null);
  const [picking, setPicking] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [refresh, setRefresh] = useState(0);

  const [checked, setChecked] = useState(false);
  useEffect(() => {
    void reloadApprovalStatus().finally(() => setChecked(true));
  }, [revision]);
  useEffect(() => {
    restRequest<unknown>("GET", "/approvals/settings").then((v) => setSettings(readSettings(v)), (e: unknown) => setError(T.loadFailed(errorText(e))));
  }, [revision, refresh]);

  if (!enabled) return <div className="approvals empty-state">{checked ? T.disabled : null}</div>;
  const forms = (settings?.forms ?? []).filter((f) => f.active);
  const expense = expenseForm(forms);
  return (
    <div className="approvals">
      <header className="ap-header">
        <h2>{T.title}</h2>
        <nav role="tablist">
          <button type="button" role="tab" aria-selected={tab === "box"} onClick={() => setTab("box")}>{T.tabs.box}</button>
          <button type="button" role="tab" aria-selected={tab === "lines"} onClick={() => setTab("lines")}>{T.tabs.lines}</button>
          {hasPermission(perms, "MANAGE_LEAVE") && <button type="button" role="tab" aria-selected={tab === "leave"} onClick={() => setTab("leave")}>{T.tabs.leave}</button>}
          {hasPermission(perms, "MANAGE_APPROVAL_FORMS") && <button type="button" role="tab" aria-selected={tab === "forms"} onClick={() => setTab("forms")}>{T.tabs.forms}</button>}
        </nav>
        <button type="button" onClick={() => setRefresh((n) => n + 1)}>{T.refresh}</button>
        <button type="button" className="primary" onClick={() => setPicking(true)}>{T.newDocument}</button>
        {expense && <button type="button" onClick={() => { setTab("box"); setScreen({ kind: "compose", form: expense, quick: true }); }}>{T.quickExpense}</button>}
      </header>
      {error && <p role="alert" className="ap-error">{error}</p>}
      {tab === "box" && screen.kind === "list" && <DocumentList key={`${revision}:${refresh}`} onOpen={(id) => setScreen({ kind: "doc", id })} />}
      {tab === "box" && screen.kind === "doc" && (
        <DocumentView
          key={`${screen.id}:${revision}:${refresh}`}
          id={screen.id}
          settings={settings}
          onBack={() => setScreen({ kind: "list" })}
          onResubmit={(doc) => {
            const form = settings?.forms.find((f) => f.id === doc.form_id);
            if (form) setScreen({ kind: "compose", form, from: doc });
          }}
        />
      )}
      {tab === "box" && screen.kind === "compose" && settings && (
        <Compose form={screen.form} settings={settings} quick={screen.quick === true} from={screen.from ?? null} onDone={(id) => setScreen(id ? { kind: "doc", id } : { kind: "list" })} />
      )}
      {tab === "lines" && <Lines />}
      {tab === "leave" && <LeaveAdmin />}
      {tab === "forms" && settings && <Forms forms={settings.forms} onChanged={() => setRefresh((n) => n + 1)} />}
      {picking && (
        <FormPicker
          forms={forms}
          onClose={() => setPicking(false)}
          onPick={(form) => {
            setPicking(false);
            setTab("box");
            setScreen({ kind: "compose", form });
          }}
        />
      )}
    </div>
  );
}

function FormPicker({ forms, onPick, onClose }: { forms: FullForm[]; onPick: (f: FullForm) => void; onClose: () => void }) {
  const [q, setQ] = useState("");
  const [category, setCategory] = useState("");
  const shown = forms.filter((f) => (!category || f.category === category) && f.name.includes(q.trim()));
  return (
    <Modal title={T.newDocument} onClose={onClose}>
      <input placeholder="양식명으로 찾기" value={q} onChange={(e) => setQ(e.target.value)} />
      <select value={category} onChange={(e) => setCategory(e.target.value)}>
        <option value="">전체 분류</option>
        {["기획문서", "총무문서", "업무협조문서", "보고문서", "대외문서", "기타문서"].map((c) => <option key={c}>{c}</option>)}
      </select>
      {forms.length === 0 && <p>{T.noForms}</p>}
      <ul className="ap-forms">
        {shown.map((f) => (
          <li key={f.id}><button type="button" onClick={() => onPick(f)}>{f.name}</button> <small>{f.category}</small></li>
        ))}
      </ul>
    </Modal>
  );
}

// ---- list ---------------------------------------------------------------------------------

function DocumentList({ onOpen }: { onOpen: (id: string) => void }) {
  const [view, setView] = useState("inbox");
  const [q, setQ] = useState("");
  const [offset, setOffset] = useState(0);
  const [docs, setDocs] = useState<FullDocument[] | null>(null);
  const [more, setMore] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const latest = useLatest();
  const names = useNames();
  useEffect(() => {
    const timer = setTimeout(() => {
      latest(
        () => restRequest<unknown>("GET", "/approvals/documents", { query: { view, q: q.trim() || null, offset } }),
        (v) => {
          const list = isObj(v) && Array.isArray(v.items) ? v.items : Array.isArray(v) ? v : [];
          setDocs(list.map(readDocument).filter((d): d is FullDocument => d !== null));
          setMore(isObj(v) && (v.has_more === true || (typeof v.total === "number" && offset + list.length < v.total)));
          setError(null);
        },
        (e) => setError(T.loadFailed(errorText(e))),
      );
    }, q ? kSearchSettleMs : 0);
    return () => clearTimeout(timer);
  }, [view, q, offset, latest]);
  const empty = q.trim() ? T.emptySearch : view === "inbox" ? T.emptyInbox : T.empty;
  return (
    <section className="ap-list">
      <div className="ap-chips">
        {kListViews.map((v) => (
          <button key={v} type="button" aria-pressed={view === v} onClick={() => { setView(v); setOffset(0); }}>{T.views[v]}</button>
        ))}
      </div>
      <input className="ap-search" placeholder={T.search} value={q} onChange={(e) => { setQ(e.target.value); setOffset(0); }} />
      {error && <p role="alert" className="ap-error">{error}</p>}
      {docs && docs.length === 0 && <p className="ap-empty">{empty}</p>}
      <table className="ap-table">
        <tbody>
          {docs?.map((d) => (
            <tr key={d.id} onClick={() => onOpen(d.id)}>
              <td>{d.number ?? ""}</td>
              <td>{d.form_name}</td>
              <td><button type="button" className="link">{d.title}</button></td>
              <td>{names(d.requester)}</td>
              <td>{T.statuses[d.status]}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <footer className="ap-pages">
        <button type="button" disabled={offset === 0} onClick={() => setOffset(Math.max(0, offset - (docs?.length || 20)))}>{T.prev}</button>
        <button type="button" disabled={!more} onClick={() => setOffset(offset + (docs?.length ?? 0))}>{T.next}</button>
      </footer>
    </section>
  );
}

// ---- one document -------------------------------------------------------------------------

function DocumentView({ id, settings, onBack, onResubmit }: { id: string; settings: Settings | null; onBack: () => void; onResubmit: (d: FullDocument) => void }) {
  const me = useSession((s) => s.me?.user.id ?? "");
  const names = useNames();
  const [doc, setDoc] = useState<FullDocument | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [comment, setComment] = useState("");
  const [busy, setBusy] = useState(false);
  const [evidence, setEvidence] = useState<string | null>(null);
  useEffect(() => {
    restRequest<unknown>("GET", path`/approvals/documents/${id}`).then((v) => {
      const d = readDocument(v);
      if (d) setDoc(d);
      else setError(T.loadFailed("잘못된 응답입니다."));
    }, (e: unknown) => setError(T.loadFailed(errorText(e))));
  }, [id]);
  if (!doc) return <section className="ap-doc"><button type="button" onClick={onBack}>{T.prev}</button>{error && <p role="alert">{error}</p>}</section>;
  const actions = documentActions(doc, me);
  const decide = async (action: "approve" | "reject" | "execute" | "withdraw") => {
    if (action === "reject" && !comment.trim()) return setError(T.commentNeeded);
    setBusy(true);
    try {
      const v = await restRequest<unknown>("POST", path`/approvals/documents/${doc.id}/decision`, { body: { action, comment: comment.trim() } });
      const next = readDocument(v);
      if (next) setDoc(next);
      void reloadApprovalStatus();
      setComment("");
      setError(null);
    } catch (e) {
      setError(T.decideFailed(errorText(e)));
    } finally {
      setBusy(false);
    }
  };
  const showEvidence = async () => {
    try {
      const v = await restRequest<unknown>("GET", path`/approvals/documents/${doc.id}/evidence`);
      const b64 = isObj(v) && typeof v.base64 === "string" ? v.base64 : null;
      setEvidence(b64 ? `data:application/pdf;base64,${b64}` : null);
    } catch (e) {
      setError(T.loadFailed(errorText(e)));
    }
  };
  const route = settings?.expense_route;
  const form = settings?.forms.find((f) => f.id === doc.form_id);
  return (
    <section className="ap-doc" aria-label={T.document}>
      <button type="button" onClick={onBack}>{T.prev}</button>
      <button type="button" className="ap-print-button" onClick={() => window.print()}>인쇄</button>
      <DocumentPrint doc={doc} category={form?.category ?? ""} names={names} />
      <h3>{doc.title}</h3>
      <p className="ap-meta">{doc.number ?? ""} · {doc.form_name} · {names(doc.requester)} · <strong className={`ap-status ${doc.status}`}>{T.statuses[doc.status]}</strong></p>
      {route && form?.builtin === "expense" && (
        <div className="ap-signs">
          {signBoxes(route.roles, doc, doc.approvers, Object.fromEntries(doc.approvers.map((a) => [a, names(a)]))).map((b) => (
            <div key={b.role} className="ap-sign"><b>{b.role}</b><span>{b.name}{b.state ? ` · ${b.state}` : ""}</span></div>
          ))}
        </div>
      )}
      <div className="ap-body">{doc.body}</div>
      {form && doc.values.length > 0 && (
        <dl className="ap-values">
          {form.fields.map((f, i) => <div key={`${f.label}${i}`}><dt>{f.label}</dt><dd>{doc.values[i] ?? ""}</dd></div>)}
        </dl>
      )}
      {doc.rows.length > 0 && <RowsTable rows={doc.rows} />}
      <h4>{T.history}</h4>
      <ol className="ap-history">
        {doc.approvers.map((a, i) => (
          <li key={`${a}${i}`} data-state={stepState(doc, i)}>{T.roles.approvers} {names(a)} · {T.stepStates[stepState(doc, i)]}</li>
        ))}
        {doc.executors.map((x) => (
          <li key={`x${x}`}>{T.roles.executors} {names(x)} · {doc.executed_by.includes(x) ? T.executedAt(doc.history.find((h) => h.actor === x && h.action === "execute")?.at ?? "") : doc.status === "approved" ? T.executeWaiting : T.executeAfter}</li>
        ))}
        {doc.recipients.map((r) => <li key={`r${r}`}>{T.roles.recipients} {names(r)}</li>)}
      </ol>
      {doc.has_evidence && (doc.requester === me || doc.approvers.includes(me)) && (
        <p>
          <button type="button" onClick={() => void showEvidence()}>{T.evidence}</button>
          {evidence && <a href={evidence} download="영수증.pdf">{T.evidenceDownload}</a>}
        </p>
      )}
      {evidence && <iframe title={T.evidence} className="ap-evidence" src={evidence} sandbox="" />}
      {error && <p role="alert" className="ap-error">{error}</p>}
      {actions.decide && (
        <div className="ap-actions">
          <textarea placeholder={T.commentRequired} value={comment} onChange={(e) => setComment(e.target.value)} />
          <button type="button" disabled={busy} onClick={() => void decide("reject")}>{T.reject}</button>
          <button type="button" className="primary" disabled={busy} onClick={() => void decide("approve")}>{actions.finalStep ? T.finalApprove : T.approve}</button>
        </div>
      )}
      {actions.execute && (
        <div className="ap-actions">
          <textarea placeholder={T.executeNote} value={comment} onChange={(e) => setComment(e.target.value)} />
          <button type="button" className="primary" disabled={busy} onClick={() => void decide("execute")}>{T.execute}</button>
        </div>
      )}
      {actions.withdraw && (
        <div className="ap-actions">
          <textarea placeholder={T.withdrawNote} value={comment} onChange={(e) => setComment(e.target.value)} />
          <button type="button" disabled={busy} onClick={() => void decide("withdraw")}>{T.withdraw}</button>
        </div>
      )}
      {actions.resubmit && <button type="button" onClick={() => onResubmit(doc)}>{T.resubmit}</button>}
    </section>
  );
}

function FieldInput({ field: f, value, onChange }: { field: FormField; value: string; onChange: (v: string) => void }) {
  return (
    <label>
      {f.label}{f.required ? " *" : ""}
      {f.kind === "textarea" ? (
        <textarea value={value} onChange={(e) => onChange(e.target.value)} />
      ) : f.kind === "select" ? (
        <select value={value} onChange={(e) => onChange(e.target.value)}>
          <option value="" />
          {f.options?.map((o) => <option key={o}>{o}</option>)}
        </select>
      ) : (
        <TypedField kind={f.kind === "number" ? "text" : f.kind} inputMode={f.kind === "number" ? "numeric" : undefined} value={value} onChange={(e) => onChange(e.target.value)} />
      )}
    </label>
  );
}

function RowsTable({ rows }: { rows: Record<string, string>[] }) {
  const labels = [...new Set(rows.flatMap((r) => Object.keys(r)))];
  return (
    <table className="ap-table ap-rows-table">
      <thead><tr>{labels.map((l) => <th key={l}>{l}</th>)}</tr></thead>
      <tbody>{rows.map((r, i) => <tr key={i}>{labels.map((l) => <td key={l}>{r[l] ?? ""}</td>)}</tr>)}</tbody>
    </table>
  );
}

// ---- composing ----------------------------------------------------------------------------

function LineEditor({ line, setLine, fixed, onError }: { line: Line; setLine: (l: Line) => void; fixed: string[]; onError: (t: string | null) => void }) {
  const me = useSession((s) => s.me?.user.id ?? "");
  const names = useNames();
  const hints: Record<Role, string> = { approvers: "위에서부터 순차 결재", executors: "승인 후 시행 및 완료 기록", recipients: "승인 후 열람" };
  return (
    <fieldset className="ap-line">
      <legend>결재선 지정</legend>
      {kRoles.map((role) => (
        <div key={role} className="ap-role" data-role={role}>
          <b>{T.roles[role]}</b> <small>{hints[role]}</small>
          <ol>
            {line[role].map((id) => (
              <li key={id}>
                {names(id)}
                <button type="button" aria-label="빼기" onClick={() => { const r = removeFromLine(line, role, id, fixed); if ("error" in r) onError(r.error); else { setLine(r.line); onError(null); } }}>×</button>
              </li>
            ))}
          </ol>
          <PersonPicker onPick={(id) => { const r = addToLine(line, role, id, me); if ("error" in r) onError(r.error); else { setLine(r.line); onError(null); } }} />
        </div>
      ))}
    </fieldset>
  );
}

interface LeavePreview {
  periods: { units: number; available: number }[];
  weekend: number;
  holidays: { date: string; name: string }[];
}

function Compose({ form, settings, quick, from, onDone }: { form: FullForm; settings: Settings; quick: boolean; from: FullDocument | null; onDone: (id: string | null) => void }) {
  const me = useSession((s) => s.me?.user.id ?? "");
  const members = useSession((s) => s.members);
  const builtinExpense = form.builtin === "expense";
  const today = seoulDate(new Date());
  const [title, setTitle] = useState(from?.title ?? (quick ? `${form.name} · ${today}` : ""));
  const [body, setBody] = useState(from?.body ?? (builtinExpense ? "상기금액을 정히 영수함" : form.body_template));
  const [values, setValues] = useState<string[]>(() =>
    form.fields.map((f, i) => from?.values[i] ?? (quick && (f.label === (builtinExpense ? "발의일" : "지출일")) ? today : "")),
  );
  const route = builtinExpense ? settings.expense_route : null;
  const [line, setLine] = useState<Line>(() =>
    withFixed({ approvers: from?.approvers ?? route?.approvers ?? [], executors: from?.executors ?? [], recipients: from?.recipients ?? [] }, form.required_line),
  );
  const [lineError, setLineError] = useState<string | null>(null);
  const repeated = rowFields(form.fields);
  const [rows, setRows] = useState<Record<string, string>[]>(() => from?.rows.filter((r) => !isReceiptRow(r)) ?? []);
  const [receipts, setReceipts] = useState<ReceiptResult | null>(null);
  const [evidenceFile, setEvidenceFile] = useState<{ name: string; base64: string } | null>(null);
  const [evidenceError, setEvidenceError] = useState<string | null>(null);
  const [samePregnancy, setSamePregnancy] = useState(false);
  const [leaveValues, setLeaveValues] = useState<Record<string, string>>({});
  const [leave, setLeave] = useState({ kind: from?.leave?.kind ?? "annual", start: from?.leave?.start ?? today, end: from?.leave?.end ?? today });
  const [preview, setPreview] = useState<(LeavePreview & { key: string }) | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const latest = useLatest();
  const isLeave = form.kind === "leave";
  const expenseLike = builtinExpense || quick || /지출결의/.test(form.name.replace(/\s+/g, ""));
  // The leave kind's own fields follow the form's, in the same list of values.
  const leaveFields = isLeave ? (settings.leave_fields[leave.kind] ?? []) : [];
  // Pregnancy leave on an evidence form: a re-application for the same pregnancy needs none.
  const pregnancyLeave = isLeave && (leave.kind === "prenatal" || leave.kind === "maternity");
  const evidenceNeeded = form.requires_evidence === true && !(pregnancyLeave && samePregnancy);
  const pickEvidence = async (file: File | undefined) => {
    setEvidenceFile(null);
    if (!file) return;
    const problem = evidenceFileProblem(file.name, file.size);
    setEvidenceError(problem);
    if (!problem) setEvidenceFile({ name: file.name, base64: toBase64(new Uint8Array(await file.arrayBuffer())) });
  };
  const totalIndex = form.fields.findIndex((f) => f.label === "총액(원)" || (f.money && /총액|합계/.test(f.label)));

  useEffect(() => {
    if (!isLeave) return;
    const dates = leaveDates(leave.kind, leave.start, leave.end);
    const key = JSON.stringify({ kind: leave.kind, ...dates });
    const timer = setTimeout(() => {
      latest(
        () => restRequest<unknown>("POST", "/approvals/leave/preview", { body: { kind: leave.kind, ...dates } }),
        (v) => {
          const r = isObj(v) ? v : {};
          const periods = (Array.isArray(r.periods) ? r.periods : []).filter(isObj).map((p) => ({ units: Number(p.units) || 0, available: Number(p.available) || 0 }));
          const holidays = (Array.isArray(r.holidays) ? r.holidays : []).filter(isObj).map((h) => ({ date: String(h.date ?? ""), name: String(h.name ?? "") }));
          setPreview({ key, periods, weekend: Number(r.weekends ?? r.weekend ?? 0) || 0, holidays });
        },
        (e) => setError(T.loadFailed(errorText(e))),
      );
    }, kSearchSettleMs);
    return () => clearTimeout(timer);
  }, [isLeave, leave, latest]);

  // With receipts, the total field is their sum.
  const shown = receipts && receipts.count > 0 && totalIndex >= 0 ? values.map((x, i) => (i === totalIndex ? (receipts.total.sum ? String(receipts.total.sum) : "") : x)) : values;
  const previewKey = JSON.stringify({ kind: leave.kind, ...leaveDates(leave.kind, leave.start, leave.end) });
  const current = preview?.key === previewKey ? preview : null;

  const memberRecords = Object.fromEntries(Object.values(members).map((m) => [m.user.id, { id: m.user.id, disabled: m.is_disabled, bot: m.user.is_bot }]));
  const submit = async () => {
    const problem = submitProblem({
      me, line, members: memberRecords, title, body,
      requiredMissing: form.fields.some((f, i) => f.required && !(shown[i] ?? "").trim()) || leaveFields.some((f) => f.required && !(leaveValues[f.label] ?? "").trim()),
      emptyExtraRow: rows.some(emptyRow),
      receipts: receipts ? { busy: receipts.busy, complete: receipts.total.complete, present: receipts.count > 0 } : null,
      totalMissing: expenseLike && totalIndex >= 0 && !(shown[totalIndex] ?? "").trim(),
      evidenceRequired: evidenceNeeded,
      evidenceOk: Boolean(receipts?.evidence) || evidenceFile !== null,
      leave: isLeave ? { loaded: current !== null, over: leaveOver(leave.kind, current?.periods) } : null,
    });
    if (problem) return setError(problem);
    setBusy(true);
    setError(null);
    try {
      const evidence = receipts && receipts.count > 0 ? await receipts.makeEvidence() : (evidenceFile?.base64 ?? null);
      const v = await restRequest<unknown>("POST", "/approvals/documents", {
        body: {
          title: title.trim(), body, values: [...shown, ...leaveFields.map((f) => leaveValues[f.label] ?? "")], same_pregnancy: pregnancyLeave && samePregnancy,
          additional_rows: [...rows, ...(receipts?.rows ?? [])], evidence, form_id: form.id, form_version: form.version,
          approvers: line.approvers, executors: line.executors, recipients: line.recipients,
          leave: isLeave ? { kind: leave.kind, ...leaveDates(leave.kind, leave.start, leave.end) } : null,
        },
      });
      void reloadApprovalStatus();
      onDone(isObj(v) && typeof v.id === "string" ? v.id : null);
    } catch (e) {
      setError(T.submitFailed(errorText(e)));
    } finally {
      setBusy(false);
    }
  };
  return (
    <section className="ap-compose">
      <h3>{form.name} <small> 기안 · 번호는 상신 시 부여</small></h3>
      {form.instructions && <p className="ap-instructions">{form.instructions}</p>}
      <label>제목<input value={title} onChange={(e) => setTitle(e.target.value)} /></label>
      {route && (
        <div className="ap-signs">
          {signBoxes(route.roles, null, line.approvers, Object.fromEntries(line.approvers.map((a) => [a, members[a]?.user.display_name ?? a]))).map((b) => (
            <div key={b.role} className="ap-sign"><b>{b.role}</b><span>{b.name}</span></div>
          ))}
        </div>
      )}
      {form.fields.map((f, i) => (
        <FieldInput key={`${f.label}${i}`} field={f} value={shown[i] ?? ""} onChange={(v) => setValues(values.map((x, j) => (j === i ? v : x)))} />
      ))}
      {!isLeave && !expenseLike && repeated.length > 0 && (
        <fieldset className="ap-rows">
          <legend>추가 행</legend>
          {rows.map((row, r) => (
            <div key={r} className="ap-field-row" data-row={r + 2}>
              {repeated.map((f) => (
                <TypedField key={f.label} aria-label={`${f.label} (${r + 2}행)`} placeholder={f.label} kind={f.kind === "date" || f.kind === "time" ? f.kind : "text"} value={row[f.label] ?? ""} onChange={(e) => setRows(rows.map((x, j) => (j === r ? { ...x, [f.label]: e.target.value } : x)))} />
              ))}
              <button type="button" aria-label="행 삭제" onClick={() => setRows(rows.filter((_, j) => j !== r))}>×</button>
            </div>
          ))}
          <button type="button" onClick={() => setRows([...rows, Object.fromEntries(repeated.map((f) => [f.label, ""]))])}>행 추가</button>
        </fieldset>
      )}
      {isLeave && (
        <fieldset className="ap-leave">
          <label>
            휴가 종류
            <select value={leave.kind} onChange={(e) => setLeave({ ...leave, kind: e.target.value })}>
              {Object.entries(T.leaveKinds).map(([k, v]) => <option key={k} value={k}>{v}</option>)}
            </select>
          </label>
          <label>시작<DateField value={leave.start} onChange={(e) => setLeave({ ...leave, start: e.target.value })} /></label>
          {!isHalfDay(leave.kind) && <label>종료<DateField value={leave.end} onChange={(e) => setLeave({ ...leave, end: e.target.value })} /></label>}
          {leaveFields.map((f) => (
            <FieldInput key={f.label} field={f} value={leaveValues[f.label] ?? ""} onChange={(v) => setLeaveValues({ ...leaveValues, [f.label]: v })} />
          ))}
          <p className="ap-leave-rule">{T.leaveRule}</p>
          {current && (
            <div className="ap-leave-preview">
              {current.periods.map((p, i) => (
                <p key={i} className={p.units > p.available ? "over" : ""}>신청 {unitsText(p.units)} / 사용 가능 {unitsText(p.available)}</p>
              ))}
              <p>{T.excludedDays(current.weekend, current.holidays.length)}</p>
              {current.holidays.map((h) => <p key={h.date}>{h.date} {h.name}</p>)}
            </div>
          )}
        </fieldset>
      )}
      {expenseLike && <ReceiptPanel allowAi={settings.receipt_ai} onChange={setReceipts} />}
      {pregnancyLeave && (
        <label className="ap-check"><input type="checkbox" checked={samePregnancy} onChange={(e) => setSamePregnancy(e.target.checked)} />같은 임신에 대한 재신청</label>
      )}
      {!expenseLike && form.requires_evidence === true && (
        <label>
          증빙 파일 (PDF, PNG, JPG · 4MB 이하){evidenceNeeded ? " *" : ""}
          <input type="file" accept=".pdf,.png,.jpg,.jpeg" onChange={(e) => void pickEvidence(e.target.files?.[0])} />
          {evidenceFile && <small>{evidenceFile.name}</small>}
        </label>
      )}
      {evidenceError && <p role="alert" className="ap-error">{evidenceError}</p>}
      <label>내용<textarea value={body} onChange={(e) => setBody(e.target.value)} /></label>
      <SavedLineBar line={line} setLine={setLine} fixed={form.required_line} me={me} />
      <LineEditor line={line} setLine={setLine} fixed={form.required_line} onError={setLineError} />
      {lineError && <p role="alert" className="ap-error">{lineError}</p>}
      {error && <p role="alert" className="ap-error">{error}</p>}
      <footer className="ap-actions">
        <button type="button" onClick={() => onDone(null)}>취소</button>
        <button type="button" className="primary" disabled={busy} onClick={() => void submit()}>{busy ? T.submitting : T.submit}</button>
      </footer>
    </section>
  );
}

// ---- lines --------------------------------------------------------------------------------

function Lines() {
  const saved = useSavedLines();
  const [name, setName] = useState("");
  const [line, setLine] = useState<Line>({ approvers: [], executors: [], recipients: [] });
  return (
    <section className="ap-lines">
      <h3>내 결재선</h3>
      <ul>
        {saved.lines.map((l) => (
          <li key={l.id}>
            <button type="button" aria-pressed={l.favorite} aria-label="즐겨찾기" onClick={() => void saved.save({ ...l, favorite: !l.favorite })}>★</button> {l.name}
            <button type="button" onClick={() => window.confirm("결재선을 삭제할까요?") && void saved.remove(l.id)}>삭제</button>
          </li>
        ))}
      </ul>
      <input placeholder="예) 팀장 → 본부장" value={name} onChange={(e) => setName(e.target.value)} />
      <LineEditor line={line} setLine={setLine} fixed={[]} onError={saved.setError} />
      <button type="button" onClick={() => void saved.save({ ...line, name, favorite: false }).then((ok) => { if (ok) { setName(""); setLine({ approvers: [], executors: [], recipients: [] }); } })}>저장</button>
      {saved.error && <p role="alert" className="ap-error">{saved.error}</p>}
    </section>
  );
}

// ---- leave management ---------------------------------------------------------------------

function LeaveAdmin() {
  const [year, setYear] = useState(() => Number(seoulDate(new Date()).slice(0, 4)));
  const [balances, setBalances] = useState<Balance[]>([]);
  const [edits, setEdits] = useState<Record<string, string>>({});
  const [reason, setReason] = useState("");
  const [bulk, setBulk] = useState<Record<string, number> | null>(null);
  const [common, setCommon] = useState("");
  const [history, setHistory] = useState<Balance | null>(null);
  const [view, setView] = useState<"mine" | "all">("mine");
  const [message, setMessage] = useState<string | null>(null);
  const names = useNames();
  const latest = useLatest();
  const load = useCallback(() => latest(() => plannerRequest<unknown>("GET", "/approvals/leave", { query: { year, all: true } }), (v) => setBalances(readBalances(v)), (e) => setMessage(T.loadFailed(errorText(e)))), [year, latest]);
  useEffect(() => {
    if (view === "all") load();
  }, [load, view]);
  const grant = async (items: { employee: string; hire_date: string | null; previous: number; allowance: number }[], why: string) => {
    try {
      await restRequest("PUT", "/approvals/leave", { body: { year, reason: why, items } });
      setMessage(null);
      setBulk(null);
      setEdits({});
      load();
    } catch (e) {
      setMessage(errorText(e));
    }
  };
  const single = (b: Balance) => {
    const r = grantUnits(edits[b.employee] ?? "", b.used, b.reserved);
    if ("error" in r) return setMessage(r.error);
    void grant([{ employee: b.employee, hire_date: b.hire_date, previous: b.allowance ?? 0, allowance: r.units }], reason);
  };
  const rows = bulkRows(balances, year);
  return (
    <section className="ap-leave-admin">
      <header>
        <button type="button" onClick={() => setYear(year - 1)}>이전 연도</button>
        <b>{year}년</b>
        <button type="button" onClick={() => setYear(year + 1)}>다음 연도</button>
        <button type="button" onClick={() => setYear(Number(seoulDate(new Date()).slice(0, 4)))}>현재</button>
        {view === "all" && <button type="button" onClick={() => setBulk(Object.fromEntries(rows.map((r) => [r.employee, r.value])))}>{T.bulkTitle(year)}</button>}
      </header>
      <div className="ap-leave-tabs" role="tablist">
        <button type="button" role="tab" aria-selected={view === "mine"} onClick={() => setView("mine")}>내 휴가</button>
        <button type="button" role="tab" aria-selected={view === "all"} onClick={() => setView("all")}>직원별 연차</button>
      </div>
      {view === "mine" && <MyLeave year={year} names={names} />}
      {view === "all" && (
      <>
      <h3>직원별 연차</h3>
      <p className="ap-hint">추천값은 첫해 매월 개근, 이후 출근율 80% 이상을 가정합니다. 사내 기준과 근태를 확인하세요.</p>
      <input placeholder="부여 사유 (직원에게 표시)" value={reason} maxLength={500} onChange={(e) => setReason(e.target.value)} />
      <table className="ap-table">
        <thead><tr><th>직원</th><th>입사일</th><th>부여</th><th>사용 가능</th><th>결재 중</th><th>연차 부여 · 조정</th></tr></thead>
        <tbody>
          {balances.map((b) => (
            <tr key={b.employee}>
              <td>{names(b.employee)}</td>
              <td>{b.hire_date ?? ""}</td>
              <td>{b.allowance === null ? "" : unitsText(b.allowance)}</td>
              <td>{unitsText(Math.max(0, (b.allowance ?? 0) - b.used - b.reserved))}</td>
              <td>{unitsText(b.reserved)}</td>
              <td>
                <input aria-label="이 기간에 부여할 총 일수 (0.5일 단위)" value={edits[b.employee] ?? ""} onChange={(e) => setEdits({ ...edits, [b.employee]: e.target.value })} />
                <button type="button" onClick={() => single(b)}>부여</button>
                <button type="button" onClick={() => setHistory(b)}>이력</button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      </>
      )}
      {history && (
        <Modal title={`${names(history.employee)} · 연차 부여 이력`} onClose={() => setHistory(null)}>
          <GrantHistory grants={history.grants} names={names} />
        </Modal>
      )}
      {message && <p role="alert" className="ap-error">{message}</p>}
      {bulk && (
        <Modal title={T.bulkTitle(year)} onClose={() => setBulk(null)} wide>
          <p>{T.bulkExcluded}</p>
          <button type="button" onClick={() => setBulk(Object.fromEntries(balances.filter((b) => rows.some((r) => r.employee === b.employee)).map((b) => [b.employee, b.suggested ?? b.allowance ?? 0])))}>개인별 추천값 입력</button>
          <input aria-label="동일 일수" placeholder="일수" value={common} onChange={(e) => setCommon(e.target.value)} />
          <button type="button" onClick={() => { const g = grantUnits(common, 0, 0); if ("error" in g) setMessage(g.error); else { setMessage(null); setBulk(Object.fromEntries(rows.map((r) => [r.employee, g.units]))); } }}>동일 일수 적용</button>
          <button type="button" onClick={() => setBulk(Object.fromEntries(rows.map((r) => [r.employee, r.value])))}>원래 값</button>
          <ul>
            {rows.map((r) => (
              <li key={r.employee}>
                {names(r.employee)} <input value={String((bulk[r.employee] ?? 0) / 2)} onChange={(e) => { const g = grantUnits(e.target.value, 0, 0); if ("units" in g) setBulk({ ...bulk, [r.employee]: g.units }); }} />일
              </li>
            ))}
          </ul>
          {(() => {
            const changes = bulkChanges(rows.map((r) => ({ ...r, value: bulk[r.employee] ?? r.value })));
            return (
              <footer>
                {changes.reductions > 0 && <p>{T.reductions(changes.reductions)}</p>}
                <button type="button" className="primary" disabled={changes.items.length === 0} onClick={() => void grant(changes.items, reason.trim() || T.bulkReason(year))}>부여</button>
              </footer>
            );
          })()}
        </Modal>
      )}
    </section>
  );
}

// ---- forms --------------------------------------------------------------------------------

const kFieldKinds = { text: "한 줄", textarea: "여러 줄", date: "날짜", time: "시각", number: "숫자", select: "선택 목록" } as const;
const kCategories = ["기획문서", "총무문서", "업무협조문서", "보고문서", "대외문서", "기타문서"];

function formBody(f: FullForm, asNew: boolean) {
  return {
    id: asNew ? null : f.id, version: asNew ? null : f.version, name: f.name.trim(), kind: f.kind, category: f.category, active: f.active,
    instructions: f.instructions, fields: f.fields.map((x) => ({ ...x, label: x.label.trim() })), body_template: f.body_template, required_line: f.required_line,
  };
}

function FormEditor({ form, onClose, onSaved }: { form: FullForm; onClose: () => void; onSaved: () => void }) {
  const [f, setF] = useState<FullForm>(form);
  const [error, setError] = useState<string | null>(null);
  const isNew = !form.id;
  const save = async () => {
    if (!f.name.trim()) return setError("양식 이름을 입력하세요.");
    const problem = labelProblem(f.fields.map((x) => x.label));
    if (problem) return setError(problem);
    try {
      await restRequest("POST", "/approvals/forms", { body: formBody(f, isNew) });
      onSaved();
      onClose();
    } catch (e) {
      setError(errorText(e));
    }
  };
  const setField = (i: number, change: Partial<FullForm["fields"][number]>) => setF({ ...f, fields: f.fields.map((x, j) => (j === i ? { ...x, ...change } : x)) });
  return (
    <Modal title="결재 양식 관리" onClose={onClose} wide>
      <div className="ap-compose">
        <label>양식 이름<input value={f.name} onChange={(e) => setF({ ...f, name: e.target.value })} /></label>
        <label>종류<select value={f.kind} onChange={(e) => setF({ ...f, kind: e.target.value as FullForm["kind"] })}><option value="general">일반</option><option value="leave">휴가</option></select></label>
        <label>분류<select value={f.category} onChange={(e) => setF({ ...f, category: e.target.value })}>{kCategories.map((c) => <option key={c}>{c}</option>)}</select></label>
        <label>안내<textarea value={f.instructions} onChange={(e) => setF({ ...f, instructions: e.target.value })} /></label>
        <label>본문 서식<textarea value={f.body_template} onChange={(e) => setF({ ...f, body_template: e.target.value })} /></label>
        <h4>항목</h4>
        {f.fields.map((x, i) => (
          <div key={i} className="ap-field-row">
            <input aria-label="항목 이름" value={x.label} onChange={(e) => setField(i, { label: e.target.value })} />
            <select aria-label="항목 종류" value={x.kind} onChange={(e) => setField(i, { kind: e.target.value as FullForm["fields"][number]["kind"] })}>
              {Object.entries(kFieldKinds).map(([k, v]) => <option key={k} value={k}>{v}</option>)}
            </select>
            {x.kind === "select" && <input aria-label="선택지 (쉼표로 구분)" value={(x.options ?? []).join(",")} onChange={(e) => setField(i, { options: e.target.value.split(",").map((o) => o.trim()).filter(Boolean) })} />}
            <label><input type="checkbox" checked={x.required === true} onChange={(e) => setField(i, { required: e.target.checked })} />필수</label>
            <button type="button" onClick={() => setF({ ...f, fields: f.fields.filter((_, j) => j !== i) })}>×</button>
          </div>
        ))}
        <button type="button" onClick={() => setF({ ...f, fields: [...f.fields, { label: "", kind: "text" }] })}>항목 추가</button>
        {error && <p role="alert" className="ap-error">{error}</p>}
        <footer className="ap-actions">
          <button type="button" onClick={onClose}>취소</button>
          <button type="button" className="primary" onClick={() => void save()}>저장</button>
        </footer>
      </div>
    </Modal>
  );
}

const kBlankForm: FullForm = { id: "", version: 0, name: "", kind: "general", category: "기타문서", active: true, instructions: "", fields: [], body_template: "", required_line: [] };

function Forms({ forms, onChanged }: { forms: FullForm[]; onChanged: () => void }) {
  const [editing, setEditing] = useState<FullForm | null>(null);
  const [error, setError] = useState<string | null>(null);
  const save = async (f: FullForm, asNew: boolean) => {
    try {
      await restRequest("POST", "/approvals/forms", { body: formBody(f, asNew) });
      setError(null);
      onChanged();
    } catch (e) {
      setError(errorText(e));
    }
  };
  return (
    <section className="ap-forms-admin">
      <h3>결재 양식 관리</h3>
      <button type="button" onClick={() => setEditing(kBlankForm)}>양식 추가</button>
      <ul>
        {forms.map((f) => (
          <li key={f.id}>
            {f.name} <small>{f.category}{f.active ? "" : " · 사용 중지"}</small>
            <button type="button" onClick={() => setEditing(f)}>수정</button>
            <button type="button" onClick={() => void save({ ...f, name: copyName(f.name) }, true)}>복사하여 새 양식</button>
            {f.active && <button type="button" onClick={() => void save({ ...f, active: false }, false)}>사용 중지</button>}
          </li>
        ))}
      </ul>
      {error && <p role="alert" className="ap-error">{error}</p>}
      {editing && <FormEditor form={editing} onClose={() => setEditing(null)} onSaved={onChanged} />}
    </section>
  );
}
