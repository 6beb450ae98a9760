// My saved approval lines: loaded once per screen, saved and deleted on the server; a line
// can be applied to a document whole or one role at a time, and the current one saved.
import { useCallback, useEffect, useState } from "react";
import { errorText, path, restRequest } from "../../state";
import { applySavedLine, kMaxPerRole, kRoles, type Line, type Role } from "./logic";
import { ids, isObj } from "./records";
import { T } from "./texts";

export interface SavedLine extends Line {
  id: string;
  name: string;
  favorite: boolean;
}

/** Favourites first, then by name. */
export function readLines(v: unknown): SavedLine[] {
  const list = Array.isArray(v) ? v : isObj(v) && Array.isArray(v.items) ? v.items : [];
  return list
    .filter(isObj)
    .filter((l) => typeof l.id === "string")
    .map((l) => ({ id: String(l.id), name: typeof l.name === "string" ? l.name : "", favorite: l.favorite === true, approvers: ids(l.approvers), executors: ids(l.executors), recipients: ids(l.recipients) }))
    .sort((a, b) => Number(b.favorite) - Number(a.favorite) || a.name.localeCompare(b.name, "ko-KR"));
}

/** Why a line cannot be saved, or null. */
export function lineProblem(name: string, line: Line): string | null {
  if (!name.trim()) return T.lineNeedName;
  if (kRoles.every((r) => line[r].length === 0)) return T.lineNeedPerson;
  if (kRoles.some((r) => line[r].length > kMaxPerRole)) return T.roleLimit;
  return null;
}

export function useSavedLines() {
  const [lines, setLines] = useState<SavedLine[]>([]);
  const [error, setError] = useState<string | null>(null);
  const reload = useCallback(() => {
    restRequest<unknown>("GET", "/approvals/lines").then((v) => setLines(readLines(v)), (e: unknown) => setError(T.loadFailed(errorText(e))));
  }, []);
  useEffect(reload, [reload]);
  /** Resolves true when saved; the problem or failure is left in `error`. */
  const save = async (l: Line & { id?: string; name: string; favorite: boolean }): Promise<boolean> => {
    const problem = lineProblem(l.name, l);
    if (problem) {
      setError(problem);
      return false;
    }
    try {
      await restRequest("POST", "/approvals/lines", { body: { id: l.id ?? null, name: l.name.trim(), approvers: l.approvers, executors: l.executors, recipients: l.recipients, favorite: l.favorite } });
      setError(null);
      reload();
      return true;
    } catch (e) {
      setError(errorText(e));
      return false;
    }
  };
  const remove = (id: string) => restRequest("DELETE", path`/approvals/lines/${id}`).then(reload, (e: unknown) => setError(errorText(e)));
  return { lines, error, setError, save, remove };
}

/** In a document: apply a saved line (whole or one role) and save the current one. */
export function SavedLineBar({ line, setLine, fixed, me }: { line: Line; setLine: (l: Line) => void; fixed: string[]; me: string }) {
  const saved = useSavedLines();
  const [chosen, setChosen] = useState("");
  const [name, setName] = useState("");
  const [done, setDone] = useState(false);
  const pickedLine = saved.lines.find((l) => l.id === chosen) ?? null;
  const apply = (role: Role | null) => pickedLine && setLine(applySavedLine(line, pickedLine, role, fixed, me));
  return (
    <div className="ap-saved-lines">
      <select aria-label="내 결재선" value={chosen} onChange={(e) => setChosen(e.target.value)}>
        <option value="">내 결재선 선택</option>
        {saved.lines.map((l) => <option key={l.id} value={l.id}>{l.favorite ? "★ " : ""}{l.name}</option>)}
      </select>
      <button type="button" disabled={!pickedLine} onClick={() => apply(null)}>불러오기</button>
      {kRoles.map((r) => (
        <button key={r} type="button" disabled={!pickedLine} onClick={() => apply(r)}>{`${T.roles[r]}만 불러오기`}</button>
      ))}
      <input placeholder="예) 팀장 → 본부장" value={name} onChange={(e) => { setName(e.target.value); setDone(false); }} />
      <button
        type="button"
        onClick={() => void saved.save({ ...line, name, favorite: false }).then((ok) => { if (ok) { setName(""); setDone(true); } })}
      >
        현재 결재선 저장
      </button>
      {done && <span role="status">{T.lineSaved}</span>}
      {saved.error && <span role="alert" className="ap-error">{saved.error}</span>}
    </div>
  );
}
