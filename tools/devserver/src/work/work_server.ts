// The work screens' server side: calendars and events, tasks, approvals and leave, the AI
// features with jobs that finish after a set number of polls, notices and the library.
// Plain data and no I/O, so the dev server serves it and the page tests run it in the page.
// The AI providers are outside the system: the answers are fixed Korean texts.

const U = (n: number) => `5f0e3c2a-8b41-4d7e-9a10-00000000000${n}`;

export interface WorkState {
  events: Record<string, unknown>[];
  docs: Record<string, unknown>[];
  notices: Record<string, unknown>[];
  knowledge: Record<string, unknown>[];
  jobs: Record<string, { polls: number; kind: string }>;
  tasks: Record<string, unknown>[];
  projects: Record<string, unknown>[];
  lastReview: string | null;
  briefing: Record<string, unknown>;
  /** Stored files: "notice:{notice}:{file}" and "knowledge:{document}". */
  blobs: Record<string, { filename: string; base64: string }>;
  failNextJob: boolean;
  next: number;
  /** Leave balances with their grants, and saved approval lines per user; absent in older stored states. */
  leave?: Record<string, unknown>[];
  lines?: (Record<string, unknown> & { owner: string })[];
}

const seedLeave = () => [
  { employee: U(1), hire_date: "2021-05-17", allowance: 30, suggested: 30, used: 6, reserved: 2, grants: [{ at: "2026-01-02T00:00:00Z", by: U(1), reason: "2026년 연차 정기 부여", previous: 0, allowance: 30 }] },
  { employee: U(2), hire_date: "2020-03-02", allowance: 30, suggested: 32, used: 12, reserved: 4, grants: [] },
  { employee: U(3), hire_date: "2025-07-01", allowance: null, suggested: 11, used: 0, reserved: 0, grants: [] },
];

/** The seeded state; `bench` adds that many one-hour events in February 2026. */
export function workSeed(bench = 0): WorkState {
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
    tasks: [{ id: "t-1", title: "분기 보고서 초안", status: "next", contexts: ["@컴퓨터"], due_date: "2026-02-12", created_at: "2026-02-01T00:00:00Z", updated_at: "2026-02-01T00:00:00Z" }],
    projects: [],
    lastReview: null,
    briefing: { enabled: false, send_at: "08:30", weekdays_only: true, tz_offset: 540 },
    blobs: {},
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
  { id: "f-prenatal", version: 1, name: "태아 검진 신청", kind: "leave", category: "총무문서", active: true, instructions: "진료 확인서를 첨부하세요.", fields: [], body_template: "태아 검진을 위해 신청합니다.", required_line: [], requires_evidence: true },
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

export interface WorkAnswer {
  ok?: unknown;
  err?: { status: number; code: string; message: string };
}

/** What a change tells the signed-in clients (a gateway event to everyone). */
export type Publish = (t: string, d: unknown) => void;

/** Every request the work screens make, as method and pattern ("{id}" for one segment). */
export const kWorkRoutes: [string, string][] = [
  ["GET", "/calendars"], ["POST", "/calendars"], ["PATCH", "/calendars/{id}"], ["DELETE", "/calendars/{id}"], ["PUT", "/calendars/{id}/shares"],
  ["GET", "/events"], ["POST", "/events"], ["GET", "/events/{id}"], ["PATCH", "/events/{id}"], ["DELETE", "/events/{id}"],
  ["PUT", "/events/{id}/rsvp"], ["POST", "/events/{id}/share"],
  ["GET", "/gtd"], ["POST", "/gtd/tasks"], ["PATCH", "/gtd/tasks/{id}"], ["DELETE", "/gtd/tasks/{id}"], ["POST", "/gtd/projects"],
  ["PATCH", "/gtd/projects/{id}"], ["DELETE", "/gtd/projects/{id}"], ["POST", "/gtd/review"],
  ["GET", "/approvals/status"], ["GET", "/approvals/settings"], ["GET", "/approvals/documents"], ["POST", "/approvals/documents"],
  ["GET", "/approvals/documents/{id}"], ["POST", "/approvals/documents/{id}/decision"], ["GET", "/approvals/documents/{id}/evidence"],
  ["POST", "/approvals/leave/preview"], ["GET", "/approvals/leave"], ["PUT", "/approvals/leave"], ["GET", "/approvals/leave/periods"],
  ["GET", "/approvals/leave/calendar"], ["POST", "/approvals/forms"], ["GET", "/approvals/lines"], ["POST", "/approvals/lines"], ["DELETE", "/approvals/lines/{id}"],
  ["GET", "/ai/status"], ["POST", "/ai/translate"], ["POST", "/ai/compose"], ["POST", "/ai/jobs"], ["GET", "/ai/jobs/{id}"], ["DELETE", "/ai/jobs/{id}"],
  ["POST", "/ai/receipt"], ["GET", "/ai/usage"], ["GET", "/ai/suggestions"], ["POST", "/ai/suggestions/{id}/accept"], ["POST", "/ai/suggestions/{id}/dismiss"],
  ["GET", "/ai/briefing"], ["PUT", "/ai/briefing"], ["GET", "/ai/files/{id}/text"],
  ["GET", "/ai/knowledge"], ["POST", "/ai/knowledge"], ["GET", "/ai/knowledge/{id}"], ["PATCH", "/ai/knowledge/{id}"], ["DELETE", "/ai/knowledge/{id}"],
  ["GET", "/notices/unread"], ["GET", "/notices"], ["POST", "/notices"], ["GET", "/notices/{id}"], ["PATCH", "/notices/{id}"], ["DELETE", "/notices/{id}"], ["PUT", "/notices/{id}/read"],
];

/** The finished-after polls of every AI job. */
export const kJobPolls = 3;

const notFound = (what: string): WorkAnswer => ({ err: { status: 404, code: "not_found", message: what } });

export class WorkServer {
  state: WorkState;

  constructor(state: WorkState = workSeed(), private readonly publish: Publish = () => undefined, private readonly saved: (s: WorkState) => void = () => undefined) {
    this.state = state;
  }

  /** The next AI job fails when it is started (the control call of the dev server). */
  failNextJob(): void {
    this.state.failNextJob = true;
    this.saved(this.state);
  }

  /** A stored file of a notice or a library document, unsealed downloads. */
  file(key: string): { filename: string; base64: string } | null {
    return this.state.blobs?.[key] ?? null;
  }

  /** One request; `me` is the signed-in user's id. */
  handle(method: string, path: string, query: Record<string, unknown>, body: Record<string, unknown> | null, who: string): WorkAnswer {
    const segs = path.split("/").slice(1).map(decodeURIComponent);
    let idArg = "";
    const found = kWorkRoutes.find(([m, p]) => {
      if (m !== method) return false;
      const parts = p.split("/").slice(1);
      if (parts.length !== segs.length) return false;
      let id = "";
      const same = parts.every((part, i) => (part === "{id}" ? ((id = segs[i] ?? ""), id !== "") : part === segs[i]));
      if (same) idArg = id;
      return same;
    });
    if (!found) return notFound(`${method} ${path}`);
    return this.route(`${found[0]} ${found[1].replace("{id}", ":id")}`, idArg, query, body, who);
  }

  private route(key: string, idArg: string, q: Record<string, unknown>, body: Record<string, unknown> | null, who: string): WorkAnswer {
    const state = this.state;
    const save = () => this.saved(state);
    const me = () => who;
    const id = (prefix: string) => `${prefix}-${state.next++}`;
    const publish = this.publish;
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
        publish("calendar_sync", {});
        const ev = state.events.find((e) => e.id === idArg);
        if (!ev) return notFound("일정을 찾을 수 없습니다");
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
        return { ok: { tasks: state.tasks, projects: state.projects, last_review_at: state.lastReview } };
      case "POST /gtd/tasks": {
        const now = new Date().toISOString();
        const t = { status: "inbox", contexts: [], ...body, id: id("t"), created_at: now, updated_at: now };
        state.tasks.push(t);
        save();
        publish("task_upsert", t);
        return { ok: t };
      }
      case "PATCH /gtd/tasks/:id":
      case "PATCH /gtd/projects/:id": {
        const list = key.includes("tasks") ? state.tasks : state.projects;
        const r = list.find((x) => x.id === idArg);
        if (!r) return notFound("찾을 수 없습니다");
        Object.assign(r, body, { updated_at: new Date().toISOString() });
        save();
        publish(key.includes("tasks") ? "task_upsert" : "project_upsert", r);
        return { ok: r };
      }
      case "DELETE /gtd/tasks/:id":
      case "DELETE /gtd/projects/:id": {
        const tasks = key.includes("tasks");
        if (tasks) state.tasks = state.tasks.filter((x) => x.id !== idArg);
        else state.projects = state.projects.filter((x) => x.id !== idArg);
        save();
        publish(tasks ? "task_remove" : "project_remove", { id: idArg });
        return { ok: null };
      }
      case "POST /gtd/projects": {
        const now = new Date().toISOString();
        const p = { status: "active", ...body, id: id("p"), created_at: now, updated_at: now };
        state.projects.push(p);
        save();
        publish("project_upsert", p);
        return { ok: p };
      }
      case "POST /gtd/review": {
        state.lastReview = new Date().toISOString();
        save();
        publish("gtd_reviewed", { at: state.lastReview });
        return { ok: { at: state.lastReview } };
      }
      case "GET /events/:id": {
        const ev = state.events.find((e) => e.id === idArg);
        return ev ? { ok: ev } : notFound("일정을 찾을 수 없습니다");
      }
      case "DELETE /events/:id": {
        state.events = state.events.filter((e) => e.id !== idArg);
        save();
        publish("calendar_sync", {});
        return { ok: null };
      }
      case "PUT /events/:id/rsvp": {
        const ev = state.events.find((e) => e.id === idArg) as { attendees?: { user_id: string; response: string }[] } | undefined;
        if (!ev) return notFound("일정을 찾을 수 없습니다");
        ev.attendees = (ev.attendees ?? []).map((a) => (a.user_id === me() ? { ...a, response: String(body?.response) } : a));
        save();
        return { ok: ev };
      }
      case "POST /events/:id/share":
        return { ok: null };
      case "POST /calendars":
      case "PATCH /calendars/:id":
      case "DELETE /calendars/:id":
      case "PUT /calendars/:id/shares":
        publish("calendar_sync", {});
        return { ok: kCalendars.find((c) => c.id === idArg) ?? { ...kCalendars[0], ...body } };
      case "GET /approvals/leave/periods":
        return { ok: [{ employee: U(3), start: "2026-02-05", end: "2026-02-06", slot: "full" }, { employee: U(1), start: "2026-02-20", end: "2026-02-20", slot: "am" }] };
      case "GET /approvals/status":
        return { ok: { enabled: true, pending: state.docs.filter((d) => d.status === "pending").length } };
      case "GET /approvals/settings":
        return { ok: { forms: kForms, receipt_ai: false, expense_route: { approvers: [U(2), U(3)], roles: ["팀장", "본부장"] }, leave_fields: { family: [{ label: "경조 사유", kind: "select", options: ["본인 결혼", "자녀 결혼", "조부모 상"], required: true }] } } };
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
        return d ? { ok: d } : notFound("문서를 찾을 수 없습니다");
      }
      case "POST /approvals/documents": {
        const form = kForms.find((f) => f.id === body?.form_id);
        const doc = { ...body, id: id("doc"), number: `2026-${String(state.next).padStart(4, "0")}`, status: "pending", requester: me(), current_step: 1, executed_by: [], history: [], form_name: form?.name ?? "", has_evidence: Boolean(body?.evidence), created_at: new Date().toISOString() };
        state.docs.push(doc);
        save();
        publish("approvals_sync", {});
        return { ok: doc };
      }
      case "POST /approvals/documents/:id/decision": {
        const d = state.docs.find((x) => x.id === idArg);
        if (!d) return notFound("문서를 찾을 수 없습니다");
        const approvers = d.approvers as string[];
        const action = body?.action;
        if (action === "approve" || action === "reject") {
          if (approvers[(d.current_step as number) - 1] !== me()) return { err: { status: 403, code: "forbidden", message: "결재 차례가 아닙니다" } };
          if (action === "reject") d.status = "rejected";
          else if ((d.current_step as number) >= approvers.length) d.status = "approved";
          else d.current_step = (d.current_step as number) + 1;
        } else if (action === "withdraw") d.status = "withdrawn";
        else if (action === "execute") (d.executed_by as string[]).push(me());
        (d.history as unknown[]).push({ actor: me(), action, comment: body?.comment ?? "", at: new Date().toISOString() });
        save();
        publish("approvals_sync", {});
        if (d.status === "approved" && d.leave) publish("leave_calendar_sync", {});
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
      case "GET /approvals/leave": {
        const rows = (state.leave ??= seedLeave());
        return { ok: q.employee ? rows.filter((r) => r.employee === q.employee) : rows };
      }
      case "PUT /approvals/leave": {
        const rows = (state.leave ??= seedLeave());
        const at = new Date().toISOString();
        for (const item of (Array.isArray(body?.items) ? body.items : []) as { employee: string; previous: number; allowance: number }[]) {
          const row = rows.find((r) => r.employee === item.employee);
          if (!row) continue;
          row.allowance = item.allowance;
          row.grants = [{ at, by: me(), reason: String(body?.reason ?? ""), previous: item.previous, allowance: item.allowance }, ...((row.grants as unknown[]) ?? [])];
        }
        save();
        publish("approvals_sync", {});
        return { ok: null };
      }
      case "GET /approvals/lines":
        return { ok: (state.lines ?? []).filter((l) => l.owner === me()).map(({ owner: _owner, ...l }) => l) };
      case "POST /approvals/lines": {
        const lines = (state.lines ??= []);
        const line = { ...body, id: typeof body?.id === "string" ? body.id : id("line"), owner: me() };
        const at = lines.findIndex((l) => l.id === line.id && l.owner === me());
        if (at >= 0) lines[at] = line;
        else lines.push(line);
        save();
        const { owner: _owner, ...shown } = line;
        return { ok: shown };
      }
      case "DELETE /approvals/lines/:id":
        state.lines = (state.lines ?? []).filter((l) => !(l.id === idArg && l.owner === me()));
        save();
        return { ok: null };
      case "POST /approvals/forms":
        publish("approvals_sync", {});
        return { ok: null };
      case "GET /approvals/leave/calendar":
        return { ok: [{ employee: U(3), day: "2026-02-05", slot: "full" }, { employee: U(4), day: "2026-02-05", slot: "pm" }] };
      case "POST /ai/translate":
        return { ok: { text: "Please check the meeting notes." } };
      case "POST /ai/compose":
        return { ok: { text: "검토 부탁드립니다. 감사합니다." } };
      case "POST /ai/receipt":
        return { ok: { amount: null } };
      case "GET /ai/usage":
        return { ok: { requests: 12, input_tokens: 3400, output_tokens: 1200, cost: 0.42, by_feature: { channel_ask: { requests: 7, input_tokens: 2000, output_tokens: 800, cost: 0.3 } }, by_user: { [U(1)]: { requests: 12, input_tokens: 3400, output_tokens: 1200, cost: 0.42 } } } };
      case "GET /ai/suggestions":
        return { ok: [] };
      case "POST /ai/suggestions/:id/accept":
      case "POST /ai/suggestions/:id/dismiss":
        publish("ai_suggestion_closed", { id: idArg });
        return { ok: null };
      case "GET /ai/briefing":
        return { ok: state.briefing };
      case "PUT /ai/briefing":
        state.briefing = { ...body };
        save();
        return { ok: state.briefing };
      case "GET /ai/files/:id/text":
        return { ok: { text: "첨부 파일의 본문입니다.", truncated: false } };
      case "GET /ai/status":
        return { ok: { enabled: true, languages: [{ code: "en", name: "영어" }, { code: "ko", name: "한국어" }], can_manage_knowledge: true, can_view_usage: true, voice_notes: false, suggestions: true } };
      case "POST /ai/jobs": {
        if (state.failNextJob) {
          state.failNextJob = false;
          save();
          return { err: { status: 502, code: "ai_failed", message: "AI 응답이 실패했습니다" } };
        }
        const job = id("job");
        state.jobs[job] = { polls: 0, kind: String(body?.kind) };
        save();
        return { ok: { job_id: job } };
      }
      case "GET /ai/jobs/:id": {
        const job = state.jobs[idArg];
        if (!job) return notFound("작업이 없습니다");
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
        return n ? { ok: n } : notFound("공지를 찾을 수 없습니다");
      }
      case "PUT /notices/:id/read": {
        const n = state.notices.find((x) => x.id === idArg);
        if (n) n.is_read = true;
        save();
        return { ok: null };
      }
      case "PATCH /notices/:id": {
        const n = state.notices.find((x) => x.id === idArg);
        if (!n) return notFound("공지를 찾을 수 없습니다");
        if (Number(q.version) !== n.version) return { err: { status: 409, code: "conflict", message: "다른 사람이 먼저 수정했습니다" } };
        Object.assign(n, body, { version: (n.version as number) + 1, updated_at: new Date().toISOString() });
        save();
        publish("notices_sync", {});
        return { ok: n };
      }
      case "DELETE /notices/:id":
        state.notices = state.notices.filter((x) => x.id !== idArg);
        save();
        publish("notices_sync", {});
        return { ok: null };
      case "PATCH /ai/knowledge/:id": {
        const k = state.knowledge.find((x) => x.id === idArg);
        if (!k) return notFound("자료를 찾을 수 없습니다");
        Object.assign(k, { title: body?.title, category: body?.category }, body?.content === null || body?.content === undefined ? {} : { content: body.content });
        save();
        return { ok: k };
      }
      case "DELETE /ai/knowledge/:id":
        state.knowledge = state.knowledge.filter((x) => x.id !== idArg);
        save();
        return { ok: null };
      case "POST /notices": {
        const files = (Array.isArray(body?.files) ? body.files : []).map((f: { id?: unknown; filename?: unknown; base64?: unknown }) => ({
          id: String(f.id ?? id("f")), filename: String(f.filename ?? ""), size: Math.floor(String(f.base64 ?? "").length * 0.75),
        }));
        const nid = id("n");
        for (const f of (Array.isArray(body?.files) ? body.files : []) as { id?: unknown; filename?: unknown; base64?: unknown }[]) {
          if (typeof f.base64 === "string") state.blobs[`notice:${nid}:${String(f.id)}`] = { filename: String(f.filename ?? ""), base64: f.base64 };
        }
        const n = { ...body, files, id: nid, version: 1, is_read: true, author: { display_name: "김하늘" }, created_at: new Date().toISOString(), updated_at: new Date().toISOString() };
        state.notices.unshift(n);
        save();
        publish("notices_sync", {});
        return { ok: n };
      }
      case "GET /ai/knowledge":
        return { ok: state.knowledge };
      case "GET /ai/knowledge/:id": {
        const k = state.knowledge.find((x) => x.id === idArg);
        return k ? { ok: k } : notFound("자료를 찾을 수 없습니다");
      }
      case "POST /ai/knowledge": {
        const text = typeof body?.legacy_text === "string" ? body.legacy_text : "";
        const k = { id: id("k"), title: body?.title, category: body?.category, filename: body?.filename, original_size: Math.floor(String(body?.file_base64 ?? "").length * 0.75), content: text, status: "ready", chars: text.length, chunks: 1, updated_at: new Date().toISOString() };
        if (typeof body?.file_base64 === "string") state.blobs[`knowledge:${k.id}`] = { filename: String(body.filename ?? ""), base64: body.file_base64 };
        state.knowledge.push(k);
        save();
        return { ok: k };
      }
    }
    return notFound(key);
  }
}
