// "채팅 신고": the queue of reported messages, open or decided, 30 to a page.
import { useCallback, useEffect, useRef, useState } from "react";
import { path, restRequest } from "../../state";
import { fullStamp, useRunner } from "../../ui";

export const kReasons: Record<string, string> = { harassment: "욕설·괴롭힘", spam: "스팸·사기", sexual: "성희롱·음란물", privacy: "개인정보 노출", other: "기타" };
export const kDecisions: Record<string, string> = { resolved: "처리 완료", dismissed: "반려" };
export const kReportPage = 30;

export interface Report {
  id: string;
  reason: string;
  reporter: string;
  created_at: string;
  details?: string | null;
  author_name?: string | null;
  author_username?: string | null;
  source?: string | null;
  sent_at?: string | null;
  content?: string | null;
  filenames?: string[] | null;
  decision?: string | null;
  reviewer?: string | null;
  reviewed_at?: string | null;
}

const stamp = (t: string | null | undefined) => (t ? fullStamp(new Date(t)) : "");

export function ReportQueue() {
  const [closed, setClosed] = useState(false);
  const [list, setList] = useState<Report[]>([]);
  const [more, setMore] = useState(false);
  const [asking, setAsking] = useState<{ id: string; decision: string } | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const { busy, error, run } = useRunner();
  const counter = useRef(0);
  const load = useCallback(
    (after: Report[]) => {
      const mine = ++counter.current;
      const before = after.at(-1)?.id ?? null;
      void run(async () => {
        const page = await restRequest<Report[]>("GET", "/admin/message-reports", { query: { closed, before } });
        if (mine !== counter.current) return;
        const got = Array.isArray(page) ? page : [];
        setList([...after, ...got]);
        setMore(got.length === kReportPage);
      });
    },
    [closed, run],
  );
  useEffect(() => load([]), [load]);
  const decide = (r: Report, decision: string) =>
    void run(async () => {
      await restRequest("PATCH", path`/admin/message-reports/${r.id}`, { body: { decision } });
      setList((old) => old.filter((x) => x.id !== r.id));
      setAsking(null);
      setNotice(`신고를 ‘${kDecisions[decision] ?? decision}’로 기록했습니다.`);
    });
  return (
    <section className="report-queue">
      <h3>채팅 신고 목록</h3>
      <div className="toolbar">
        <button type="button" aria-pressed={!closed} onClick={() => (setList([]), setClosed(false))}>
          미처리
        </button>
        <button type="button" aria-pressed={closed} onClick={() => (setList([]), setClosed(true))}>
          처리 내역
        </button>
        <button type="button" disabled={busy} onClick={() => load([])}>
          새로고침
        </button>
      </div>
      {error && <p className="error-text" role="alert">{error}</p>}
      {notice && <p className="notice">{notice}</p>}
      {busy && <p className="muted">처리 중…</p>}
      {!busy && list.length === 0 && <p className="muted">{closed ? "처리 내역이 없습니다." : "미처리 신고가 없습니다."}</p>}
      {list.map((r) => (
        <article key={r.id} className="report-card">
          <h4>{kReasons[r.reason] ?? r.reason}</h4>
          <p className="muted">
            신고자 {r.reporter} · {stamp(r.created_at)}
          </p>
          {r.details && <p>{r.details}</p>}
          <blockquote className="evidence">
            <p className="muted">
              {r.author_name}
              {r.author_username && ` @${r.author_username}`}
              {r.source && ` · ${r.source}`}
              {r.sent_at && ` · ${stamp(r.sent_at)}`}
            </p>
            {r.content && <p>{r.content}</p>}
            {r.filenames && r.filenames.length > 0 && <p className="muted">첨부 · {r.filenames.join(", ")}</p>}
          </blockquote>
          {r.decision ? (
            <p className="muted">
              {kDecisions[r.decision] ?? r.decision} · {r.reviewer ?? "이전 관리자"} · {stamp(r.reviewed_at)}
            </p>
          ) : asking?.id === r.id ? (
            <div className="confirm">
              <p>처리 결과만 기록합니다. 원문과 계정은 그대로 유지됩니다.</p>
              <button type="button" onClick={() => setAsking(null)}>
                취소
              </button>
              <button type="button" className="primary" disabled={busy} onClick={() => decide(r, asking.decision)}>
                {kDecisions[asking.decision]} 확인
              </button>
            </div>
          ) : (
            <div className="actions">
              <button type="button" onClick={() => setAsking({ id: r.id, decision: "dismissed" })}>
                반려
              </button>
              <button type="button" className="primary" onClick={() => setAsking({ id: r.id, decision: "resolved" })}>
                처리 완료
              </button>
            </div>
          )}
        </article>
      ))}
      {more && !busy && (
        <button type="button" onClick={() => load(list)}>
          더 보기
        </button>
      )}
    </section>
  );
}
