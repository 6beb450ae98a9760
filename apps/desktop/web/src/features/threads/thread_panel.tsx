// The side panel of one thread: its root, its replies, its composer, read marking and its menu.
import { Suspense, useEffect, useMemo, useRef, useState } from "react";
import { errorText, getState, jumpTo, loadThread, path, readThread, restRequest, roomVisible, sessionStore, useSession, type Message } from "../../state";
import { conversationName, Menu } from "../../ui";
import { AiThreadSummary } from "../ai";
import { Composer } from "../composer";
import { MessageItem, Timeline } from "../conversation";
import { isFollowing, panelReplies } from "./logic";
import { T } from "./texts";
import "./threads.css";

const kReadDelayMs = 500;
const kStickPx = 80;
const kNone: readonly Message[] = [];

const dialogOpen = () => !!getState().modal || !!document.querySelector("dialog[open], .modal-backdrop");

export function ThreadPanel({ panel }: { panel: Record<string, unknown> }) {
  const channelId = String(panel.channelId ?? "");
  const rootId = String(panel.rootId ?? "");
  const thread = useSession((s) => s.threads[rootId]);
  const channel = useSession((s) => s.channels[channelId]);
  const meId = useSession((s) => s.me?.user.id ?? null);
  const stored = useSession((s) => s.following[rootId]);
  const ephemeral = useSession((s) => s.ephemeral[channelId] ?? kNone);
  const modalOpen = useSession((s) => !!s.modal);
  const messages = thread?.messages ?? kNone;
  const root = messages[0]?.id === rootId ? messages[0] : undefined;
  const replies = useMemo(() => panelReplies(messages, ephemeral, rootId), [messages, ephemeral, rootId]);
  const [menuAt, setMenuAt] = useState<{ x: number; y: number } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const list = useRef<HTMLDivElement>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const following = isFollowing(stored, messages, meId);
  const loaded = !!thread && !thread.loading;

  useEffect(() => {
    if (!getState().threads[rootId]) void loadThread(channelId, rootId);
  }, [channelId, rootId]);

  // The panel goes with its root.
  useEffect(() => {
    if (root?.deleted) sessionStore.setState({ panel: null });
  }, [root?.deleted]);

  // Read marking: half a second after a scroll, a focus or a closed dialog, and once on opening.
  const scheduleRead = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      timer.current = null;
      const s = getState();
      const t = s.threads[rootId];
      const scroller = list.current?.querySelector<HTMLElement>(".timeline-scroll") ?? list.current;
      const nearBottom = !scroller || scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight < kStickPx;
      const c = s.channels[channelId];
      const member = c?.kind !== "text" || !!c.membership;
      const height = (list.current?.clientHeight ?? 0) > 0;
      if (s.localIdle || !document.hasFocus() || document.visibilityState !== "visible" || !height || !roomVisible(channelId) || dialogOpen()) return;
      if (!nearBottom || !t || t.loading || !member) return;
      const text = c?.kind === "text";
      if (!text && !s.unreadThreads[rootId]) return;
      const last = t.messages[t.messages.length - 1];
      readThread(channelId, rootId, text ? last?.id : undefined).catch((e: unknown) => console.warn("thread read failed", errorText(e)));
    }, kReadDelayMs);
  };
  const scheduleRef = useRef(scheduleRead);
  useEffect(() => {
    scheduleRef.current = scheduleRead;
  });
  useEffect(() => {
    if (loaded) scheduleRef.current();
  }, [loaded, rootId]);
  useEffect(() => {
    if (!modalOpen) scheduleRef.current();
  }, [modalOpen]);
  useEffect(() => {
    const onFocus = () => scheduleRef.current();
    window.addEventListener("focus", onFocus);
    return () => {
      window.removeEventListener("focus", onFocus);
      if (timer.current) clearTimeout(timer.current);
    };
  }, []);

  const setFollow = async (on: boolean) => {
    setMenuAt(null);
    try {
      await restRequest(on ? "PUT" : "DELETE", path`/channels/${channelId}/messages/${rootId}/follow`);
      sessionStore.setState({ following: { ...getState().following, [rootId]: on } });
    } catch (e) {
      setError(errorText(e));
    }
  };

  const subtitle = channel ? (channel.kind === "dm" ? conversationName(channel, meId ?? undefined) : `#${channel.name}`) : "";
  const close = () => sessionStore.setState({ panel: null });
  return (
    <section className="thread-panel" aria-label={T.panelTitle}>
      <header className="thread-head">
        <div>
          <h2>{T.panelTitle}</h2>
          <p className="thread-sub">{subtitle}</p>
        </div>
        <Suspense>
          <AiThreadSummary channelId={channelId} rootId={rootId} />
        </Suspense>
        <button
          type="button"
          className="btn small"
          aria-label={T.menu}
          onClick={(e) => {
            const r = e.currentTarget.getBoundingClientRect();
            setMenuAt({ x: r.left, y: r.bottom });
          }}
        >
          ⋯
        </button>
        <button type="button" className="btn small" onClick={close}>
          {T.close}
        </button>
      </header>
      {menuAt && (
        <Menu
          anchor={menuAt}
          onClose={() => setMenuAt(null)}
          items={[
            { label: following ? T.muteThread : T.followThread, onClick: () => void setFollow(!following) },
            { label: root && !root.deleted ? T.showRoot : T.showThread, onClick: () => void jumpTo(channelId, rootId) },
          ]}
        />
      )}
      {error && <p className="error-line" role="alert">{error}</p>}
      {!thread || (thread.loading && messages.length === 0) ? (
        <p className="thread-state" role="status">{T.loading}</p>
      ) : !root ? (
        <p className="thread-state">{T.notFound}</p>
      ) : (
        <div className="thread-body" ref={list} onScrollCapture={scheduleRead}>
          {!root.deleted && (
            <Suspense>
              <MessageItem message={root} channel={channel} compact={false} context="thread" />
            </Suspense>
          )}
          <p className="thread-count">{replies.length > 0 ? T.count(replies.length) : T.empty}</p>
          <Suspense>
            <Timeline channelId={channelId} context="thread" messages={replies} />
          </Suspense>
        </div>
      )}
      <Suspense>
        <Composer channelId={channelId} threadId={rootId} />
      </Suspense>
    </section>
  );
}
