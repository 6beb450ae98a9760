// What the AI adds around messages, for the conversation screens: the translation under a
// message, the suggestion found in it, the thread summary, the questions about a file and the
// writing assistant of the composer.
import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { errorText, path, restRequestKeepNulls, setView } from "../../state";
import { EventEditorDialog, loadPlannerActions, type EventPrefill } from "../planner";
import { dayLabel, longDate, showToast } from "../../ui";
import { MarkdownFile } from "../viewer";
import { Chat } from "./chat";
import { isKorean, rememberTarget, translateTarget } from "./job";
import { acceptSuggestion, aiStore, closeReport, closeTranslation, dismissSuggestion, loadStatus, removeSuggestion, runReport, translate, type AiSuggestion } from "./store";
import { T } from "./texts";
import "./ai.css";

export function Translation({ messageId, text }: { messageId: string; text: string }) {
  const t = useStore(aiStore, (s) => s.translations[messageId]);
  const languages = useStore(aiStore, (s) => s.status?.languages ?? null);
  const enabled = useStore(aiStore, (s) => s.status?.enabled === true);
  const [choosing, setChoosing] = useState(false);
  const name = (code: string) => languages?.find((l) => l.code === code)?.name ?? code;
  if (!t) {
    if (!enabled || !text.trim()) return null;
    return <button type="button" className="link ai-translate-link" onClick={() => void translate(messageId, text)}>{`${name(translateTarget(text))}로 번역`}</button>;
  }
  return (
    <div className="ai-translation">
      {t.text === null && !t.error && <span>번역하는 중</span>}
      {t.text && <p>{t.text}</p>}
      {t.error && <p role="alert">{t.error}</p>}
      <small>{`${name(t.target)}로 번역`}</small>
      <button type="button" className="link" onClick={() => setChoosing(!choosing)}>다른 언어로 번역</button>
      <button type="button" className="link" onClick={() => closeTranslation(messageId)}>번역 닫기</button>
      {choosing && (
        <select value="" onChange={(e) => { rememberTarget(text, e.target.value); setChoosing(false); void translate(messageId, text, e.target.value); }}>
          <option value="" />
          {(languages ?? []).filter((l) => !(isKorean(text) && l.code === "ko")).map((l) => <option key={l.code} value={l.code}>{l.name}</option>)}
        </select>
      )}
    </div>
  );
}

/** The editor's first values for a suggested event; an all-day event starts at local midnight of its date. */
export function suggestionPrefill(s: AiSuggestion, now = new Date()): EventPrefill {
  const at = (v: string | null | undefined) => {
    const d = v ? new Date(v) : null;
    return d && !Number.isNaN(d.getTime()) ? d : null;
  };
  const localDay = (d: Date) => new Date(d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate());
  let start = at(s.starts_at);
  let end = at(s.ends_at);
  if (s.all_day) {
    // All-day values are midnight UTC; the editor works on local days.
    start = start ? localDay(start) : new Date(now.getFullYear(), now.getMonth(), now.getDate());
    end = end ? localDay(end) : null;
  } else if (!start) {
    start = new Date(now.getFullYear(), now.getMonth(), now.getDate(), now.getHours() + 1);
  }
  return { title: s.title, start, end, allDay: s.all_day, location: s.location ?? null, attendeeIds: s.attendee_ids };
}

export function SuggestionCard({ messageId }: { messageId: string }) {
  const suggestion = useStore(aiStore, (s) => Object.values(s.suggestions).find((x) => x.message_id === messageId));
  const [editing, setEditing] = useState(false);
  if (!suggestion) return null;
  const start = suggestion.kind === "event" && suggestion.starts_at ? suggestionPrefill(suggestion).start : null;
  const due = suggestion.kind === "task"
    ? (suggestion.due_date ? `${suggestion.due_date}까지` : "")
    : start ? (suggestion.all_day ? `${longDate(start)} 종일` : dayLabel(start)) : "";
  const accept = async () => {
    try {
      await acceptSuggestion(suggestion.id);
      const { loadGtd } = await loadPlannerActions();
      void loadGtd().catch(() => undefined);
      showToast("할 일 수집함에 추가했습니다", { label: "보기", run: () => setView({ kind: "tasks" }) });
    } catch (e) {
      showToast(`추가하지 못했습니다: ${errorText(e)}`);
    }
  };
  // The event is saved by the editor; the suggestion is then accepted so it closes everywhere.
  const eventSaved = () => void acceptSuggestion(suggestion.id).catch(() => removeSuggestion(suggestion.id));
  return (
    <div className="ai-suggestion">
      <small>AI가 이 메시지에서 찾았습니다. 나에게만 보입니다.</small>
      <span>{suggestion.title}{due ? ` · ${due}` : ""}</span>
      <button type="button" onClick={() => (suggestion.kind === "task" ? void accept() : setEditing(true))}>{suggestion.kind === "task" ? "할 일로 추가" : "일정에 추가"}</button>
      <button type="button" onClick={() => dismissSuggestion(suggestion.id)}>필요 없음</button>
      {editing && <EventEditorDialog prefill={suggestionPrefill(suggestion)} onSaved={eventSaved} onClose={() => setEditing(false)} />}
    </div>
  );
}

export function ThreadSummary({ channelId, rootId }: { channelId: string; rootId: string }) {
  const key = `thread:${rootId}`;
  const job = useStore(aiStore, (s) => s.reports[key]);
  const run = () => void runReport(key, "thread_summary", { channel_id: channelId, root_id: rootId });
  if (!job) return <button type="button" onClick={run}>주제 대화 요약</button>;
  return (
    <section className="ai-thread-summary">
      {job.status === "running" && !job.text && <p className="ai-activity">{job.activity ?? "주제 대화를 읽는 중"}</p>}
      {job.text && <MarkdownFile text={job.text} />}
      {job.error && <p role="alert">{job.error}</p>}
      <button type="button" onClick={run}>새로 올라온 글까지 다시 요약</button>
      <button type="button" onClick={() => closeReport(key)}>닫기</button>
    </section>
  );
}

const kImage = /\.(png|jpe?g|gif|webp|bmp)$/i;

export function FileQuestions({ attachmentId, filename }: { attachmentId: string; filename: string }) {
  const image = kImage.test(filename);
  const suggestions = image ? T.imageSuggestions : T.documentSuggestions;
  const [text, setText] = useState<{ text: string; truncated: boolean } | "loading" | string | null>(null);
  const extract = () => {
    setText("loading");
    restRequestKeepNulls<{ text?: unknown; truncated?: unknown }>("GET", path`/ai/files/${attachmentId}/text`).then(
      (v) => setText({ text: typeof v?.text === "string" ? v.text : "", truncated: v?.truncated === true }),
      (e: unknown) => setText(errorText(e)),
    );
  };
  return (
    <section className="ai-file">
      <p className="ai-note">{T.fileIntro}</p>
      {/* The first suggestion asks for the default summary or description. */}
      <FileChat attachmentId={attachmentId} suggestions={suggestions} />
      {!image && <button type="button" onClick={extract}>텍스트 추출</button>}
      {text === "loading" && <p className="ai-activity">파일에서 글자를 읽는 중</p>}
      {typeof text === "string" && text !== "loading" && <p role="alert">{text}</p>}
      {text && typeof text === "object" && (
        <div>
          <button type="button" onClick={() => void navigator.clipboard?.writeText(text.text)}>전체 복사</button>
          <small>{[...text.text].length.toLocaleString("ko-KR")}자{text.truncated ? " · 파일이 길어 앞부분만 읽었습니다" : ""}</small>
          <pre>{text.text}</pre>
        </div>
      )}
    </section>
  );
}

function FileChat({ attachmentId, suggestions }: { attachmentId: string; suggestions: readonly string[] }) {
  return <Chat chatKey={`file:${attachmentId}`} kind="file" body={{ attachment_id: attachmentId, prompt: null, defaultPrompt: suggestions[0] }} suggestions={suggestions} placeholder={T.filePlaceholder} maxHistory={20} />;
}

// One empty list, so the store selector's answer stays the same while no status is loaded.
const kNoLanguages: { code: string; name: string }[] = [];

const kComposeActions = [
  ["polish", "비즈니스 말투로 다듬기"],
  ["fix", "맞춤법·띄어쓰기 고치기"],
  ["shorten", "짧고 간결하게"],
] as const;

/** The composer's writing assistant: a preview of the changed text and "바꾸기". */
export function ComposeAssistant({ text, onReplace }: { text: string; onReplace: (t: string) => void }) {
  const languages = useStore(aiStore, (s) => s.status?.languages ?? kNoLanguages);
  const [run, setRun] = useState<{ action: string; target: string | null; source: string; result: string | null; error: string | null } | null>(null);
  useEffect(() => void loadStatus(), []);
  if (!text.trim() || text.startsWith("/")) return <p className="ai-note" title="입력한 글을 AI가 다듬거나 번역해 줍니다">먼저 메시지를 입력하세요</p>;
  const start = (action: string, target: string | null) => {
    const source = text;
    setRun({ action, target, source, result: null, error: null });
    restRequestKeepNulls<{ text?: unknown }>("POST", "/ai/compose", { body: { text: source, action, target } }).then(
      // An answer for a text or action no longer shown is dropped.
      (v) => setRun((r) => (r && r.source === source && r.action === action && r.target === target ? { ...r, result: typeof v?.text === "string" ? v.text : "" } : r)),
      (e: unknown) => setRun((r) => (r && r.source === source && r.action === action ? { ...r, error: errorText(e) } : r)),
    );
  };
  return (
    <div className="ai-compose">
      {kComposeActions.map(([a, label]) => <button key={a} type="button" title={a === "polish" ? "존댓말" : undefined} onClick={() => start(a, null)}>{label}</button>)}
      <select aria-label="다른 언어로 번역" value="" onChange={(e) => start("translate", e.target.value)}>
        <option value="">다른 언어로 번역</option>
        {languages.map((l) => <option key={l.code} value={l.code}>{l.name}</option>)}
      </select>
      {run && (
        <div className="ai-compose-preview">
          <p>{run.source}</p>
          {run.result === null && !run.error && <p className="ai-activity">글을 고치는 중</p>}
          {run.result !== null && <p>{run.result}</p>}
          {run.error && <p role="alert">{run.error}</p>}
          <button type="button" onClick={() => setRun(null)}>취소</button>
          <button type="button" onClick={() => start(run.action, run.target)}>다시</button>
          <button type="button" disabled={run.result === null} onClick={() => { if (run.result !== null) onReplace(run.result); setRun(null); }}>바꾸기</button>
        </div>
      )}
    </div>
  );
}
