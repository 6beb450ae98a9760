// "내 휴가": my balance of the chosen year with its service year, and the grant history that
// the leave management also shows per employee.
import { useEffect, useState } from "react";
import { errorText, plannerRequest, useSession } from "../../state";
import { serviceYear, unitsText, type Balance, type Grant } from "./logic";
import { readBalances } from "./records";
import { T } from "./texts";

export function MyLeave({ year, names }: { year: number; names: (id: string) => string }) {
  const me = useSession((s) => s.me?.user.id ?? "");
  // Kept with the year it answers, so another year's answer is never shown as this one's.
  const [answer, setAnswer] = useState<{ year: number; balance: Balance | "none" } | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    plannerRequest<unknown>("GET", "/approvals/leave", { query: { year, employee: me } }).then(
      (v) => live && setAnswer({ year, balance: readBalances(v).find((b) => b.employee === me) ?? "none" }),
      (e: unknown) => live && setError(T.loadFailed(errorText(e))),
    );
    return () => {
      live = false;
    };
  }, [year, me]);
  if (error) return <p role="alert" className="ap-error">{error}</p>;
  if (answer?.year !== year) return null;
  const balance = answer.balance;
  if (balance === "none") return <p className="ap-empty">{`${year}년에 부여된 연차가 없습니다.`}</p>;
  const service = balance.hire_date ? serviceYear(balance.hire_date, year) : null;
  const granted = balance.allowance ?? 0;
  return (
    <section className="ap-my-leave">
      <dl className="ap-values">
        <div><dt>입사일</dt><dd>{balance.hire_date ?? "—"}</dd></div>
        <div><dt>근속</dt><dd>{service ? `${service.years}년 · ${service.from} ~ ${service.to}` : "—"}</dd></div>
        <div><dt>부여</dt><dd>{unitsText(granted)}</dd></div>
        <div><dt>사용</dt><dd>{unitsText(balance.used)}</dd></div>
        <div><dt>결재 중</dt><dd>{unitsText(balance.reserved)}</dd></div>
        <div><dt>사용 가능</dt><dd>{unitsText(Math.max(0, granted - balance.used - balance.reserved))}</dd></div>
      </dl>
      <GrantHistory grants={balance.grants} names={names} />
    </section>
  );
}

export function GrantHistory({ grants, names }: { grants: Grant[]; names: (id: string) => string }) {
  return (
    <section className="ap-grants">
      <h4>연차 부여 이력</h4>
      {grants.length === 0 ? (
        <p className="ap-empty">부여 이력이 없습니다.</p>
      ) : (
        <table className="ap-table">
          <thead><tr><th>일시</th><th>변경</th><th>사유</th><th>처리자</th></tr></thead>
          <tbody>
            {grants.map((g, i) => (
              <tr key={`${g.at}${i}`}>
                <td>{g.at ? new Date(g.at).toLocaleString("ko-KR") : ""}</td>
                <td>{`${unitsText(g.previous)} → ${unitsText(g.allowance)}`}</td>
                <td>{g.reason}</td>
                <td>{g.by ? names(g.by) : ""}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}
