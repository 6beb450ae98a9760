// The library: documents with search and polling while processing, registering files one
// after another (with legacy text read on this device), and the document page.
import { useEffect, useRef, useState } from "react";
import { CommandBridge, toBase64 } from "../../bridge";
import { errorText, hasPermission, path, restRequestKeepNulls, useSession } from "../../state";
import { ConfirmButton } from "../../ui";
import { AiChat as Chat, aiStore, loadStatus } from "../ai";
import { DocumentPreviewButton, PREVIEW_MAX_BYTES, documentKind, readLegacyText } from "../viewer";
import { useStore } from "zustand";
import "./notices.css";

const kSearchSettleMs = 220;
const kPollMs = 1_500;
/** The largest file the library takes (20 MiB). */
export const kLibraryFileMax = 20 * 1024 * 1024;

export const kCategories = { form: "서식", policy: "내규", guide: "업무 안내", other: "기타" } as const;
type Category = keyof typeof kCategories;
const kStatus: Record<string, string> = { processing: "색인 중", failed: "본문 추출 실패" };

export interface KnowledgeDoc {
  id: string;
  title: string;
  category: Category;
  filename: string | null;
  original_size: number | null;
  content: string;
  status: "processing" | "ready" | "failed";
  chars: number;
  updated_at: string;
}

const isObj = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

export function readDoc(v: unknown): KnowledgeDoc | null {
  if (!isObj(v) || typeof v.id !== "string") return null;
  return {
    id: v.id,
    title: typeof v.title === "string" ? v.title : "",
    category: (Object.keys(kCategories) as Category[]).find((c) => c === v.category) ?? "other",
    filename: typeof v.filename === "string" ? v.filename : null,
    original_size: typeof v.original_size === "number" ? v.original_size : null,
    content: typeof v.content === "string" ? v.content : "",
    status: v.status === "processing" || v.status === "failed" ? v.status : "ready",
    chars: Number(v.chars) || 0,
    updated_at: typeof v.updated_at === "string" ? v.updated_at : "",
  };
}

const kLegacy = /\.(doc|xls|ppt)$/i;

export interface Pick {
  key: string;
  file: File;
  title: string;
  category: Category;
  state: "waiting" | "uploading" | "done" | "failed";
  problem: string | null;
}

/** Files chosen for registering: repeats, empty and too large files are set aside with why. */
export function choose(existing: Pick[], files: File[]): Pick[] {
  const out = [...existing];
  for (const file of files) {
    const key = `${file.name}:${file.size}:${file.lastModified}`;
    const problem = out.some((p) => p.key === key) ? " · 이미 선택한 파일입니다." : file.size === 0 ? " · 빈 파일입니다." : file.size > kLibraryFileMax ? " · 20MB를 초과합니다." : null;
    out.push({ key: problem ? `${key}:${out.length}` : key, file, title: file.name.replace(/\.[^.]+$/, ""), category: "other", state: "waiting", problem });
  }
  return out;
}

const fileBase64 = async (f: File) => toBase64(new Uint8Array(await f.arrayBuffer()));

export async function uploadOne(p: Pick): Promise<void> {
  const legacy = kLegacy.test(p.file.name) ? await readLegacyText(p.file) : null;
  await restRequestKeepNulls("POST", "/ai/knowledge", {
    body: { title: p.title.trim() || p.file.name, category: p.category, filename: p.file.name, file_base64: await fileBase64(p.file), legacy_text: legacy, content: null, attachment_id: null },
  });
}

type Screen = { kind: "list" } | { kind: "doc"; id: string } | { kind: "register" };

export default function LibraryView() {
  const [screen, setScreen] = useState<Screen>({ kind: "list" });
  const [tab, setTab] = useState<"list" | "ask">("list");
  const canManage = useSession((s) => hasPermission(s.me?.permissions ?? 0, "MANAGE_KNOWLEDGE"));
  return (
    <div className="library">
      <header className="notices-header">
        <h2>자료실</h2>
        <div role="tablist">
          <button type="button" role="tab" aria-selected={tab === "list"} onClick={() => setTab("list")}> 자료 목록</button>
          <button type="button" role="tab" aria-selected={tab === "ask"} onClick={() => setTab("ask")}> AI에게 질문</button>
        </div>
        {canManage && <button type="button" className="primary" onClick={() => { setTab("list"); setScreen({ kind: "register" }); }}> 자료 등록</button>}
      </header>
      {tab === "ask" && <LibraryAsk />}
      {tab === "list" && screen.kind === "list" && <DocList onOpen={(id) => setScreen({ kind: "doc", id })} />}
      {tab === "list" && screen.kind === "doc" && <DocPage id={screen.id} canManage={canManage} onBack={() => setScreen({ kind: "list" })} />}
      {tab === "list" && screen.kind === "register" && <Register onDone={() => setScreen({ kind: "list" })} />}
    </div>
  );
}

function LibraryAsk() {
  const status = useStore(aiStore, (s) => s.status);
  useEffect(() => void loadStatus(), []);
  if (status && !status.enabled) return <p className="notice-empty">AI가 설정되지 않았거나 AI 사용 권한이 없습니다. 자료 목록에서 제목과 본문을 검색할 수 있습니다.</p>;
  return <Chat chatKey="kb" kind="knowledge_ask" body={{}} placeholder="사내 자료에 대해 질문하세요" suggestions={["출장비 정산에 필요한 서식을 찾아 줘", "휴가 신청 절차를 알려 줘"]} />;
}

function DocList({ onOpen }: { onOpen: (id: string) => void }) {
  const [q, setQ] = useState("");
  const [category, setCategory] = useState<Category | "">("");
  const [docs, setDocs] = useState<KnowledgeDoc[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [tick, setTick] = useState(0);
  const ticket = useRef(0);
  useEffect(() => {
    const mine = ++ticket.current;
    const timer = setTimeout(() => {
      restRequestKeepNulls<unknown>("GET", "/ai/knowledge", { query: { q: q.trim() } }).then((v) => {
        if (mine !== ticket.current) return;
        setDocs((Array.isArray(v) ? v : isObj(v) && Array.isArray(v.items) ? v.items : []).map(readDoc).filter((d): d is KnowledgeDoc => d !== null));
        setError(null);
      }, (e: unknown) => mine === ticket.current && setError(errorText(e)));
    }, q && tick === 0 ? kSearchSettleMs : 0);
    return () => clearTimeout(timer);
  }, [q, tick]);
  const processing = docs?.some((d) => d.status === "processing") ?? false;
  useEffect(() => {
    if (!processing) return;
    const t = setTimeout(() => setTick((n) => n + 1), kPollMs);
    return () => clearTimeout(t);
  }, [processing, docs]);
  const shown = (docs ?? []).filter((d) => !category || d.category === category);
  return (
    <section className="library-list">
      <div className="notice-filters">
        <input placeholder="제목, 파일 이름, 본문 검색" value={q} onChange={(e) => { setTick(0); setQ(e.target.value); }} />
        <select value={category} onChange={(e) => setCategory(e.target.value as Category | "")}>
          <option value="">전체</option>
          {Object.entries(kCategories).map(([k, v]) => <option key={k} value={k}>{v}</option>)}
        </select>
        <button type="button" onClick={() => setTick((n) => n + 1)}>새로고침</button>
      </div>
      {error && <p role="alert">{error}</p>}
      {docs && shown.length === 0 && <p className="notice-empty">{q.trim() || category ? "검색 조건에 맞는 자료가 없습니다." : "아직 등록된 자료가 없습니다."}</p>}
      <ul>
        {shown.map((d) => (
          <li key={d.id} data-status={d.status}>
            <button type="button" className="link" onClick={() => onOpen(d.id)}>{d.title}</button>
            <small>{kCategories[d.category]} · {d.filename ?? "본문 문서"}{kStatus[d.status] ? ` · ${kStatus[d.status]}` : ""}</small>
          </li>
        ))}
      </ul>
    </section>
  );
}

function Register({ onDone }: { onDone: () => void }) {
  const [picks, setPicks] = useState<Pick[]>([]);
  const [running, setRunning] = useState(false);
  const stopAfter = useRef(false);
  const usable = picks.filter((p) => !p.problem);
  const set = (key: string, change: Partial<Pick>) => setPicks((ps) => ps.map((p) => (p.key === key ? { ...p, ...change } : p)));
  const run = async (which: Pick[]) => {
    setRunning(true);
    stopAfter.current = false;
    for (const p of which) {
      if (stopAfter.current) break;
      set(p.key, { state: "uploading" });
      try {
        await uploadOne(p);
        set(p.key, { state: "done" });
      } catch {
        set(p.key, { state: "failed" });
      }
    }
    setRunning(false);
  };
  const failed = usable.filter((p) => p.state === "failed");
  const stateText = { waiting: "대기", uploading: "올리는 중", done: "완료", failed: "실패" } as const;
  return (
    <section className="library-register">
      <p>파일마다 별도 자료로 등록됩니다.</p>
      <label className="button">파일 선택<input type="file" multiple hidden onChange={(e) => { const l = [...(e.currentTarget.files ?? [])]; e.currentTarget.value = ""; setPicks((ps) => choose(ps, l)); }} /></label>
      <label>
        일괄 분류
        <select value="" onChange={(e) => setPicks((ps) => ps.map((p) => ({ ...p, category: e.target.value as Category })))}>
          <option value="" />
          {Object.entries(kCategories).map(([k, v]) => <option key={k} value={k}>{v}</option>)}
        </select>
      </label>
      <ul>
        {picks.map((p) => (
          <li key={p.key} data-state={p.state}>
            {p.problem ? (
              <span className="set-aside">{p.file.name}{p.problem}</span>
            ) : (
              <>
                <input aria-label="제목" value={p.title} disabled={running} onChange={(e) => set(p.key, { title: e.target.value })} />
                <select aria-label="분류" value={p.category} disabled={running} onChange={(e) => set(p.key, { category: e.target.value as Category })}>
                  {Object.entries(kCategories).map(([k, v]) => <option key={k} value={k}>{v}</option>)}
                </select>
                <small>{p.file.name} · {stateText[p.state]}</small>
              </>
            )}
          </li>
        ))}
      </ul>
      <footer>
        <button type="button" onClick={onDone}>닫기</button>
        {running ? (
          <button type="button" onClick={() => { stopAfter.current = true; }}>현재 파일까지만 등록</button>
        ) : (
          <>
            {failed.length > 0 && <button type="button" onClick={() => void run(failed)}>{`실패한 ${failed.length}개 재시도`}</button>}
            <button type="button" className="primary" disabled={!usable.some((p) => p.state === "waiting")} onClick={() => void run(usable.filter((p) => p.state === "waiting"))}>등록</button>
          </>
        )}
      </footer>
    </section>
  );
}

function DocPage({ id, canManage, onBack }: { id: string; canManage: boolean; onBack: () => void }) {
  const [doc, setDoc] = useState<KnowledgeDoc | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [edit, setEdit] = useState<{ title: string; category: Category; content: string } | null>(null);
  const [tick, setTick] = useState(0);
  useEffect(() => {
    restRequestKeepNulls<unknown>("GET", path`/ai/knowledge/${id}`).then((v) => {
      const d = readDoc(v);
      if (d) setDoc(d);
      else setError("자료를 불러오지 못했습니다.");
    }, (e: unknown) => setError(errorText(e)));
  }, [id, tick]);
  useEffect(() => {
    if (doc?.status !== "processing") return;
    const t = setTimeout(() => setTick((n) => n + 1), kPollMs);
    return () => clearTimeout(t);
  }, [doc]);
  if (!doc) return <section><button type="button" onClick={onBack}>목록</button>{error && <p role="alert">{error}</p>}</section>;
  const previewable = doc.filename && doc.original_size !== null && doc.original_size <= PREVIEW_MAX_BYTES && documentKind(doc.filename);
  const save = async () => {
    if (!edit) return;
    try {
      const v = await restRequestKeepNulls<unknown>("PATCH", path`/ai/knowledge/${doc.id}`, { body: { title: edit.title.trim(), category: edit.category, content: edit.content === doc.content ? null : edit.content } });
      setDoc(readDoc(v) ?? doc);
      setEdit(null);
      setTick((n) => n + 1);
    } catch (e) {
      setError(errorText(e));
    }
  };
  return (
    <article className="library-doc">
      <button type="button" onClick={onBack}>목록</button>
      <h3>{doc.title}</h3>
      <p className="notice-meta">
        {kCategories[doc.category]} · {doc.updated_at.slice(0, 10)} 수정 · {doc.original_size === null ? "원본 미보관" : `${Math.ceil(doc.original_size / 1024)}KB`}
      </p>
      {doc.filename && doc.original_size !== null && (
        <p>
          <button type="button" onClick={() => void CommandBridge.downloadAttachment({ id: doc.id, filename: doc.filename, size: doc.original_size }, true).catch((e: unknown) => setError(errorText(e)))}>원본 다운로드</button>
          {previewable && <DocumentPreviewButton file={{ id: doc.id, filename: doc.filename, size: doc.original_size, content_type: null }} library />}
        </p>
      )}
      {doc.status === "processing" && <p className="notice-hint">검색할 본문을 읽고 있습니다…</p>}
      {doc.status === "failed" && <p className="notice-error">본문 추출 실패</p>}
      {edit ? (
        <div className="library-edit">
          <h4>자료 수정</h4>
          <input value={edit.title} onChange={(e) => setEdit({ ...edit, title: e.target.value })} />
          <select value={edit.category} onChange={(e) => setEdit({ ...edit, category: e.target.value as Category })}>
            {Object.entries(kCategories).map(([k, v]) => <option key={k} value={k}>{v}</option>)}
          </select>
          <label>검색 및 AI 답변용 본문<textarea value={edit.content} onChange={(e) => setEdit({ ...edit, content: e.target.value })} /></label>
          <p className="notice-hint">본문을 수정해도 첨부한 원본은 그대로 유지됩니다.</p>
          <button type="button" onClick={() => setEdit(null)}>취소</button>
          <button type="button" className="primary" onClick={() => void save()}>저장</button>
        </div>
      ) : (
        <>
          <p className="notice-hint">검색용 본문입니다. 원본 파일과 내용이나 서식이 다를 수 있습니다.</p>
          <pre className="library-content">{doc.content}</pre>
        </>
      )}
      {error && <p role="alert" className="notice-error">{error}</p>}
      {canManage && !edit && (
        <footer>
          <button type="button" onClick={() => setEdit({ title: doc.title, category: doc.category, content: doc.content })}>수정</button>
          <ConfirmButton label="삭제" confirmLabel="원본과 본문을 삭제할까요?" onConfirm={() => void restRequestKeepNulls("DELETE", path`/ai/knowledge/${doc.id}`).then(onBack, (e: unknown) => setError(errorText(e)))} />
        </footer>
      )}
    </article>
  );
}
