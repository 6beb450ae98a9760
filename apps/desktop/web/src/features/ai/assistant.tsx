// The assistant panel: chats about a conversation, the organisation or the knowledge base,
// a chat about one file, my work reports with the morning briefing, and usage statistics.
import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { errorText, openPanel, restRequestKeepNulls, setView, useSession } from "../../state";
import { MarkdownFile as MarkdownText } from "../viewer";
import { Chat } from "./chat";
import { FileQuestions } from "./message_extras";
import { aiStore, loadStatus, runReport } from "./store";
import { T, kFeatureLabels } from "./texts";
import "./ai.css";

export type AiTab = "channel" | "all" | "kb" | "work" | "file";

/** What the "ai" panel carries: the tab to show and, for the file chat, the attachment. */
export interface AiPanel {
  kind: "ai";
  tab?: AiTab;
  attachmentId?: string;
  filename?: string;
}

const kTabs: [Exclude<AiTab, "file">, string][] = [["channel", T.tabChannel], ["all", T.tabAll], ["kb", T.tabKnowledge], ["work", T.tabWork]];

export default function AiAssistant({ panel }: { panel: Record<string, unknown> }) {
  const { tab, attachmentId, filename } = panel as Partial<AiPanel>;
  // Another entry while the panel is open ("AI에게 질문" on another file) starts where it asks.
  return <Assistant key={`${tab ?? ""}:${attachmentId ?? ""}`} asked={tab} file={attachmentId && filename ? { attachmentId, filename } : null} />;
}

function Assistant({ asked, file }: { asked: AiTab | undefined; file: { attachmentId: string; filename: string } | null }) {
  const status = useStore(aiStore, (s) => s.status);
  const channelId = useSession((s) => s.activeId);
  const [tab, setTab] = useState<AiTab>(() => (asked === "file" && !file ? "all" : asked ?? (channelId ? "channel" : "all")));
  const [usage, setUsage] = useState(false);
  useEffect(() => {
    void loadStatus();
  }, []);
  const close = <button type="button" className="ai-close" onClick={() => openPanel(null)}>{T.close}</button>;
  if (!status) return <div className="ai-panel">{T.loading}</div>;
  if (!status.enabled) return <div className="ai-panel"><header className="ai-header"><h2>{T.title}</h2>{close}</header><p className="ai-off">{T.unavailable}</p></div>;
  if (usage) return <Usage onBack={() => setUsage(false)} />;
  const shown = tab === "channel" && !channelId ? "all" : tab;
  return (
    <div className="ai-panel">
      <header className="ai-header">
        <h2>{T.title}</h2>
        {close}
        <nav role="tablist">
          {kTabs.filter(([t]) => t !== "channel" || channelId).map(([t, label]) => (
            <button key={t} type="button" role="tab" aria-selected={shown === t} onClick={() => setTab(t)}>{label}</button>
          ))}
          {file && <button type="button" role="tab" aria-selected={shown === "file"} title={file.filename} onClick={() => setTab("file")}>{file.filename}</button>}
        </nav>
        {status.can_manage_knowledge && <button type="button" className="link" onClick={() => setView({ kind: "library" })}>지식 베이스 문서 관리</button>}
        {status.can_view_usage && <button type="button" className="link" onClick={() => setUsage(true)}>AI 사용량</button>}
      </header>
      {shown === "channel" && channelId && <Chat chatKey={`channel:${channelId}`} kind="channel_ask" body={{ channel_id: channelId }} suggestions={T.channelSuggestions} />}
      {shown === "all" && <Chat chatKey="all" kind="workspace_ask" body={{}} suggestions={T.workspaceSuggestions} />}
      {shown === "kb" && <KnowledgeChat />}
      {shown === "work" && <MyWork />}
      {shown === "file" && file && <FileQuestions key={file.attachmentId} attachmentId={file.attachmentId} filename={file.filename} />}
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
          <input type="time" value={settings.send_at} onChange={(e) => save({ ...settings, send_at: e.target.value })} />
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
