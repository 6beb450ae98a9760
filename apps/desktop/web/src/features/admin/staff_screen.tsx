// "사원관리": the people list, registration, the member editor with employment, and the bulk grid.
import { useCallback, useEffect, useMemo, useRef, useState, type ClipboardEvent, type KeyboardEvent } from "react";
import { CommandBridge } from "../../bridge";
import { applyEvent, errorText, hasPermission, path, restRequest, useSession, type Id, type Member, type Role } from "../../state";
import { Avatar, DateField, ErrorLine, Modal, PhoneFields, presenceOf, useRunner } from "../../ui";
import { byName, unitMap } from "../org";
import {
  bulkBody,
  cellChanged,
  cellError,
  changedContact,
  choices,
  choose,
  confirmText,
  createUserRequest,
  emptyRegistration,
  employmentStatus,
  employmentView,
  firstGridError,
  gridRow,
  initialDraft,
  kBulkLimit,
  kGridColumns,
  matchesStaff,
  parseHireDate,
  pasteBlock,
  profileValue,
  todayKst,
  type EmploymentDraft,
  type EmploymentRecord,
  type GridEdits,
  type Registration,
} from "./staff";
import { hexColor, sortRoles } from "./roles";
import { T } from "./texts";

type Records = Map<Id, EmploymentRecord>;

/** Employment records for a user with MANAGE_USERS; null until loaded. */
function useRecords(enabled: boolean) {
  const [records, setRecords] = useState<Records | null>(null);
  const [error, setError] = useState<string | null>(null);
  const counter = useRef(0);
  const reload = useCallback(async () => {
    if (!enabled) return;
    const mine = ++counter.current;
    try {
      const list = await restRequest<EmploymentRecord[]>("GET", "/admin/employment");
      if (mine !== counter.current) return;
      setRecords(new Map((list ?? []).map((r) => [r.id, r])));
      setError(null);
    } catch (e) {
      if (mine === counter.current) setError(errorText(e));
    }
  }, [enabled]);
  useEffect(() => {
    void Promise.resolve().then(reload);
  }, [reload]);
  return { records, error, reload, setRecords };
}

function useDepartment() {
  const units = useSession((s) => s.orgUnits);
  const byId = useMemo(() => unitMap(units), [units]);
  return useCallback(
    (m: Member) => {
      const id = m.profile?.org_unit_id;
      const u = id ? byId.get(id) : undefined;
      return u ? u.name : profileValue(m, "department");
    },
    [byId],
  );
}

const upsert = (m: unknown) => applyEvent({ t: "member_upsert", d: m });

export function StaffAdmin() {
  const perms = useSession((s) => s.me?.permissions);
  const canUsers = hasPermission(perms, "MANAGE_USERS");
  const members = useSession((s) => s.members);
  const roles = useSession((s) => s.roles);
  const { records, error: loadError, reload, setRecords } = useRecords(canUsers);
  const department = useDepartment();
  const [query, setQuery] = useState("");
  const [filter, setFilter] = useState<"전체" | "재직" | "계정 정지" | "퇴사">("전체");
  const [registering, setRegistering] = useState(false);
  const [open, setOpen] = useState<Id | null>(null);
  const [grid, setGrid] = useState<Member[] | null>(null);
  const [notice, setNotice] = useState<string | null>(null);

  const listed = useMemo(() => {
    return Object.values(members)
      .filter((m) => !m.user.is_bot)
      .filter((m) => matchesStaff(m, query, department(m)))
      .filter((m) => {
        if (filter === "전체") return true;
        const r = records?.get(m.user.id);
        return r !== undefined && employmentStatus(r) === filter;
      })
      .sort(byName);
  }, [members, query, department, filter, records]);

  if (grid) {
    return (
      <BulkGrid
        people={grid}
        records={records ?? new Map()}
        onClose={(saved) => {
          setGrid(null);
          if (saved !== null) {
            setNotice(`${saved}명의 사원 정보를 저장했습니다.`);
            void reload();
          }
        }}
      />
    );
  }
  return (
    <section className="staff-admin">
      <header className="staff-head">
        <h3>
          사원 {listed.length}명
        </h3>
        {canUsers && (
          <button type="button" onClick={() => setRegistering((v) => !v)}>
            {registering ? "닫기" : "+ 입사 등록"}
          </button>
        )}
      </header>
      {registering && canUsers && (
        <RegistrationForm
          onDone={(m, text) => {
            void reload();
            setQuery(m.user.username);
            setFilter("전체");
            setNotice(text);
          }}
        />
      )}
      <div className="staff-tools">
        <input aria-label="사원 검색" placeholder="이름, 아이디, 이메일, 부서, 직급, 직책 검색" value={query} onChange={(e) => setQuery(e.target.value)} />
        {canUsers && (
          <>
            <select aria-label="재직 상태 필터" value={filter} onChange={(e) => setFilter(e.target.value as typeof filter)}>
              {(["전체", "재직", "계정 정지", "퇴사"] as const).map((v) => (
                <option key={v} value={v}>
                  {v}
                </option>
              ))}
            </select>
            <button type="button" disabled={listed.length === 0 || listed.some((m) => !records?.has(m.user.id))} onClick={() => setGrid(listed)}>
              일괄 수정
            </button>
            <button type="button" onClick={() => void reload()}>
              새로고침
            </button>
          </>
        )}
      </div>
      <ErrorLine text={loadError} />
      {notice && <p className="notice" role="status">{notice}</p>}
      {listed.length === 0 && <p className="muted">조건에 맞는 사원이 없습니다.</p>}
      <ul className="staff-list">
        {listed.map((m) => (
          <li key={m.user.id}>
            <StaffRow member={m} record={records?.get(m.user.id)} roles={roles} department={department(m)} showRecord={canUsers} onClick={() => setOpen((v) => (v === m.user.id ? null : m.user.id))} />
            {open === m.user.id && (
              <MemberEditor
                member={m}
                records={records}
                recordsError={loadError}
                onRecord={(r) => setRecords((old) => new Map(old ?? []).set(r.id, r))}
                onSaved={setNotice}
                onClose={() => setOpen(null)}
              />
            )}
          </li>
        ))}
      </ul>
    </section>
  );
}

function StaffRow({ member: m, record, roles, department, showRecord, onClick }: { member: Member; record: EmploymentRecord | undefined; roles: Record<Id, Role>; department: string; showRecord: boolean; onClick: () => void }) {
  const grade = profileValue(m, "job_grade");
  const title = profileValue(m, "title");
  const status = record ? employmentStatus(record) : m.is_disabled ? "비활성" : null;
  return (
    <button type="button" className="staff-row" onClick={onClick}>
      <Avatar userId={m.user.id} name={m.user.display_name} picture={m.user.avatar_url ?? null} size={34} presence={presenceOf(m)} />
      <span className="staff-main">
        <span className="staff-name">
          {m.user.display_name}
          {grade && <span className="badge">{grade}</span>}
          <span className="muted"> @{m.user.username}</span>
        </span>
        <span className="muted">{[department, title].filter(Boolean).join(" · ")}</span>
        {showRecord && record && (
          <span className="muted">
            입사일 {record.hire_date ?? "미등록"}
            {record.resignation_date && ` · 퇴사일 ${record.resignation_date}`}
          </span>
        )}
      </span>
      {status && <span className={`staff-status s-${status}`}>{status}</span>}
      <span className="role-chips">
        {m.role_ids
          .map((id) => roles[id])
          .filter((r): r is Role => r !== undefined && !r.is_default)
          .map((r) => (
            <span key={r.id} className="role-chip" style={{ borderColor: hexColor(r.color) ?? undefined }}>
              {r.name}
            </span>
          ))}
      </span>
    </button>
  );
}

function RegistrationForm({ onDone }: { onDone: (m: Member, text: string) => void }) {
  const [form, setForm] = useState<Registration>(emptyRegistration);
  const { busy, error, run } = useRunner();
  const set = (key: keyof Registration) => (e: { target: { value: string } }) => setForm((f) => ({ ...f, [key]: e.target.value }));
  return (
    <form
      className="staff-register"
      onSubmit={(e) => {
        e.preventDefault();
        void run(async () => {
          const m = (await CommandBridge.createUser(createUserRequest(form))) as Member;
          upsert(m);
          setForm(emptyRegistration());
          onDone(m, `${m.user?.display_name ?? form.display_name.trim()} 계정을 만들었습니다. 초기 비밀번호를 전달해 주세요.`);
        });
      }}
    >
      <label>
        이름
        <input required value={form.display_name} onChange={set("display_name")} />
      </label>
      <label>
        아이디 (영문)
        <input required value={form.username} onChange={set("username")} />
      </label>
      <label>
        이메일
        <input required type="email" value={form.email} onChange={set("email")} />
      </label>
      <label>
        임시 비밀번호 (영문·숫자 6자 또는 8자 이상, 첫 로그인 시 변경)
        <input required type="password" autoComplete="new-password" value={form.password} onChange={set("password")} />
      </label>
      <PhoneFields optional phone={form.phone} mobile={form.mobile} onPhone={(v) => setForm((f) => ({ ...f, phone: v }))} onMobile={(v) => setForm((f) => ({ ...f, mobile: v }))} />
      <p className="hint">입력한 연락처는 사내 프로필에 공개됩니다.</p>
      <label>
        직급 (선택)
        <input maxLength={40} placeholder="예) 대리" value={form.job_grade} onChange={set("job_grade")} />
      </label>
      <label>
        입사일 (선택)
        <DateField min="1900-01-01" max="2200-12-31" value={form.hire_date} onChange={set("hire_date")} />
      </label>
      <ErrorLine text={error} />
      <button type="submit" className="primary" disabled={busy}>
        {busy ? "등록 중…" : "입사 등록"}
      </button>
    </form>
  );
}

interface EditorProps {
  member: Member;
  records: Records | null;
  recordsError: string | null;
  onRecord: (r: EmploymentRecord) => void;
  onSaved: (text: string) => void;
  onClose?: () => void;
  standalone?: boolean;
  onReload?: () => void;
}

export function MemberEditor({ member: m, records, recordsError, onRecord, onSaved, onClose, standalone, onReload }: EditorProps) {
  const perms = useSession((s) => s.me?.permissions);
  const canUsers = hasPermission(perms, "MANAGE_USERS");
  const canRoles = hasPermission(perms, "MANAGE_ROLES");
  const human = !m.user.is_bot;
  const record = records?.get(m.user.id);
  return (
    <div className="member-editor">
      {canUsers && human && (
        <>
          {record ? (
            <EmploymentEditor key={`${record.id}:${record.hire_date}:${record.resignation_date}:${record.is_disabled}`} member={m} record={record} standalone={standalone === true} onRecord={onRecord} onSaved={onSaved} />
          ) : (
            <p className="muted">{records === null && !recordsError ? "인사정보를 불러오는 중…" : "인사정보를 불러오지 못했습니다."}</p>
          )}
          {standalone && onReload && (
            <button type="button" onClick={onReload}>
              인사정보 새로고침
            </button>
          )}
        </>
      )}
      {canRoles && <RoleChecks member={m} />}
      {canUsers && human && <ContactEditor member={m} />}
      {canUsers && human && <PasswordReset member={m} />}
      {onClose && (
        <button type="button" onClick={onClose}>
          닫기
        </button>
      )}
    </div>
  );
}

function RoleChecks({ member: m }: { member: Member }) {
  const roles = useSession((s) => s.roles);
  const [ids, setIds] = useState<Id[]>(m.role_ids);
  const [done, setDone] = useState<string | null>(null);
  const { busy, error, run } = useRunner();
  const list = sortRoles(Object.values(roles)).filter((r) => !r.is_default && !r.managed_by);
  return (
    <fieldset className="member-roles">
      <legend>역할</legend>
      {list.map((r) => (
        <label key={r.id} className="role-chip" style={{ borderColor: hexColor(r.color) ?? undefined }}>
          <input type="checkbox" checked={ids.includes(r.id)} onChange={(e) => setIds((old) => (e.target.checked ? [...old, r.id] : old.filter((x) => x !== r.id)))} />
          {r.name}
        </label>
      ))}
      <button
        type="button"
        disabled={busy}
        onClick={() =>
          void run(async () => {
            setDone(null);
            const answer = await CommandBridge.setUserRoles(m.user.id, ids);
            if (answer) upsert(answer);
            setDone("역할을 저장했습니다");
          })
        }
      >
        역할 저장
      </button>
      <ErrorLine text={error} />
      {done && <p className="notice">{done}</p>}
    </fieldset>
  );
}

function ContactEditor({ member: m }: { member: Member }) {
  const initial = { job_grade: profileValue(m, "job_grade"), title: profileValue(m, "title"), phone: profileValue(m, "phone"), mobile: profileValue(m, "mobile") };
  const [draft, setDraft] = useState(initial);
  const [done, setDone] = useState<string | null>(null);
  const { busy, error, run } = useRunner();
  const changed = changedContact(m, draft);
  const set = (key: keyof typeof draft) => (e: { target: { value: string } }) => {
    setDone(null);
    setDraft((d) => ({ ...d, [key]: e.target.value }));
  };
  return (
    <fieldset className="member-contact">
      <legend>직급 · 직책 · 연락처</legend>
      <label>
        직급
        <input maxLength={40} placeholder="과장" value={draft.job_grade} onChange={set("job_grade")} />
      </label>
      <label>
        직책
        <input maxLength={80} placeholder="팀장" value={draft.title} onChange={set("title")} />
      </label>
      <PhoneFields phone={draft.phone} mobile={draft.mobile} onPhone={(v) => set("phone")({ target: { value: v } })} onMobile={(v) => set("mobile")({ target: { value: v } })} />
      <button
        type="button"
        disabled={busy || Object.keys(changed).length === 0}
        onClick={() =>
          void run(async () => {
            const answer = await CommandBridge.updateUser(m.user.id, changed);
            if (answer) upsert(answer);
            setDone("직급·직책과 연락처를 저장했습니다");
          })
        }
      >
        저장
      </button>
      <p className="hint">입력한 연락처는 사내 프로필에 공개됩니다.</p>
      <ErrorLine text={error} />
      {done && <p className="notice">{done}</p>}
    </fieldset>
  );
}

function PasswordReset({ member: m }: { member: Member }) {
  const [password, setPassword] = useState("");
  const [done, setDone] = useState<string | null>(null);
  const { busy, error, run } = useRunner();
  return (
    <fieldset className="member-password">
      <legend>비밀번호 재설정</legend>
      <input type="password" autoComplete="new-password" placeholder="새 비밀번호 (8자 이상)" aria-label="새 비밀번호 (8자 이상)" value={password} onChange={(e) => setPassword(e.target.value)} />
      <button
        type="button"
        disabled={busy || [...password].length < 8}
        onClick={() =>
          void run(async () => {
            await CommandBridge.updateUser(m.user.id, { password });
            setPassword("");
            setDone("비밀번호를 바꿨습니다. 모든 기기에서 로그아웃됩니다.");
          })
        }
      >
        재설정
      </button>
      <ErrorLine text={error} />
      {done && <p className="notice">{done}</p>}
    </fieldset>
  );
}

function EmploymentEditor({ member: m, record, standalone, onRecord, onSaved }: { member: Member; record: EmploymentRecord; standalone: boolean; onRecord: (r: EmploymentRecord) => void; onSaved: (text: string) => void }) {
  const meId = useSession((s) => s.me?.user.id);
  const [today] = useState(() => todayKst(Date.now()));
  const [draft, setDraftRaw] = useState<EmploymentDraft>(() => initialDraft(record, today));
  const [armed, setArmed] = useState(false);
  const [history, setHistory] = useState<{ hire_date: string | null; resignation_date: string | null }[]>([]);
  const { busy, error, run } = useRunner();
  const own = meId === m.user.id;
  const v = employmentView(record, draft, today);
  const setDraft = (d: EmploymentDraft) => {
    setArmed(false);
    setDraftRaw(d);
  };
  useEffect(() => {
    let live = true;
    restRequest<{ hire_date: string | null; resignation_date: string | null }[]>("GET", path`/admin/employment/${record.id}`).then(
      (list) => live && setHistory(Array.isArray(list) ? list : []),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [record.id]);
  const save = () =>
    void run(async () => {
      const answer = await restRequest<EmploymentRecord>("PUT", path`/admin/employment/${record.id}`, { body: { previous: record, next: v.target, rehire: v.rehire } });
      const next = answer ?? v.target;
      onRecord(next);
      onSaved(standalone ? "인사정보를 저장했습니다." : `${m.user.display_name} 님의 인사정보를 저장했습니다. 현재 상태는 ${employmentStatus(next)}입니다.`);
    });
  return (
    <fieldset className="employment">
      <legend>입사 · 퇴사 관리</legend>
      <label>
        재직 상태
        <select value={draft.choice} disabled={own} onChange={(e) => setDraft(choose(record, draft, e.target.value as EmploymentDraft["choice"], today))}>
          {choices(record).map((c) => (
            <option key={c.value} value={c.value}>
              {c.label}
            </option>
          ))}
        </select>
      </label>
      {own && <p className="hint">본인의 재직 상태는 변경할 수 없습니다.</p>}
      <label>
        {v.dateLabel}
        <DateField min="1900-01-01" max={v.dateMax} disabled={v.dateDisabled} value={draft.date} onChange={(e) => setDraft({ ...draft, date: e.target.value })} />
      </label>
      {draft.choice === "퇴사" && (
        <label>
          퇴사일
          <DateField required min={draft.date || undefined} max={today} value={draft.resignation} onChange={(e) => setDraft({ ...draft, resignation: e.target.value })} />
        </label>
      )}
      {history.length > 0 && (
        <div className="employment-history">
          이전 재직 기간
          <ul>
            {history.map((p, i) => (
              <li key={i}>
                {p.hire_date ?? "미등록"} ~ {p.resignation_date ?? ""}
              </li>
            ))}
          </ul>
        </div>
      )}
      {v.hint && <p className="hint">{v.hint}</p>}
      {v.error && <p className="error-text">{v.error}</p>}
      {armed && <p className="confirm-text">{confirmText(m.user.display_name, v)}</p>}
      <button
        type="button"
        className={v.danger ? "danger" : "primary"}
        disabled={!v.changed || busy || v.error !== null}
        onClick={() => {
          if (v.statusChanged && !armed) return setArmed(true);
          setArmed(false);
          save();
        }}
      >
        {busy ? "저장 중…" : armed ? `${v.label} 확정` : v.label}
      </button>
      {armed && (
        <button type="button" onClick={() => setArmed(false)}>
          취소
        </button>
      )}
      <ErrorLine text={error} />
    </fieldset>
  );
}

function BulkGrid({ people, records, onClose }: { people: Member[]; records: Records; onClose: (saved: number | null) => void }) {
  const units = useSession((s) => s.orgUnits);
  const byId = useMemo(() => unitMap(units), [units]);
  const rows = useMemo(
    () =>
      people.map((m) => {
        const id = m.profile?.org_unit_id;
        const unitName = id ? (byId.get(id)?.name ?? "조직도") : null;
        return gridRow(m, records.get(m.user.id), unitName);
      }),
    [people, records, byId],
  );
  const [edits, setEdits] = useState<GridEdits>({});
  const [ticks, setTicks] = useState<Set<Id>>(new Set());
  const [common, setCommon] = useState("");
  const [advance, setAdvance] = useState(true);
  const [pasteError, setPasteError] = useState<string | null>(null);
  const { busy, error, run } = useRunner();
  const table = useRef<HTMLTableElement>(null);
  const body = bulkBody(rows, edits);
  const failure = firstGridError(rows, edits);
  const tooMany = body.length > kBulkLimit;

  const focusCell = (row: number, col: number, step: number) => {
    for (let r = row + step; r >= 0 && r < rows.length; r += step) {
      const el = table.current?.querySelector<HTMLInputElement>(`input[data-cell="${r}:${col}"]`);
      if (el) return el.focus();
    }
  };
  const onKey = (row: number, col: number) => (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.nativeEvent.isComposing || e.keyCode === 229) return;
    if ((e.key === "Enter" && !e.shiftKey) || e.key === "ArrowDown") {
      e.preventDefault();
      focusCell(row, col, 1);
    } else if ((e.key === "Enter" && e.shiftKey) || e.key === "ArrowUp") {
      e.preventDefault();
      focusCell(row, col, -1);
    }
  };
  const onPaste = (row: number, col: number) => (e: ClipboardEvent<HTMLInputElement>) => {
    const text = e.clipboardData.getData("text/plain");
    if (!text.includes("\t") && !/[\r\n]/.test(text.replace(/(\r\n|\r|\n)$/, ""))) return;
    e.preventDefault();
    const result = pasteBlock(rows, edits, text, row, col);
    if ("error" in result) setPasteError(result.error);
    else {
      setPasteError(null);
      setEdits(result.edits);
    }
  };
  const setCell = (row: number, col: number, value: string) => {
    const r = rows[row];
    const c = kGridColumns[col];
    if (!r || !c) return;
    setPasteError(null);
    setEdits((old) => ({ ...old, [r.id]: { ...old[r.id], [c.key]: value } }));
    if (advance && c.key === "hire_date" && /^\d{8}$/.test(value) && parseHireDate(value)) focusCell(row, col, 1);
  };
  const allTicked = ticks.size === rows.length && rows.length > 0;
  return (
    <section className="staff-grid">
      <h3>일괄 수정 · {rows.length}명</h3>
      <label>
        <input type="checkbox" checked={advance} onChange={(e) => setAdvance(e.target.checked)} />
        입사일 8자리 입력 후 다음 행으로
      </label>
      <p className="hint">
        입사일은 20240301처럼 입력하세요. Enter로 아래 칸으로 이동할 수 있습니다. 엑셀에서 여러 행과 열을 붙여넣을 수 있습니다. 빈칸은 기존 값을 유지합니다.
      </p>
      <div className="grid-common">
        <input maxLength={40} placeholder="공통 직급 입력 (예: 대리)" aria-label="공통 직급 입력 (예: 대리)" value={common} onChange={(e) => setCommon(e.target.value)} />
        <button
          type="button"
          disabled={ticks.size === 0 || common.trim() === ""}
          onClick={() => {
            setEdits((old) => {
              const next = { ...old };
              for (const id of ticks) next[id] = { ...next[id], job_grade: common.trim() };
              return next;
            });
            setTicks(new Set());
            setCommon("");
          }}
        >
          선택한 {ticks.size}명에 적용
        </button>
        <span className="hint">표에서 변경 내용을 확인한 뒤 일괄 저장하세요.</span>
      </div>
      <div className="grid-scroll">
        <table ref={table}>
          <thead>
            <tr>
              <th>
                <label>
                  <input
                    type="checkbox"
                    checked={allTicked}
                    ref={(el) => {
                      if (el) el.indeterminate = ticks.size > 0 && !allTicked;
                    }}
                    onChange={(e) => setTicks(e.target.checked ? new Set(rows.map((r) => r.id)) : new Set())}
                  />
                  사원
                </label>
              </th>
              {kGridColumns.map((c) => (
                <th key={c.key}>{c.label}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {rows.map((r, ri) => (
              <tr key={r.id}>
                <td>
                  <label>
                    <input
                      type="checkbox"
                      checked={ticks.has(r.id)}
                      onChange={(e) =>
                        setTicks((old) => {
                          const next = new Set(old);
                          if (e.target.checked) next.add(r.id);
                          else next.delete(r.id);
                          return next;
                        })
                      }
                    />
                    {r.current.display_name} <span className="muted">@{r.username}</span>
                  </label>
                </td>
                {kGridColumns.map((c, ci) => {
                  if (c.key === "department" && r.unitName !== null) {
                    return (
                      <td key={c.key} className="locked" title="조직도에서 변경">
                        {r.unitName} (조직도)
                      </td>
                    );
                  }
                  const typed = edits[r.id]?.[c.key];
                  const classes = [cellChanged(r, c.key, typed) ? "changed" : "", cellError(r, c.key, typed) ? "invalid" : ""].filter(Boolean).join(" ");
                  return (
                    <td key={c.key} className={classes}>
                      <input
                        data-cell={`${ri}:${ci}`}
                        aria-label={`${r.username} ${c.label}`}
                        aria-invalid={cellError(r, c.key, typed) ? true : undefined}
                        placeholder={c.key === "hire_date" ? "YYYYMMDD" : r.current[c.key]}
                        value={typed ?? r.current[c.key]}
                        onChange={(e) => setCell(ri, ci, e.target.value)}
                        onKeyDown={onKey(ri, ci)}
                        onPaste={onPaste(ri, ci)}
                      />
                    </td>
                  );
                })}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      {pasteError && <p className="error-text" role="alert">{pasteError}</p>}
      {failure && <p className="error-text">{failure}</p>}
      {tooMany && <p className="error-text">{T.bulkLimit}</p>}
      <ErrorLine text={error} />
      <footer>
        <button type="button" onClick={() => onClose(null)}>
          취소
        </button>
        <button
          type="button"
          className="primary"
          disabled={busy || body.length === 0 || failure !== null || tooMany}
          onClick={() =>
            void run(async () => {
              await restRequest("PUT", "/admin/employment", { body: body });
              onClose(body.length);
            })
          }
        >
          {busy ? "저장 중…" : `${body.length}명 일괄 저장`}
        </button>
      </footer>
    </section>
  );
}

/** The member editor alone, from a member's menu. */
export function ManageMemberDialog({ modal, onClose }: { modal: Record<string, unknown>; onClose: () => void }) {
  const userId = typeof modal.userId === "string" ? modal.userId : "";
  const m = useSession((s) => s.members[userId]);
  const canUsers = useSession((s) => hasPermission(s.me?.permissions, "MANAGE_USERS"));
  const { records, error, reload, setRecords } = useRecords(canUsers);
  const [notice, setNotice] = useState<string | null>(null);
  const title = m ? `사원관리 · ${m.user.display_name} (@${m.user.username})` : "사원관리";
  return (
    <Modal title={title} onClose={onClose} className="admin-modal">
      {!m || !canUsers ? (
        <p className="muted">관리할 수 없는 사원입니다.</p>
      ) : (
        <>
          {notice && <p className="notice">{notice}</p>}
          <MemberEditor member={m} records={records} recordsError={error} standalone onReload={() => void reload()} onRecord={(r) => setRecords((old) => new Map(old ?? []).set(r.id, r))} onSaved={setNotice} />
        </>
      )}
    </Modal>
  );
}

