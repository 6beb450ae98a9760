// The threads view (threads the user takes part in) and the activity view.
import { Suspense, useCallback, useEffect, useRef, useState } from "react";
import { errorText, getState, jumpTo, openThread, readActivity, readCounters, restRequest, sessionStore, useSession, type Channel, type Message } from "../../state";
import { conversationName, fullStamp } from "../../ui";
import { MessageItem } from "../conversation";
import { isFresh, mergeFront, readActivity as readEntries, readThreads, activityKey, type ActivityEntry, type ActivityKind, type ThreadEntry } from "./logic";
import { T } from "./texts";
import "./threads.css";

const kPage = 50;

function label(channel: Channel | undefined, meId: string | undefined): string {
  if (!channel) return "";
  return channel.kind === "dm" ? conversationName(channel, meId) : `#${channel.name}`;
}

function ThreadCard({ entry }: { entry: ThreadEntry }) {
  const { root, replies } = entry;
  const channel = useSession((s) => s.channels[root.channel_id]);
  const unread = useSession((s) => !!s.unreadThreads[root.id]);
  const meId = useSession((s) => s.me?.user.id);
  const hidden = (root.thread?.reply_count ?? 0) - replies.length;
  const open = () => openThread(root.channel_id, root.id);
  return (
    <article className="thread-card" onClick={open}>
      <header>
        <span className="thread-label">{label(channel, meId)}</span>
        {unread && <span className="pill">{T.fresh}</span>}
      </header>
      <Suspense>
        <MessageItem message={root} channel={channel} compact={false} context="list" />
        {hidden > 0 && <p className="thread-more">{T.more(hidden)}</p>}
        {replies.map((m) => (
          <MessageItem key={m.id} message={m} channel={channel} compact={false} context="list" />
        ))}
      </Suspense>
      <button type="button" className="btn small" onClick={open}>
        {T.reply}
      </button>
    </article>
  );
}

export function ThreadsView() {
  const unreadKey = useSession((s) => Object.keys(s.unreadThreads).sort().join(","));
  const [list, setList] = useState<ThreadEntry[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const latest = useRef(0);
  useEffect(() => {
    const mine = ++latest.current;
    restRequest("GET", "/users/@me/threads").then(
      (answer) => {
        if (mine !== latest.current) return;
        const entries = readThreads(answer);
        setList(entries);
        setError(null);
        const following = { ...getState().following };
        for (const e of entries) following[e.root.id] = true;
        sessionStore.setState({ following });
      },
      (e: unknown) => mine === latest.current && setError(errorText(e)),
    );
  }, [unreadKey]);
  return (
    <section className="threads-view">
      <header className="view-head">
        <h1>{T.threadsTitle}</h1>
        <p>{T.threadsSubtitle}</p>
      </header>
      {error && <p className="error-line" role="alert">{error}</p>}
      {list && list.length === 0 && (
        <div className="empty-state">
          <p>{T.threadsEmpty}</p>
          <p>{T.threadsEmptyHint}</p>
        </div>
      )}
      {list?.map((e) => <ThreadCard key={e.root.id} entry={e} />)}
    </section>
  );
}

function EntryHead({ entry }: { entry: ActivityEntry }) {
  const actor = useSession((s) => (entry.actor_id ? s.members[entry.actor_id]?.user.display_name : undefined));
  const author = useSession((s) => (entry.message.author.user_id ? s.members[entry.message.author.user_id]?.user.display_name : undefined)) ?? entry.message.author.name;
  const at = new Date(Date.parse(entry.at) || 0);
  const head = entry.kind === "reaction" ? T.reacted(actor ?? T.someone, entry.emoji ?? "") : entry.kind === "thread_reply" ? T.replied(author) : T.mentioned(author);
  return (
    <p className="activity-head">
      {head} <span className="activity-time">· {fullStamp(at)}</span>
    </p>
  );
}

type Tab = "all" | ActivityKind;
const kTabs: Tab[] = ["all", "mention", "thread_reply", "reaction"];

const hasUnreadRooms = (s: ReturnType<typeof getState>) =>
  Object.keys(s.unreadThreads).some((id) => !!s.threadBadges[id]) ||
  Object.values(s.channels).some((c) => c.kind !== "dm" && !!c.membership && readCounters(s.reads[c.id]).mentions > 0);

export function ActivityView() {
  const unseen = useSession((s) => s.activityUnseen);
  const unreadRooms = useSession(hasUnreadRooms);
  const [entries, setEntries] = useState<ActivityEntry[]>([]);
  const [loaded, setLoaded] = useState(false);
  const [previous, setPrevious] = useState<string | null>(null);
  const [tab, setTab] = useState<Tab>("all");
  const [more, setMore] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const latest = useRef(0);

  const reportSeen = useCallback(async () => {
    const answer = await restRequest<{ previous?: unknown } | null>("POST", "/users/@me/activity/seen");
    sessionStore.setState({ activityUnseen: 0 });
    return answer && typeof answer.previous === "string" ? answer.previous : null;
  }, []);

  // The seen report waits for the window's focus.
  const seenWhenFocused = useCallback(() => {
    const run = () =>
      reportSeen().then(
        (p) => setPrevious((now) => now ?? p),
        (e: unknown) => setError(T.seenFailed(errorText(e))),
      );
    if (document.hasFocus()) return void run();
    window.addEventListener("focus", () => void run(), { once: true });
  }, [reportSeen]);

  const loadFirst = useCallback(() => {
    const mine = ++latest.current;
    restRequest("GET", "/users/@me/activity").then(
      (answer) => {
        if (mine !== latest.current) return;
        const page = readEntries(answer);
        setEntries((shown) => mergeFront(page, shown));
        setMore((m) => m || page.length >= kPage);
        setLoaded(true);
      },
      (e: unknown) => mine === latest.current && setError(errorText(e)),
    );
  }, []);

  useEffect(() => {
    loadFirst();
    seenWhenFocused();
  }, [loadFirst, seenWhenFocused]);

  // New activity while open comes in front and is seen at once.
  useEffect(() => {
    if (unseen <= 0) return;
    loadFirst();
    reportSeen().catch((e: unknown) => setError(T.seenFailed(errorText(e))));
  }, [unseen, loadFirst, reportSeen]);

  const loadMore = () => {
    const last = entries[entries.length - 1];
    if (!last) return;
    const mine = ++latest.current;
    restRequest("GET", "/users/@me/activity", { query: { before: last.at } }).then(
      (answer) => {
        if (mine !== latest.current) return;
        const page = readEntries(answer);
        setEntries((shown) => {
          const seen = new Set(shown.map(activityKey));
          return [...shown, ...page.filter((e) => !seen.has(activityKey(e)))];
        });
        setMore(page.length >= kPage);
      },
      (e: unknown) => mine === latest.current && setError(errorText(e)),
    );
  };

  const anyFresh = entries.some((e) => isFresh(e, previous));
  const canReadAll = !busy && (unseen > 0 || anyFresh || !!error || unreadRooms);
  const readAll = async () => {
    setBusy(true);
    setError(null);
    const [seen, failed] = await Promise.all([
      reportSeen().then(
        () => null,
        (e: unknown) => T.seenFailed(errorText(e)),
      ),
      readActivity(),
    ]);
    setBusy(false);
    if (failed > 0) setError(T.leftUnread(failed));
    else if (seen) setError(seen);
    else setPrevious(new Date().toISOString());
  };

  const shown = tab === "all" ? entries : entries.filter((e) => e.kind === tab);
  return (
    <section className="activity-view">
      <header className="view-head">
        <h1>{T.activityTitle}</h1>
        <p>{T.activitySubtitle}</p>
        <button type="button" className="btn" title={T.readAllTitle} disabled={!canReadAll} onClick={() => void readAll()}>
          {busy ? T.working : T.readAll}
        </button>
      </header>
      <div role="tablist" className="activity-tabs">
        {kTabs.map((t) => (
          <button key={t} type="button" role="tab" aria-selected={tab === t} onClick={() => setTab(t)}>
            {T.tabs[t]}
          </button>
        ))}
      </div>
      {error && <p className="error-line" role="alert">{error}</p>}
      {loaded && shown.length === 0 && <p className="empty-state">{T.activityEmpty}</p>}
      {shown.map((e) => (
        <ActivityCard key={activityKey(e)} entry={e} fresh={isFresh(e, previous)} />
      ))}
      {more && tab === "all" && (
        <button type="button" className="btn" onClick={loadMore}>
          {T.loadMore}
        </button>
      )}
    </section>
  );
}

function ActivityCard({ entry, fresh }: { entry: ActivityEntry; fresh: boolean }) {
  const m: Message = entry.message;
  const channel = useSession((s) => s.channels[m.channel_id]);
  return (
    <article className={fresh ? "activity-card fresh" : "activity-card"} onClick={() => void jumpTo(m.channel_id, m.id, m.thread_id ?? undefined)}>
      {fresh && <span className="pill">{T.newActivity}</span>}
      <EntryHead entry={entry} />
      <Suspense>
        <MessageItem message={m} channel={channel} compact={false} context="list" />
      </Suspense>
    </article>
  );
}
