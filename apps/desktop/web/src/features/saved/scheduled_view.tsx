// The scheduled messages view: when each goes out, editing, rescheduling and deleting.
import "./saved.css";
import { Suspense, useMemo, useState } from "react";
import { errorText, path, restRequest, useSession } from "../../state";
import { conversationName, dayLabel, ErrorLine, Menu, type Rect } from "../../ui";
import { presetTimes, TimePicker } from "../conversation";
import { scheduledMessage, scheduledOrder, type Scheduled } from "./order";
import { kScheduledTexts as T } from "./texts";

function Card({ item }: { item: Scheduled }) {
  const channel = useSession((s) => s.channels[item.channel_id]);
  const meId = useSession((s) => s.me?.user.id);
  const [editing, setEditing] = useState<string | null>(null);
  const [menu, setMenu] = useState<Rect | null>(null);
  const [picking, setPicking] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const at = new Date(item.send_at);

  /** Answers the error text, or null when it went through. */
  const act = async (method: "PATCH" | "DELETE", body?: Record<string, unknown>): Promise<string | null> => {
    setBusy(true);
    setError(null);
    try {
      await restRequest(method, path`/scheduled/${item.id}`, body ? { body } : {});
      return null;
    } catch (e) {
      const text = errorText(e);
      setError(text);
      return text;
    } finally {
      setBusy(false);
    }
  };
  const reschedule = (when: Date) => act("PATCH", { send_at: when.toISOString() });

  return (
    <article className="search-card scheduled-card">
      <header>
        <strong>{T.sendsAt(Number.isNaN(at.getTime()) ? item.send_at : dayLabel(at))}</strong>{" "}
        {channel ? (channel.kind === "dm" ? "@" : "#") + conversationName(channel, meId) : ""}
        {item.thread_id && <span className="thread-mark"> {T.inThread}</span>}
      </header>
      {editing === null ? (
        <p className="scheduled-content">{item.content}</p>
      ) : (
        <div className="scheduled-editor">
          <textarea value={editing} onChange={(e) => setEditing(e.target.value)} />
          <button type="button" onClick={() => setEditing(null)}>
            {T.cancel}
          </button>
          <button
            type="button"
            className="primary"
            disabled={busy || !editing.trim()}
            onClick={() => void act("PATCH", { content: editing.trim() }).then((failed) => failed === null && setEditing(null))}
          >
            {T.save}
          </button>
        </div>
      )}
      {editing === null && (
        <footer className="scheduled-actions">
          <button type="button" disabled={busy} onClick={() => setEditing(item.content)}>
            {T.edit}
          </button>
          <button
            type="button"
            disabled={busy}
            onClick={(e) => {
              const r = e.currentTarget.getBoundingClientRect();
              setMenu({ left: r.left, top: r.top, width: r.width, height: r.height });
            }}
          >
            {T.reschedule}
          </button>
          <button type="button" disabled={busy} onClick={() => void act("DELETE")}>
            {T.delete}
          </button>
        </footer>
      )}
      <ErrorLine text={error} />
      {menu && (
        <Menu
          anchor={menu}
          onClose={() => setMenu(null)}
          items={[
            ...presetTimes(["in30", "in60", "tomorrow", "nextMonday"], new Date()).map((p) => ({ label: p.label, hint: dayLabel(p.at), onClick: () => void reschedule(p.at) })),
            { label: T.custom, onClick: () => setPicking(true) },
          ]}
        />
      )}
      {picking && (
        <Suspense fallback={null}>
          <TimePicker
            title={T.pickTitle}
            onPick={async (when) => {
              const failed = await reschedule(when);
              if (failed !== null) throw new Error(failed);
            }}
            onClose={() => setPicking(false)}
          />
        </Suspense>
      )}
    </article>
  );
}

export function ScheduledView() {
  const scheduled = useSession((s) => s.scheduled);
  const list = useMemo(() => scheduledOrder(Object.values(scheduled).flatMap((k) => scheduledMessage(k) ?? [])), [scheduled]);
  return (
    <div className="saved-view">
      <header className="view-header">
        <h1>{T.title}</h1>
        <p>{T.subtitle(list.length)}</p>
      </header>
      <div className="saved-list">
        {list.length === 0 ? (
          <div className="search-empty">
            <p>{T.empty}</p>
            <p>{T.emptyHint}</p>
          </div>
        ) : (
          list.map((item) => <Card key={item.id} item={item} />)
        )}
      </div>
    </div>
  );
}
