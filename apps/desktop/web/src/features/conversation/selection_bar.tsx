// The bar shown while messages of a direct conversation are selected.
import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { errorText, getState, useSession } from "../../state";
import { abilities } from "./actions";
import { deleteSelected, endSelection, hideSelected, selectionStore } from "./selection";
import { kSelectionTexts as T } from "./texts";

export function SelectionBar({ channelId }: { channelId: string }) {
  const ids = useStore(selectionStore, (s) => s.ids);
  const messages = useSession((s) => s.messages[channelId]);
  const [asking, setAsking] = useState<"self" | "all" | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && endSelection();
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
  const s = getState();
  const channel = s.channels[channelId];
  const chosen = (messages ?? []).filter((m) => ids.includes(m.id));
  const allDeletable = chosen.length > 0 && chosen.every((m) => abilities(s, m, channel, "channel", false).deleteForEveryone);
  const run = async () => {
    const kind = asking;
    setBusy(true);
    setError(null);
    try {
      const current = selectionStore.getState().ids;
      await (kind === "self" ? hideSelected(channelId, current) : deleteSelected(channelId, current));
      endSelection();
    } catch (e) {
      setError(errorText(e));
      setAsking(null);
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="selection-bar" role="toolbar" aria-label={T.bar}>
      {asking ? (
        <>
          <span>{asking === "self" ? T.askSelf(ids.length) : T.askAll(ids.length)}</span>
          <button type="button" className="danger" disabled={busy} onClick={() => void run()}>{T.delete}</button>
          <button type="button" onClick={() => setAsking(null)}>{T.cancel}</button>
        </>
      ) : (
        <>
          <span>{ids.length ? T.count(ids.length) : T.pick}</span>
          <button type="button" disabled={!ids.length} onClick={() => setAsking("self")}>{T.deleteSelf}</button>
          <button type="button" disabled={!allDeletable} title={allDeletable ? undefined : T.onlyOwn} onClick={() => setAsking("all")}>{T.deleteAll}</button>
          <button type="button" onClick={endSelection}>{T.cancel}</button>
        </>
      )}
      {error && <p className="error-line" role="alert">{error}</p>}
    </div>
  );
}
