// The save button's state shared by the settings forms: running, then "저장했습니다" or the error.
import { useState } from "react";
import { errorText, useSession, type Id } from "../../state";
import { ErrorLine } from "../../ui";
import { T } from "./texts";

export function useSaveNote() {
  const [note, setNote] = useState<{ ok: boolean; text: string } | null>(null);
  const [busy, setBusy] = useState(false);
  const save = async (work: () => Promise<unknown>) => {
    setBusy(true);
    setNote(null);
    try {
      await work();
      setNote({ ok: true, text: T.common.saved });
    } catch (e) {
      setNote({ ok: false, text: errorText(e) });
    } finally {
      setBusy(false);
    }
  };
  const line = note && (note.ok ? <p className="ok-text">{note.text}</p> : <ErrorLine text={note.text} />);
  return { busy, save, line };
}

/** "없음 (일반 채널 목록)" and every category by name. */
export function CategorySelect({ value, onChange }: { value: Id | null; onChange: (id: Id | null) => void }) {
  const categories = useSession((s) => s.categories);
  return (
    <select value={value ?? ""} onChange={(e) => onChange(e.target.value || null)}>
      <option value="">{T.category.none}</option>
      {categories.map((c) => (
        <option key={c.id} value={c.id}>
          {c.name}
        </option>
      ))}
    </select>
  );
}
