// The task screen: the lists, quick add, clarifying inbox items, projects and the weekly review.
import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { errorText, jumpTo, setView } from "../../state";
import { DateField, Modal, showToast } from "../../ui";
import { createTask, deleteProject, deleteTask, finishReview, loadGtd, moveTask, saveProject, updateTask } from "./actions";
import { plannerStore } from "./store";
import {
  kScheduledLabels, kStatusLabels, nextGroups, normaliseContext, projectsWithoutNext, reviewDue, reviewText, scheduledGroups,
  suggestedContexts, waitingDays, type GtdProject, type Task, type TaskStatus,
} from "./tasks";
import "./planner.css";

type ListKind = "inbox" | "next" | "waiting" | "scheduled" | "someday" | "done" | "review" | `project:${string}`;

const kViews: { kind: ListKind; title: string; sub: string }[] = [
  { kind: "inbox", title: "수집함", sub: "떠오른 일을 모두 여기에 모은 뒤, 하나씩 무엇을 할지 정하세요." },
  { kind: "next", title: "바로 할 일", sub: "바로 시작할 수 있는 일입니다. @전화, @회의 등으로 모아 볼 수 있습니다." },
  { kind: "waiting", title: "대기 중", sub: "다른 사람에게 맡겼거나 답을 기다리는 일." },
  { kind: "scheduled", title: "예정", sub: "마감일이 있는 할 일. 일정 화면에도 표시됩니다." },
  { kind: "someday", title: "나중에 할 일", sub: "아직 언제 할지 정하지 않은 일이나 아이디어를 모아 두세요." },
  { kind: "done", title: "완료", sub: "최근 30일 동안 끝낸 일." },
];

export default function TasksView() {
  const s = useStore(plannerStore);
  const [list, setList] = useState<ListKind>("inbox");
  const [filter, setFilter] = useState<string | null>(null);
  const [quick, setQuick] = useState("");
  const [projectName, setProjectName] = useState("");
  const [hideDoneProjects, setHideDoneProjects] = useState(true);
  useEffect(() => {
    if (!plannerStore.getState().gtdLoaded) loadGtd().catch((e: unknown) => showToast(`할 일을 불러오지 못했습니다: ${errorText(e)}`));
  }, []);
  const tasks = Object.values(s.tasks);
  const projects = Object.values(s.projects);
  const now = new Date();
  const view = kViews.find((v) => v.kind === list);
  const project = list.startsWith("project:") ? s.projects[list.slice(8)] : undefined;

  const addQuick = async () => {
    const title = quick.trim();
    if (!title) return;
    setQuick("");
    try {
      await createTask({ title, contexts: [] });
      showToast("수집함에 넣었습니다", { label: "보기", run: () => setList("inbox") });
    } catch (e) {
      showToast(`실패했습니다: ${errorText(e)}`);
    }
  };

  return (
    <div className="planner-tasks">
      <nav className="tasks-nav">
        <p className="tasks-method">수집 → 명료화 → 정리 → 검토 → 실행 (GTD)</p>
        {kViews.map((v) => (
          <button key={v.kind} type="button" aria-pressed={list === v.kind} onClick={() => setList(v.kind)}>
            {v.title}
            {v.kind === "inbox" && ` ${tasks.filter((t) => t.status === "inbox").length}`}
          </button>
        ))}
        <button type="button" aria-pressed={list === "review"} onClick={() => setList("review")}>
          주간 검토{reviewDue(s.last_review_at, now) ? " •" : ""}
        </button>
        <h4>프로젝트</h4>
        {projects.filter((p) => !hideDoneProjects || p.status !== "done").map((p) => (
          <button key={p.id} type="button" aria-pressed={list === `project:${p.id}`} onClick={() => setList(`project:${p.id}`)}>{p.name}{p.status === "done" ? " (완료)" : ""}</button>
        ))}
        <label className="tasks-toggle"><input type="checkbox" checked={hideDoneProjects} onChange={(e) => setHideDoneProjects(e.target.checked)} />완료된 프로젝트 숨기기</label>
        <input
          placeholder="프로젝트 이름 (원하는 결과)"
          title="두 단계 이상 걸리는 일은 프로젝트로 묶으세요."
          value={projectName}
          onChange={(e) => setProjectName(e.target.value)}
          onKeyDown={(e) => {
            if (e.key !== "Enter" || !projectName.trim()) return;
            const name = projectName.trim();
            setProjectName("");
            saveProject(null, { name }).then((p) => p && setList(`project:${p.id}`), (err: unknown) => showToast(`실패했습니다: ${errorText(err)}`));
          }}
        />
      </nav>
      <section className="tasks-main">
        <input
          className="tasks-quick"
          placeholder="떠오르는 일을 적고 Enter — 수집함에 들어갑니다"
          value={quick}
          onChange={(e) => setQuick(e.target.value)}
          onKeyDown={(e) => e.key === "Enter" && void addQuick()}
        />
        {view && (
          <header>
            <h2>{view.title}</h2>
            <p>{view.sub}</p>
          </header>
        )}
        {list === "inbox" && <Inbox tasks={tasks} onProject={(id) => setList(`project:${id}`)} />}
        {list === "next" && <NextList tasks={tasks} filter={filter} setFilter={setFilter} />}
        {list === "waiting" && (
          <ul className="tasks-list">
            {tasks.filter((t) => t.status === "waiting").sort((a, b) => a.updated_at.localeCompare(b.updated_at)).map((t) => {
              const days = waitingDays(t, now);
              return (
                <li key={t.id}>
                  {t.title} {t.waiting_for ? `· ${t.waiting_for}` : ""} <small>{days > 0 ? `${days}일째 기다리는 중` : "오늘부터 기다리는 중"}</small>
                  <button type="button" onClick={() => void moveTask(t, "next")}>바로 할 일</button>
                </li>
              );
            })}
          </ul>
        )}
        {list === "scheduled" && (
          <>
            <button type="button" onClick={() => setView({ kind: "calendar" })}>일정 화면에서 보기</button>
            {scheduledGroups(tasks, now).map(([g, items]) => (
              <section key={g}>
                <h4>{kScheduledLabels[g]}</h4>
                <ul className="tasks-list">{items.map((t) => <TaskRow key={t.id} task={t} />)}</ul>
              </section>
            ))}
          </>
        )}
        {list === "someday" && (
          <>
            <ul className="tasks-list">{tasks.filter((t) => t.status === "someday").map((t) => <TaskRow key={t.id} task={t} />)}</ul>
            <h4>나중에 할 프로젝트</h4>
            <ul className="tasks-list">{projects.filter((p) => p.status === "someday").map((p) => <li key={p.id}>{p.name}</li>)}</ul>
          </>
        )}
        {list === "done" && (
          <ul className="tasks-list">
            {tasks
              .filter((t) => t.status === "done" && (!t.completed_at || now.getTime() - new Date(t.completed_at).getTime() <= 30 * 86_400_000))
              .sort((a, b) => (b.completed_at ?? "").localeCompare(a.completed_at ?? ""))
              .map((t) => <TaskRow key={t.id} task={t} />)}
          </ul>
        )}
        {project && <ProjectView key={project.id} project={project} tasks={tasks} onDeleted={() => setList("inbox")} />}
        {list === "review" && <Review />}
      </section>
    </div>
  );
}

const kStatusOrder: TaskStatus[] = ["inbox", "next", "waiting", "someday", "done"];
const kProjectStatus = { active: "진행 중", someday: "나중에", done: "완료" } as const;

function ProjectView({ project, tasks, onDeleted }: { project: GtdProject; tasks: Task[]; onDeleted: () => void }) {
  const [hideDone, setHideDone] = useState(false);
  const [draft, setDraft] = useState({ name: project.name, notes: project.notes ?? "", status: project.status });
  const changed = draft.name.trim() !== project.name || draft.notes !== (project.notes ?? "") || draft.status !== project.status;
  const mine = tasks.filter((t) => t.project_id === project.id && !(hideDone && t.status === "done"));
  return (
    <section className="tasks-project">
      <input aria-label="프로젝트 이름" value={draft.name} onChange={(e) => setDraft({ ...draft, name: e.target.value })} />
      <textarea placeholder="원하는 결과, 참고 자료, 메모 (선택)" value={draft.notes} onChange={(e) => setDraft({ ...draft, notes: e.target.value })} />
      <select aria-label="프로젝트 상태" value={draft.status} onChange={(e) => setDraft({ ...draft, status: e.target.value as GtdProject["status"] })}>
        {Object.entries(kProjectStatus).map(([k, v]) => <option key={k} value={k}>{v}</option>)}
      </select>
      <button
        type="button"
        disabled={!changed || !draft.name.trim()}
        onClick={() => void saveProject(project.id, { name: draft.name.trim(), notes: draft.notes || null, status: draft.status }).catch((err: unknown) => showToast(`저장하지 못했습니다: ${errorText(err)}`))}
      >
        저장
      </button>
      <label className="tasks-toggle"><input type="checkbox" checked={hideDone} onChange={(e) => setHideDone(e.target.checked)} />완료한 일 숨기기</label>
      {kStatusOrder.map((status) => {
        const group = mine.filter((t) => t.status === status);
        return group.length === 0 ? null : (
          <section key={status}>
            <h4>{kStatusLabels[status]}</h4>
            <ul className="tasks-list">{group.map((t) => <TaskRow key={t.id} task={t} />)}</ul>
          </section>
        );
      })}
      <input
        placeholder="바로 할 일 추가 (Enter)"
        onKeyDown={(e) => {
          const input = e.currentTarget;
          if (e.key !== "Enter" || !input.value.trim()) return;
          void createTask({ title: input.value.trim(), contexts: [], project_id: project.id, status: "next" }).catch((err: unknown) => showToast(`실패했습니다: ${errorText(err)}`));
          input.value = "";
        }}
      />
      <button
        type="button"
        onClick={() => {
          if (!window.confirm("할 일은 남고 프로젝트만 지워집니다. 삭제할까요?")) return;
          deleteProject(project.id).then(onDeleted, (err: unknown) => showToast(`삭제하지 못했습니다: ${errorText(err)}`));
        }}
      >
        프로젝트 삭제
      </button>
    </section>
  );
}

function TaskRow({ task }: { task: Task }) {
  const [open, setOpen] = useState(false);
  return (
    <li className={task.status === "done" ? "done" : ""}>
      <input type="checkbox" aria-label="완료" checked={task.status === "done"} onChange={() => void moveTask(task, task.status === "done" ? "next" : "done")} />
      <button type="button" className="link" onClick={() => setOpen(true)}>{task.title || "(제목 없음)"}</button>
      {open && <TaskEditor id={task.id} onClose={() => setOpen(false)} />}
      {task.contexts.map((c) => <small key={c} className="tasks-context">{c}</small>)}
      {task.due_date && <small>{task.due_date}</small>}
      <small>{kStatusLabels[task.status]}</small>
    </li>
  );
}

function TaskEditor({ id, onClose }: { id: string; onClose: () => void }) {
  const task = useStore(plannerStore, (s) => s.tasks[id]);
  const projects = useStore(plannerStore, (s) => s.projects);
  const [draft, setDraft] = useState<Task | null>(task ?? null);
  const [typed, setTyped] = useState("");
  const [error, setError] = useState<string | null>(null);
  if (!task || !draft) {
    return (
      <Modal title="할 일" onClose={onClose}>
        <p>할 일을 찾을 수 없습니다. 이미 지워졌을 수 있습니다.</p>
      </Modal>
    );
  }
  const addContext = () => {
    const c = normaliseContext(typed);
    setTyped("");
    if (c && !draft.contexts.includes(c)) setDraft({ ...draft, contexts: [...draft.contexts, c] });
  };
  const save = async () => {
    if (!draft.title.trim()) return setError("제목을 입력해 주세요");
    const change: Partial<Task> = {};
    for (const k of ["title", "status", "waiting_for", "project_id", "due_date", "contexts", "notes"] as const) {
      if (JSON.stringify(draft[k] ?? null) !== JSON.stringify(task[k] ?? null)) (change as Record<string, unknown>)[k] = k === "title" ? draft.title.trim() : draft[k] ?? null;
    }
    onClose();
    if (Object.keys(change).length) await updateTask(task, change);
  };
  return (
    <Modal title="할 일" onClose={onClose} className="task-editor">
      <label>무엇을 해야 하나요?<input value={draft.title} onChange={(e) => setDraft({ ...draft, title: e.target.value })} /></label>
      <label>
        상태
        <select value={draft.status} onChange={(e) => setDraft({ ...draft, status: e.target.value as Task["status"] })}>
          {Object.entries(kStatusLabels).map(([k, v]) => <option key={k} value={k}>{v}</option>)}
        </select>
      </label>
      {draft.status === "waiting" && <label>누구(무엇)를 기다리나요?<input maxLength={200} value={draft.waiting_for ?? ""} onChange={(e) => setDraft({ ...draft, waiting_for: e.target.value || null })} /></label>}
      <label>
        프로젝트
        <select value={draft.project_id ?? ""} onChange={(e) => setDraft({ ...draft, project_id: e.target.value || null })}>
          <option value="">없음</option>
          {Object.values(projects).map((p) => <option key={p.id} value={p.id}>{p.name}{p.status === "someday" ? " (나중에)" : p.status === "done" ? " (완료)" : ""}</option>)}
        </select>
      </label>
      <label>마감일<DateField value={draft.due_date ?? ""} onChange={(e) => setDraft({ ...draft, due_date: e.target.value || null })} /></label>
      {draft.due_date && <button type="button" onClick={() => setDraft({ ...draft, due_date: null })}>마감일 없애기</button>}
      <div className="task-contexts">
        <span>어디서·무엇으로 할 수 있는 일인가요?</span>
        {draft.contexts.map((c) => <span key={c} className="tasks-context">{c}</span>)}
        <input
          placeholder="@전화, @컴퓨터 …"
          value={typed}
          onChange={(e) => setTyped(e.target.value)}
          onKeyDown={(e) => {
            if ((e.key === "Enter" || e.key === "," || e.key === " ") && !e.nativeEvent.isComposing) {
              e.preventDefault();
              addContext();
            } else if (e.key === "Backspace" && typed === "") setDraft({ ...draft, contexts: draft.contexts.slice(0, -1) });
          }}
        />
      </div>
      <label>메모<textarea placeholder="필요한 정보, 링크 등" value={draft.notes ?? ""} onChange={(e) => setDraft({ ...draft, notes: e.target.value || null })} /></label>
      {task.message_id && (task.channel_id ? (
        <button type="button" className="link" onClick={() => { onClose(); if (task.channel_id && task.message_id) void jumpTo(task.channel_id, task.message_id); }}>원본 메시지 보기</button>
      ) : <p>원본 메시지를 볼 수 없습니다</p>)}
      {task.completed_at && <p>완료: {new Date(task.completed_at).toLocaleString("ko-KR")}</p>}
      {error && <p role="alert">{error}</p>}
      <footer className="cal-editor-actions">
        <button type="button" onClick={() => { if (window.confirm("삭제할까요?")) { onClose(); void deleteTask(task); } }}>삭제</button>
        <button type="button" onClick={onClose}>취소</button>
        <button type="button" className="primary" onClick={() => void save()}>저장</button>
      </footer>
    </Modal>
  );
}

function Inbox({ tasks, onProject }: { tasks: Task[]; onProject: (id: string) => void }) {
  const inbox = tasks.filter((t) => t.status === "inbox").sort((a, b) => a.created_at.localeCompare(b.created_at));
  const suggestions = suggestedContexts(tasks).slice(0, 10);
  if (inbox.length === 0) {
    return (
      <div className="tasks-empty">
        <p>수집함이 비었습니다</p>
        <p>위 입력칸이나 메시지 메뉴, 또는 명령 "/todo 내용"으로 할 일을 모으세요.</p>
      </div>
    );
  }
  return (
    <>
      <p className="tasks-hint">2분 안에 끝낼 수 있는 일은 바로 처리하세요. 나머지는 아래 버튼으로 분류하세요.</p>
      <ul className="tasks-list">
        {inbox.map((t) => (
          <li key={t.id}>
            <span>{t.title || "(제목 없음)"}</span>
            <button type="button" onClick={() => void moveTask(t, "next")}>바로 할 일</button>
            <select
              aria-label="맥락을 붙여 옮기기"
              value=""
              onChange={(e) => void updateTask(t, { status: "next", contexts: [...new Set([...t.contexts, e.target.value])] })}
            >
              <option value="">맥락을 붙여 옮기기</option>
              {suggestions.map((c) => <option key={c} value={c}>{c}</option>)}
            </select>
            <button
              type="button"
              onClick={() => {
                const who = window.prompt("누구(무엇)를 기다리나요?") ?? null;
                if (who === null) return;
                void updateTask(t, { status: "waiting", waiting_for: [...who.trim()].slice(0, 200).join("") || null });
              }}
            >
              대기
            </button>
            <button type="button" onClick={() => void moveTask(t, "someday")}>나중에 할 일</button>
            <button
              type="button"
              title="이 일을 새 프로젝트로 만들기"
              onClick={async () => {
                try {
                  const p = await saveProject(null, { name: t.title, notes: t.notes ?? null });
                  await deleteTask(t);
                  if (p) onProject(p.id);
                  showToast("프로젝트를 만들었습니다. 먼저 할 일을 추가해 보세요.");
                } catch (e) {
                  showToast(`실패했습니다: ${errorText(e)}`);
                }
              }}
            >
              프로젝트로
            </button>
            <button type="button" onClick={() => void moveTask(t, "done")}>2분이면 바로 완료</button>
            <button type="button" onClick={() => void deleteTask(t)}>삭제</button>
          </li>
        ))}
      </ul>
    </>
  );
}

function NextList({ tasks, filter, setFilter }: { tasks: Task[]; filter: string | null; setFilter: (f: string | null) => void }) {
  const groups = nextGroups(tasks);
  const count = tasks.filter((t) => t.status === "next").length;
  if (count === 0) return <p className="tasks-empty">바로 할 일이 없습니다</p>;
  return (
    <>
      <div className="tasks-chips">
        <button type="button" aria-pressed={filter === null} onClick={() => setFilter(null)}>전체 {count}</button>
        {groups.map(([c, list]) => (
          <button key={c} type="button" aria-pressed={filter === c} onClick={() => setFilter(c)}>{c} {list.length}</button>
        ))}
      </div>
      {groups.filter(([c]) => filter === null || filter === c).map(([c, list]) => (
        <section key={c}>
          <h4>{c}</h4>
          <ul className="tasks-list">{list.map((t) => <TaskRow key={t.id} task={t} />)}</ul>
        </section>
      ))}
    </>
  );
}

function Review() {
  const s = useStore(plannerStore);
  const tasks = Object.values(s.tasks);
  const inbox = tasks.filter((t) => t.status === "inbox").length;
  const stuck = projectsWithoutNext(Object.values(s.projects), tasks).length;
  const [done, setDone] = useState(false);
  return (
    <section className="tasks-review">
      <h2>주간 검토</h2>
      <p>{reviewText(s.last_review_at, new Date())}</p>
      <ol>
        <li>수집함 비우기: {inbox > 0 ? `${inbox}개 남았습니다. 하나씩 무엇을 할지 정하세요.` : "수집함이 비었습니다."}</li>
        <li>바로 할 일 확인</li>
        <li>대기 중 확인: 오래 기다린 일은 다시 물어보세요.</li>
        <li>{stuck > 0 ? `바로 할 일이 없는 프로젝트 ${stuck}개` : "진행 중인 프로젝트마다 바로 할 일이 있습니다."}</li>
        <li>나중에 할 일 살펴보기</li>
        <li>앞으로 2주 일정 보기: 다가오는 회의·마감에 앞서 준비할 일을 수집함에 적으세요.</li>
      </ol>
      <button type="button" onClick={() => finishReview().then(() => setDone(true), (e: unknown) => showToast(`실패했습니다: ${errorText(e)}`))}>검토 완료</button>
      {done && <p role="status">주간 검토를 마쳤습니다. 수고하셨어요!</p>}
    </section>
  );
}
