// The printed form of a document: hidden on screen, the only thing on paper. Each category
// has its own heading; outside letters name their recipients above the text.
import { stepState } from "./logic";
import type { FullDocument } from "./records";
import { T } from "./texts";

const kHeadings: Record<string, string> = {
  기획문서: "기 안 서",
  총무문서: "품 의 서",
  업무협조문서: "업 무 협 조 전",
  보고문서: "보 고 서",
  대외문서: "시 행 문",
};

export function DocumentPrint({ doc, category, names }: { doc: FullDocument; category: string; names: (id: string) => string }) {
  const outside = category === "대외문서";
  const drafted = doc.created_at ? doc.created_at.slice(0, 10) : "";
  return (
    <article className="ap-print" data-category={category || "기타문서"} aria-hidden>
      <h1>{kHeadings[category] ?? doc.form_name}</h1>
      <div className="ap-print-top">
        <table className="ap-print-info">
          <tbody>
            <tr><th>문서 번호</th><td>{doc.number ?? ""}</td></tr>
            <tr><th>기안자</th><td>{names(doc.requester)}</td></tr>
            <tr><th>기안일</th><td>{drafted}</td></tr>
            <tr><th>양식</th><td>{doc.form_name}</td></tr>
          </tbody>
        </table>
        <table className="ap-print-signs">
          <tbody>
            <tr>{doc.approvers.map((a, i) => <th key={`${a}${i}`}>{i === doc.approvers.length - 1 ? "최종 결재" : `결재 ${i + 1}`}</th>)}</tr>
            <tr>{doc.approvers.map((a, i) => <td key={`${a}${i}`}>{names(a)}<br /><small>{T.stepStates[stepState(doc, i)]}</small></td>)}</tr>
          </tbody>
        </table>
      </div>
      {outside && <p className="ap-print-line">수신: {doc.recipients.map(names).join(", ") || "—"}</p>}
      <p className="ap-print-line">제목: {doc.title}</p>
      <div className="ap-print-body">{doc.body}</div>
      {doc.rows.length > 0 && (
        <table className="ap-print-rows">
          <tbody>
            {doc.rows.map((r, i) => <tr key={i}>{Object.entries(r).map(([k, v]) => <td key={k}>{k}: {v}</td>)}</tr>)}
          </tbody>
        </table>
      )}
      {!outside && doc.recipients.length > 0 && <p className="ap-print-line">수신참조: {doc.recipients.map(names).join(", ")}</p>}
      {doc.executors.length > 0 && <p className="ap-print-line">시행: {doc.executors.map(names).join(", ")}</p>}
    </article>
  );
}
