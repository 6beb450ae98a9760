// The AI assistant: chats about a conversation, the organisation or the knowledge base, my
// work reports with the morning briefing, and usage statistics.
import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { errorText, restRequestKeepNulls, setView, useSession } from "../../state";
import { MarkdownFile as MarkdownText } from "../viewer";
import { aiStore, ask, loadStatus, redo, resetChat, runReport, stop, type Exchange } from "./store";
import { T, kFeatureLabels } from "./texts";
import "./ai.css";
import { TimeField } from "../../ui";

type Tab = "channel" | "all" | "kb" | "work";

export default function AiAssistant() {
  const status = useStore(aiStore, (s) => s.status);
  const channelId = useSession((s) => s.activeId);
  const [tab, setTab] = useState<Tab>(channelId ? "channel" : "all");
  const [usage, setUsage] = useState(false);
  useEffect(() => {
    void loadStatus();
  }, []);
  if (!status) return <div className="ai-panel">{T.loading}</div>;
  if (!status.enabled) return <div className="ai-panel"><p className="ai-off">{T.unavailable}</p></div>;
  if (usage) return <Usage onBack={() => setUsage(false)} />;
  return (
    <div className="ai-panel">
      <header className="ai-header">
        <h2> AI 비서</h2>
        <nav role="tablist">
          {channelId && <button type="button" role="tab" aria-selected={tab === "channel"} onClick={() => setTab("channel")}>이 대화방</button>}
          <button type="button" role="tab" aria-selected={tab === "all"} onClick={() => setTab("all")}>회사 전체</button>
          <button type="button" role="tab" aria-selected={tab === "kb"} onClick={() => setTab("kb")}>지식 베이스</button>
          <button type="button" role="tab" aria-selected={tab === "work"} onClick={() => setTab("work")}>내 업무</button>
        </nav>
        {status.can_manage_knowledge && <button type="button" className="link" onClick={() => setView({ kind: "library" })}>지식 베이스 문서 관리</button>}
        {status.can_view_usage && <button type="button" className="link" onClick={() => setUsage(true)}>AI 사용량</button>}
      </header>
      {tab === "channel" && channelId && <Chat chatKey={`channel:${channelId}`} kind="channel_ask" body={{ channel_id: channelId }} suggestions={T.channelSuggestions} />}
      {tab === "all" && <Chat chatKey="all" kind="workspace_ask" body={{}} suggestions={T.workspaceSuggestions} />}
      {tab === "kb" && <KnowledgeChat />}
      {tab === "work" && <MyWork />}
    </div>
  );
}

function KnowledgeChat() {
  const [ready, setReady] = useState<boolean | null>(null);
  useEffect(() => {
    restRequestKeepNulls<unknown>("GET", "/ai/knowledge", { query: { q: "" } }).then(
      (v) => setReady((Array.isArray(v) ? v : []).some((d: { status?: unknown }) => d?.status === "ready")),
      () => setReady(false),
    );
  }, []);
  return <Chat chatKey="kb" kind="knowledge_ask" body={{}} suggestions={T.knowledgeSuggestions} disabled={ready === false ? T.kbEmpty : null} />;
}

export interface ChatProps {
  chatKey: string;
  kind: string;
  body: Record<string, unknown>;
  suggestions: readonly string[];
  disabled?: string | null;
  placeholder?: string;
  maxHistory?: number;
}

export function Chat({ chatKey, kind, body, suggestions, disabled = null, placeholder, maxHistory }: ChatProps) {
  const list = useStore(aiStore, (s) => s.chats[chatKey]) ?? [];
  const [text, setText] = useState("");
  const busy = list.some((e) => e.pending);
  const send = (q: string) => {
    const question = q.trim();
    if (!question || busy || disabled) return;
    setText("");
    void ask(chatKey, kind, body, question, maxHistory ? { maxHistory } : {});
  };
  return (
    <section className="ai-chat" data-chat={chatKey}>
      {list.length === 0 && (
        <div className="ai-suggested">
          {suggestions.map((s) => <button key={s} type="button" disabled={Boolean(disabled)} onClick={() => send(s)}>{s}</button>)}
        </div>
      )}
      {list.map((e, i) => <ExchangeView key={i} exchange={e} />)}
      {disabled && <p className="ai-note">{disabled}</p>}
      <footer className="ai-input">
        <textarea
          value={text}
          placeholder={placeholder ?? "AI에게 질문하세요"}
          disabled={Boolean(disabled)}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && !e.shiftKey && !e.nativeEvent.isComposing) {
              e.preventDefault();
              send(text);
            }
          }}
        />
        {busy ? (
          <button type="button" onClick={() => stop(chatKey)}>멈추기</button>
        ) : (
          <button type="button" title="보내기 (Enter)" disabled={Boolean(disabled)} onClick={() => send(text)}>보내기</button>
        )}
        {list.length > 0 && !busy && (
          <>
            <button type="button" title="저장된 답 대신 AI에게 다시 물어 새 답을 받습니다" onClick={() => void redo(chatKey, kind, body)}>다시</button>
            <button type="button" onClick={() => resetChat(chatKey)}>새 대화</button>
          </>
        )}
      </footer>
    </section>
  );
}

function ExchangeView({ exchange }: { exchange: Exchange }) {
  const a = exchange.answer;
  return (
    <div className="ai-exchange">
      <p className="ai-question">{exchange.question}</p>
      <div className="ai-answer" data-status={a?.status ?? "pending"}>
        {!a && <p className="ai-activity">질문을 보내는 중</p>}
        {a?.activity && a.status === "running" && <p className="ai-activity">{a.activity}</p>}
        {a?.text && <MarkdownText text={a.text} />}
        {a?.error && <p className="ai-error" role="alert">{a.error}</p>}
        {a?.note && <p className="ai-note">{a.note}</p>}
        {a?.sources && a.sources.length > 0 && (
          <div className="ai-sources">
            참고한 문서
            {a.sources.map((s) => (
              <button key={`${s.doc_id}${s.section ?? ""}`} type="button" className="link" title="자료실에서 보기" onClick={() => setView({ kind: "library", docId: s.doc_id })}>
                {s.title}{s.section ? ` · ${s.section}` : ""}
              </button>
            ))}
          </div>
        )}
        {a && a.status !== "running" && a.text && (
          <>
            <button type="button" onClick={() => void navigator.clipboard?.writeText(a.text ?? "")}>복사</button>
            <p className="ai-reminder">AI 답변은 틀릴 수 있습니다. 중요한 내용은 원문을 확인하세요.</p>
          </>
        )}
      </div>
    </div>
  );
}

function Report({ id, label, busyText, button, kind, body }: { id: string; label: string; busyText: string; button: string; kind: string; body: Record<string, unknown> }) {
  const job = useStore(aiStore, (s) => s.reports[id]);
  return (
    <section className="ai-report" data-report={id}>
      <h3>{label}</h3>
      <button type="button" onClick={() => void runReport(id, kind, body)}>{button}</button>
      {job?.status === "running" && !job.text && <p className="ai-activity">{job.activity ?? busyText}</p>}
      {job?.text && <MarkdownText text={job.text} />}
      {job?.error && <p role="alert" className="ai-error">{job.error}</p>}
    </section>
  );
}

function weekDay(lastWeek: boolean): string {
  const d = new Date();
  d.setDate(d.getDate() - (lastWeek ? 7 : 0));
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
}

function MyWork() {
  const [lastWeek, setLastWeek] = useState(false);
  return (
    <div className="ai-work">
      <Report id="catch_up" label="놓친 대화 따라잡기" busyText="안 읽은 글을 모으는 중" button="따라잡기" kind="catch_up" body={{}} />
      <section>
        <label><input type="radio" checked={!lastWeek} onChange={() => setLastWeek(false)} />이번 주</label>
        <label><input type="radio" checked={lastWeek} onChange={() => setLastWeek(true)} />지난 주</label>
        <Report id="weekly_report" label="주간업무보고 초안" busyText="한 주 기록을 모으는 중" button="초안 쓰기" kind="weekly_report" body={{ day: weekDay(lastWeek) }} />
      </section>
      <Briefing />
    </div>
  );
}

interface BriefingSettings {
  enabled: boolean;
  send_at: string;
  weekdays_only: boolean;
}

function Briefing() {
  const [settings, setSettings] = useState<BriefingSettings | null>(null);
  const [saved, setSaved] = useState(false);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    restRequestKeepNulls<Partial<BriefingSettings>>("GET", "/ai/briefing").then(
      (v) => setSettings({ enabled: v?.enabled === true, send_at: typeof v?.send_at === "string" ? v.send_at : "08:30", weekdays_only: v?.weekdays_only !== false }),
      (e: unknown) => setError(errorText(e)),
    );
  }, []);
  useEffect(() => {
    if (!saved) return;
    const t = setTimeout(() => setSaved(false), 1_500);
    return () => clearTimeout(t);
  }, [saved]);
  const save = (next: BriefingSettings) => {
    setSettings(next);
    // Minutes east of UTC.
    restRequestKeepNulls("PUT", "/ai/briefing", { body: { ...next, tz_offset: -new Date().getTimezoneOffset() } }).then(() => setSaved(true), (e: unknown) => setError(errorText(e)));
  };
  return (
    <section className="ai-briefing">
      <h3>아침 브리핑</h3>
      {settings && (
        <p>
          <label><input type="checkbox" checked={settings.enabled} onChange={(e) => save({ ...settings, enabled: e.target.checked })} /> 매일 받기</label>
          <TimeField value={settings.send_at} onChange={(e) => save({ ...settings, send_at: e.target.value })} />
          <label><input type="checkbox" checked={settings.weekdays_only} onChange={(e) => save({ ...settings, weekdays_only: e.target.checked })} />주말 빼기</label>
          {saved && <span role="status">저장했습니다</span>}
        </p>
      )}
      {error && <p role="alert" className="ai-error">{error}</p>}
      <Report id="briefing" label="오늘 브리핑 미리 보기" busyText="오늘 일정과 할 일을 보는 중" button="오늘 브리핑 미리 보기" kind="briefing" body={{}} />
    </section>
  );
}

const kPeriods = [[1, "오늘"], [7, "최근 7일"], [30, "최근 30일"], [90, "최근 90일"]] as const;

interface UsageRow { requests: number; input_tokens: number; output_tokens: number; cost: number }

function Usage({ onBack }: { onBack: () => void }) {
  const [days, setDays] = useState(30);
  const [data, setData] = useState<{ total: UsageRow; features: [string, UsageRow][]; users: [string, UsageRow][] } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const members = useSession((s) => s.members);
  useEffect(() => {
    let live = true;
    restRequestKeepNulls<Record<string, unknown>>("GET", "/ai/usage", { query: { days } }).then((v) => {
      if (!live) return;
      const row = (x: unknown): UsageRow => {
        const r = (typeof x === "object" && x !== null ? x : {}) as Record<string, unknown>;
        return { requests: Number(r.requests) || 0, input_tokens: Number(r.input_tokens) || 0, output_tokens: Number(r.output_tokens) || 0, cost: Number(r.cost) || 0 };
      };
      const map = (x: unknown) => (typeof x === "object" && x !== null ? Object.entries(x).map(([k, r]) => [k, row(r)] as [string, UsageRow]) : []);
      setData({ total: row(v), features: map(v?.by_feature), users: map(v?.by_user) });
    }, (e: unknown) => live && setError(errorText(e)));
    return () => {
      live = false;
    };
  }, [days]);
  return (
    <div className="ai-panel ai-usage">
      <button type="button" onClick={onBack}>뒤로</button>
      <h2>AI 사용량</h2>
      <div role="tablist">
        {kPeriods.map(([d, label]) => <button key={d} type="button" role="tab" aria-selected={days === d} onClick={() => setDays(d)}>{label}</button>)}
      </div>
      {error && <p role="alert">{error}</p>}
      {data && (
        <>
          <p>요청 {data.total.requests.toLocaleString("ko-KR")}회 · 예상 비용 ${data.total.cost.toFixed(2)}</p>
          <table>
            <tbody>
              {data.features.map(([k, r]) => <tr key={k}><td>{kFeatureLabels[k] ?? k}</td><td>{r.requests}</td><td>${r.cost.toFixed(2)}</td></tr>)}
            </tbody>
          </table>
          <table>
            <tbody>
              {data.users.map(([k, r]) => <tr key={k}><td>{members[k]?.user.display_name ?? "(알 수 없음)"}</td><td>{r.requests}</td><td>${r.cost.toFixed(2)}</td></tr>)}
            </tbody>
          </table>
        </>
      )}
    </div>
  );
}
