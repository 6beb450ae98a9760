// The server side of the work screens, inside the page: it answers "api_call" from seeds and
// keeps its state in local storage, so a reload as another user sees the same documents.
import type { FakeCall, FakeNative } from "../../../src/bridge/fake";

const U = (n: number) => `5f0e3c2a-8b41-4d7e-9a10-00000000000${n}`;
const kKey = "work.mock";

interface State {
  events: Record<string, unknown>[];
  docs: Record<string, unknown>[];
  notices: Record<string, unknown>[];
  knowledge: Record<string, unknown>[];
  jobs: Record<string, { polls: number; kind: string }>;
  failNextJob: boolean;
  next: number;
}

function seed(params: URLSearchParams): State {
  const bench = Number(params.get("bench") ?? 0);
  const events: Record<string, unknown>[] = [
    { id: "ev-standup", calendar_id: "cal-me", title: "주간 회의", all_day: false, starts_at: "2026-02-02T01:00:00Z", ends_at: "2026-02-02T02:00:00Z", tz_offset: 540, recurrence: { freq: "weekly", interval: 1, by_weekday: [1] }, reminders: [10], attendees: [{ user_id: U(1), response: "yes" }, { user_id: U(2), response: "pending" }], organizer_id: U(1), can_edit: true, updated_at: "2026-01-20T00:00:00Z" },
    { id: "ev-trip", calendar_id: "cal-team", title: "부산 출장", all_day: true, starts_at: "2026-02-11T00:00:00Z", ends_at: "2026-02-14T00:00:00Z", tz_offset: 540, reminders: [], attendees: [], organizer_id: U(2), can_edit: true, updated_at: "2026-01-20T00:00:00Z", location: "부산" },
    { id: "ev-lunch", calendar_id: "cal-me", title: "점심 약속", all_day: false, starts_at: "2026-02-10T03:30:00Z", ends_at: "2026-02-10T04:30:00Z", tz_offset: 540, reminders: [], attendees: [], organizer_id: U(1), can_edit: true, updated_at: "2026-01-20T00:00:00Z" },
  ];
  for (let i = 0; i < bench; i++) {
    const day = 1 + (i % 28);
    const hour = i % 10;
    events.push({ id: `bench-${i}`, calendar_id: i % 2 ? "cal-me" : "cal-team", title: `일정 ${i}`, all_day: false, starts_at: new Date(Date.UTC(2026, 1, day, hour)).toISOString(), ends_at: new Date(Date.UTC(2026, 1, day, hour + 1)).toISOString(), tz_offset: 540, reminders: [], attendees: [], organizer_id: U(1), can_edit: true, updated_at: "x" });
  }
  return {
    events,
    docs: [],
    notices: [{ id: "n-1", version: 1, title: "설 연휴 안내", body: "연휴 기간에는 **당직자**만 출근합니다.", pinned: true, files: [], is_read: false, author: { display_name: "김하늘" }, created_at: "2026-02-01T00:00:00Z", updated_at: "2026-02-01T00:00:00Z" }],
    knowledge: [{ id: "k-1", title: "경비 규정", category: "policy", filename: null, original_size: null, content: "경비는 영수증을 첨부해 청구합니다.", status: "ready", chars: 18, chunks: 1, updated_at: "2026-01-10T00:00:00Z" }],
    jobs: {},
    failNextJob: false,
    next: 100,
  };
}

const kCalendars = [
  { id: "cal-me", name: "내 일정", color: "#2563eb", hidden: false, my_role: "owner", owner_id: U(1), shares: [] },
  { id: "cal-team", name: "개발팀", color: "#16a34a", hidden: false, my_role: "edit", owner_id: U(2), shares: [] },
];

const kExpenseFields = [
  { label: "발의일", kind: "date", required: true },
  { label: "총액(원)", kind: "number", required: true, money: true },
];

const kForms = [
  { id: "f-general", version: 1, name: "업무 협조 요청", kind: "general", category: "업무협조문서", active: true, instructions: "", fields: [{ label: "요청 부서", kind: "text", required: true }], body_template: "요청 내용:", required_line: [] },
  { id: "f-leave", version: 1, name: "휴가 신청서", kind: "leave", category: "총무문서", active: true, instructions: "", fields: [], body_template: "휴가를 신청합니다.", required_line: [] },
  { id: "f-expense", version: 1, name: "지출결의서", kind: "general", category: "총무문서", active: true, builtin: "expense", instructions: "", fields: kExpenseFields, body_template: "", required_line: [] },
];

function weekdaysBetween(start: string, end: string): { units: number; weekend: number } {
  let units = 0;
  let weekend = 0;
  for (let d = new Date(`${start}T00:00:00Z`); d <= new Date(`${end}T00:00:00Z`); d.setUTCDate(d.getUTCDate() + 1)) {
    if (d.getUTCDay() === 0 || d.getUTCDay() === 6) weekend++;
    else units += 2;
  }
  return { units, weekend };
}

export function installServer(fake: FakeNative, params: URLSearchParams): void {
  if (params.get("reset") === "1") localStorage.removeItem(kKey);
  const load = (): State => {
    try {
      const text = localStorage.getItem(kKey);
      if (text) return JSON.parse(text) as State;
    } catch {
      // fall through to the seed
    }
    return seed(params);
  };
  let state = load();
  const save = () => localStorage.setItem(kKey, JSON.stringify(state));
  const me = () => {
    const n = Number(params.get("me") ?? 1);
    return U(n);
  };
  const id = (prefix: string) => `${prefix}-${state.next++}`;

  const route = (call: FakeCall): { ok?: unknown; err?: unknown } => {
    const { method, path, query, body } = call.args as { method: string; path: string; query: Record<string, unknown> | null; body: Record<string, unknown> | null };
    const q = query ?? {};
    const seg = path.split("/").slice(1).map(decodeURIComponent);
    const key = `${method} /${seg.map((s, i) => (i > 0 && /-\d+$|^ev-|^doc-|^job-|^n-|^k-|^bench/.test(s) ? ":id" : s)).join("/")}`;
    const idArg = seg.find((s, i) => i > 0 && /-\d+$|^ev-|^doc-|^job-|^n-|^k-/.test(s)) ?? "";
    switch (key) {
      case "GET /calendars":
        return { ok: kCalendars };
      case "GET /events": {
        const from = new Date(String(q.from)).getTime();
        const to = new Date(String(q.to)).getTime();
        const occurrences: unknown[] = [];
        for (const e of state.events as { id: string; starts_at: string; ends_at: string; recurrence?: { freq: string } }[]) {
          const len = new Date(e.ends_at).getTime() - new Date(e.starts_at).getTime();
          const step = e.recurrence?.freq === "weekly" ? 7 * 86_400_000 : 0;
          for (let t = new Date(e.starts_at).getTime(); t < to; t += step || Infinity) {
            if (t + len > from) occurrences.push({ event_id: e.id, starts_at: new Date(t).toISOString(), ends_at: new Date(t + len).toISOString() });
            if (!step) break;
          }
        }
        return { ok: { events: state.events, occurrences } };
      }
      case "PATCH /events/:id": {
        const ev = state.events.find((e) => e.id === idArg);
        if (!ev) return { err: { code: "not_found", message: "일정을 찾을 수 없습니다" } };
        Object.assign(ev, (body as { event: object }).event, { updated_at: new Date().toISOString() });
        save();
        return { ok: ev };
      }
      case "POST /events": {
        const ev = { ...body, id: id("ev"), attendees: [], organizer_id: me(), can_edit: true, updated_at: new Date().toISOString() };
        state.events.push(ev);
        save();
        return { ok: ev };
      }
      case "GET /gtd":
        return { ok: { tasks: [{ id: "t-1", title: "분기 보고서 초안", status: "next", contexts: ["@컴퓨터"], due_date: "2026-02-12", created_at: "2026-02-01T00:00:00Z", updated_at: "2026-02-01T00:00:00Z" }], projects: [], last_review_at: null } };
      case "GET /approvals/leave/periods":
        return { ok: [{ employee: U(3), start: "2026-02-05", end: "2026-02-06", slot: "full" }, { employee: U(1), start: "2026-02-20", end: "2026-02-20", slot: "am" }] };
      case "GET /approvals/status":
        return { ok: { enabled: true, pending: state.docs.filter((d) => d.status === "pending").length } };
      case "GET /approvals/settings":
        return { ok: { forms: kForms, receipt_ai: false, expense_route: { approvers: [U(2), U(3)], roles: ["팀장", "본부장"] } } };
      case "GET /approvals/documents": {
        const view = String(q.view ?? "all");
        const items = state.docs.filter((d) => {
          const approvers = d.approvers as string[];
          if (view === "inbox") return d.status === "pending" && approvers[(d.current_step as number) - 1] === me();
          if (view === "mine") return d.requester === me();
          return true;
        });
        return { ok: { items, total: items.length } };
      }
      case "GET /approvals/documents/:id": {
        const d = state.docs.find((x) => x.id === idArg);
        return d ? { ok: d } : { err: { code: "not_found", message: "문서를 찾을 수 없습니다" } };
      }
      case "POST /approvals/documents": {
        const form = kForms.find((f) => f.id === body?.form_id);
        const doc = { ...body, id: id("doc"), number: `2026-${String(state.next).padStart(4, "0")}`, status: "pending", requester: me(), current_step: 1, executed_by: [], history: [], form_name: form?.name ?? "", has_evidence: Boolean(body?.evidence), created_at: new Date().toISOString() };
        state.docs.push(doc);
        save();
        return { ok: doc };
      }
      case "POST /approvals/documents/:id/decision": {
        const d = state.docs.find((x) => x.id === idArg);
        if (!d) return { err: { code: "not_found", message: "문서를 찾을 수 없습니다" } };
        const approvers = d.approvers as string[];
        const action = body?.action;
        if (action === "approve" || action === "reject") {
          if (approvers[(d.current_step as number) - 1] !== me()) return { err: { code: "forbidden", message: "결재 차례가 아닙니다" } };
          if (action === "reject") d.status = "rejected";
          else if ((d.current_step as number) >= approvers.length) d.status = "approved";
          else d.current_step = (d.current_step as number) + 1;
        } else if (action === "withdraw") d.status = "withdrawn";
        else if (action === "execute") (d.executed_by as string[]).push(me());
        (d.history as unknown[]).push({ actor: me(), action, comment: body?.comment ?? "", at: new Date().toISOString() });
        save();
        return { ok: d };
      }
      case "GET /approvals/documents/:id/evidence": {
        const d = state.docs.find((x) => x.id === idArg);
        return { ok: { base64: (d?.evidence as string) ?? "" } };
      }
      case "POST /approvals/leave/preview": {
        const { units, weekend } = weekdaysBetween(String(body?.start), String(body?.end));
        const half = body?.kind === "am" || body?.kind === "pm";
        return { ok: { periods: [{ units: half ? 1 : units, available: 6 }], weekends: weekend, holidays: [] } };
      }
      case "GET /approvals/leave":
        return { ok: [{ employee: U(2), hire_date: "2020-03-02", allowance: 30, suggested: 32, used: 12, reserved: 4 }, { employee: U(3), hire_date: "2025-07-01", allowance: null, suggested: 11, used: 0, reserved: 0 }] };
      case "GET /approvals/lines":
        return { ok: [] };
      case "GET /ai/status":
        return { ok: { enabled: true, languages: [{ code: "en", name: "영어" }, { code: "ko", name: "한국어" }], can_manage_knowledge: true, can_view_usage: true, voice_notes: false, suggestions: true } };
      case "POST /ai/jobs": {
        if (state.failNextJob) {
          state.failNextJob = false;
          save();
          return { err: { code: "ai_failed", message: "AI 응답이 실패했습니다" } };
        }
        const job = id("job");
        state.jobs[job] = { polls: 0, kind: String(body?.kind) };
        save();
        return { ok: { job_id: job } };
      }
      case "GET /ai/jobs/:id": {
        const job = state.jobs[idArg];
        if (!job) return { err: { code: "not_found", message: "작업이 없습니다" } };
        job.polls++;
        save();
        const parts = ["회의 일정은 ", "매주 월요일 ", "오전 10시입니다."];
        return job.polls < 3
          ? { ok: { status: "running", activity: "대화를 읽는 중", text: parts.slice(0, job.polls).join("") } }
          : { ok: { status: "done", text: parts.join(""), sources: [{ doc_id: "k-1", title: "경비 규정" }] } };
      }
      case "DELETE /ai/jobs/:id":
        return { ok: null };
      case "GET /notices/unread":
        return { ok: { count: state.notices.filter((n) => !n.is_read).length } };
      case "GET /notices":
        return { ok: { items: state.notices, total: state.notices.length } };
      case "GET /notices/:id": {
        const n = state.notices.find((x) => x.id === idArg);
        return n ? { ok: n } : { err: { code: "not_found", message: "공지를 찾을 수 없습니다" } };
      }
      case "PUT /notices/:id/read": {
        const n = state.notices.find((x) => x.id === idArg);
        if (n) n.is_read = true;
        save();
        return { ok: null };
      }
      case "POST /notices": {
        const n = { ...body, id: id("n"), version: 1, is_read: true, author: { display_name: "김하늘" }, created_at: new Date().toISOString(), updated_at: new Date().toISOString(), files: [] };
        state.notices.unshift(n);
        save();
        return { ok: n };
      }
      case "GET /ai/knowledge":
        return { ok: state.knowledge };
      case "GET /ai/knowledge/:id": {
        const k = state.knowledge.find((x) => x.id === idArg);
        return k ? { ok: k } : { err: { code: "not_found", message: "자료를 찾을 수 없습니다" } };
      }
      case "POST /ai/knowledge": {
        const text = typeof body?.legacy_text === "string" ? body.legacy_text : "";
        const k = { id: id("k"), title: body?.title, category: body?.category, filename: body?.filename, original_size: Math.floor(String(body?.file_base64 ?? "").length * 0.75), content: text, status: "ready", chars: text.length, chunks: 1, updated_at: new Date().toISOString() };
        state.knowledge.push(k);
        save();
        return { ok: k };
      }
    }
    return { err: { code: "not_found", message: `${method} ${path}` } };
  };
  fake.answer("api_call", (call) => route(call));
  fake.answer("mobile_document_scan", { err: "Command mobile_document_scan not found" });
  (window as unknown as { __failNextJob: () => void }).__failNextJob = () => {
    state = load();
    state.failNextJob = true;
    save();
  };
}
