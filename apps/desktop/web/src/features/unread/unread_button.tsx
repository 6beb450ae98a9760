// The top bar's unread button and the dialog listing what the tray number counts.
import { useMemo, useState } from "react";
import { useStore } from "zustand";
import { hiddenDmStore, jumpTo, openPanel, openThread, readTargets, select, useSession } from "../../state";
import { conversationName } from "../../ui";
import { refreshUnread } from "./refresh";
import { unreadSummary, type UnreadItem } from "./summary";
import { T } from "./texts";
import "./unread.css";

function useSummary() {
  const phase = useSession((s) => s.phase);
  const channels = useSession((s) => s.channels);
  const reads = useSession((s) => s.reads);
  const unreadThreads = useSession((s) => s.unreadThreads);
  const threadBadges = useSession((s) => s.threadBadges);
  const hidden = useStore(hiddenDmStore, (s) => s.hidden);
  return useMemo(() => unreadSummary({ phase, channels, reads, unreadThreads, threadBadges }, hidden), [phase, channels, reads, unreadThreads, threadBadges, hidden]);
}

function choose(item: UnreadItem): void {
  openPanel(null);
  if (item.kind === "thread") {
    select(item.channelId);
    openThread(item.channelId, item.root);
  } else void jumpTo(item.channelId, item.newest);
}

export function UnreadDialog({ onClose }: { onClose: () => void }) {
  const summary = useSummary();
  const channels = useSession((s) => s.channels);
  const meId = useSession((s) => s.me?.user.id ?? "");
  const [running, setRunning] = useState(false);
  const [failed, setFailed] = useState(0);
  const readAll = async () => {
    if (running) return;
    setRunning(true);
    setFailed(0);
    const rooms: [string, string][] = [];
    const threads: [string, string][] = [];
    for (const item of summary.items) {
      if (item.kind === "thread") threads.push([item.channelId, item.root]);
      else rooms.push([item.channelId, item.newest]);
    }
    const n = await readTargets({ rooms, threads });
    setRunning(false);
    if (n > 0) setFailed(n);
    else onClose();
  };
  return (
    <div className="modal-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="modal qv-unread-dialog" role="dialog" aria-modal="true" aria-label={T.dialogName}>
        <header className="modal-header">
          <h2>{T.heading(summary.count)}</h2>
          <button type="button" className="modal-close" aria-label={T.close} onClick={onClose}>
            ×
          </button>
        </header>
        <div className="modal-body">
          {summary.items.length === 0 ? (
            <p className="qv-unread-empty">{T.empty}</p>
          ) : (
            <ul className="qv-unread-items">
              {summary.items.map((item) => {
                const channel = channels[item.channelId];
                return (
                  <li key={item.kind === "thread" ? `t-${item.root}` : `${item.kind}-${item.channelId}`}>
                    <button
                      type="button"
                      onClick={() => {
                        onClose();
                        choose(item);
                      }}
                    >
                      <span className="qv-unread-kind">{T.kinds[item.kind]}</span>
                      <span className="qv-unread-name">{channel ? conversationName(channel, meId) : ""}</span>
                      <span className="qv-unread-count">{item.count}</span>
                    </button>
                  </li>
                );
              })}
            </ul>
          )}
          {failed > 0 && (
            <p className="error-text" role="alert">
              {T.partial(failed)}
            </p>
          )}
        </div>
        <footer className="modal-footer">
          <button type="button" className="qv-unread-all" disabled={running} onClick={() => void readAll()}>
            {running ? T.running : T.readAll}
          </button>
        </footer>
      </div>
    </div>
  );
}

export default function UnreadButton() {
  const summary = useSummary();
  const [open, setOpen] = useState(false);
  return (
    <>
      {summary.count > 0 && (
        <button
          type="button"
          className="topbar-btn qv-unread-btn"
          aria-label={T.buttonName(summary.count)}
          title={T.buttonTitle}
          onClick={() => {
            setOpen(true);
            void refreshUnread();
          }}
        >
          <span className="qv-unread-count">{summary.count}</span>
          {T.buttonText}
        </button>
      )}
      {open && <UnreadDialog onClose={() => setOpen(false)} />}
    </>
  );
}
