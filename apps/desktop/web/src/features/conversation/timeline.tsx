// The scrolling message list of one conversation, virtualised: only the rows near the view
// are in the page, with their measured heights.
import { observeElementOffset, useVirtualizer, type Virtualizer } from "@tanstack/react-virtual";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { getState, loadHistory, loadNewer, markRead, select, sessionStore, useSession, type Id, type Message } from "../../state";
import { longDate } from "../../ui";
import { buildRows, displayList, type ListContext, type Row } from "./display";
import { MessageItem } from "./message_item";
import { kTexts } from "./texts";

const kStickPx = 80;
const kJumpButtonPx = 180;
const kTopLoadPx = 120;
const kHighlightMs = 2_500;
const kEstimatePx = 56;
const kCompactWidth = 760;
const kCompactHeight = 320;
const kNoMessages: Message[] = [];

/** Rows kept in the page beyond the visible ones; the benchmark raises it to compare with drawing all rows. */
export const timelineTuning = { overscan: 6 };

type ListRow = Row | { kind: "head"; key: string };
type OffsetListener = (offset: number, isScrolling: boolean) => void;

// While `deferred()` holds, a scroll reaches the virtualiser in the frame's callbacks with the
// offset that frame draws, so the rows land in the same frame as the scroll; otherwise at once.
function offsetInFrames(deferred: () => boolean) {
  return (instance: Virtualizer<HTMLDivElement, Element>, cb: OffsetListener) => {
    let frame = 0;
    const unobserve = observeElementOffset(instance, (offset, isScrolling) => {
      if (!isScrolling || !deferred()) {
        cancelAnimationFrame(frame);
        frame = 0;
        cb(offset, isScrolling);
      } else if (!frame) {
        frame = requestAnimationFrame(() => {
          frame = 0;
          cb(instance.scrollElement?.scrollTop ?? offset, true);
        });
      }
    });
    return () => {
      cancelAnimationFrame(frame);
      unobserve?.();
    };
  };
}

const distanceFromBottom = (el: HTMLElement) => el.scrollHeight - el.scrollTop - el.clientHeight;
const reducedMotion = () => typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;

export interface TimelineProps {
  channelId: Id;
  context?: ListContext;
  /** Thread lists pass their own window; the channel list reads the store's. */
  messages?: readonly Message[];
  /** Drawn above the first message once the whole history is loaded. */
  intro?: ReactNode;
}

export function Timeline({ channelId, context = "channel", messages, intro }: TimelineProps) {
  const stored = useSession((s) => s.messages[channelId] ?? kNoMessages);
  const ephemeral = useSession((s) => (context === "channel" ? (s.ephemeral[channelId] ?? kNoMessages) : kNoMessages));
  const history = useSession((s) => s.history[channelId]);
  const detached = useSession((s) => !!s.detached[channelId]);
  const highlight = useSession((s) => s.highlight);
  const marker = useSession((s) => (channelId in s.readMarker ? s.readMarker[channelId] : undefined));
  const meId = useSession((s) => s.me?.user.id ?? null);
  const channel = useSession((s) => s.channels[channelId]);
  const loaded = messages ?? stored;

  const entries = useMemo(() => displayList(loaded, ephemeral, context), [loaded, ephemeral, context]);
  const rows = useMemo<ListRow[]>(() => {
    const body = buildRows(entries, { context, readMarker: context === "channel" ? marker : undefined, meId });
    const head = context === "channel" && (history === "loading" || (history === "complete" && intro));
    return head ? [{ kind: "head", key: "head" }, ...body] : body;
  }, [entries, context, marker, meId, history, intro]);

  const scroller = useRef<HTMLDivElement>(null);
  const stuck = useRef(true);
  const olderRequested = useRef<{ key: string; offset: number } | null>(null);
  const previous = useRef<{ lastKey: string | null; count: number; lastWasMine: boolean }>({ lastKey: null, count: 0, lastWasMine: false });
  const lastTotal = useRef(0);
  const userMoved = useRef(false);
  const [showJump, setShowJump] = useState(false);
  const [fadeKey, setFadeKey] = useState<string | null>(null);
  const [compactActions, setCompactActions] = useState(false);

  const toBottom = useCallback(() => {
    const el = scroller.current;
    if (el) el.scrollTop = el.scrollHeight;
  }, []);
  // Keeps the bottom in view while stuck (image loads, size changes).
  const restick = useCallback(() => {
    if (stuck.current && !getState().highlight) toBottom();
  }, [toBottom]);

  // A new key getter makes the virtualiser lay out every row again, so it changes with the rows only.
  const itemKey = useCallback((i: number) => rows[i]?.key ?? i, [rows]);
  // The user's scrolling is drawn in the frame's callbacks; the list's own moves, and bringing
  // a highlighted message into view after the user had scrolled, inside the scroll event.
  const observeOffset = useMemo(() => offsetInFrames(() => userMoved.current && !getState().highlight), []);
  // The virtualiser hands out fresh getters each render, so this component is left unmemoised.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => kEstimatePx,
    getItemKey: itemKey,
    observeElementOffset: observeOffset,
    overscan: timelineTuning.overscan,
    // Rows measured after landing change the content height: a stuck list follows the bottom.
    onChange: (instance) => {
      const total = instance.getTotalSize();
      if (total === lastTotal.current) return;
      lastTotal.current = total;
      if (!olderRequested.current) restick();
    },
  });
  const highlightIndex = highlight ? rows.findIndex((r) => r.key === highlight) : -1;

  const inView = useCallback(() => {
    const el = scroller.current;
    const last = loaded[loaded.length - 1];
    return !!el && distanceFromBottom(el) < kStickPx && !!last && last.id === getState().reads[channelId]?.last_message_id;
  }, [loaded, channelId]);
  const tryRead = useCallback(() => {
    if (context !== "channel") return;
    const s = getState();
    const last = loaded[loaded.length - 1];
    const member = channel?.kind !== "text" || !!channel.membership;
    if (s.localIdle || s.detached[channelId] || !member || !last || last.id !== s.reads[channelId]?.last_message_id) return;
    markRead(channelId, inView);
  }, [context, loaded, channel, channelId, inView]);

  // After each change of the list: own new reply sticks, an older page keeps the top row still,
  // otherwise a stuck list follows the newest row.
  useLayoutEffect(() => {
    const lastRow = rows[rows.length - 1];
    const lastKey = lastRow?.kind === "message" ? lastRow.key : null;
    const lastMine = lastRow?.kind === "message" && !!meId && lastRow.entry.message.author.user_id === meId;
    const before = previous.current;
    const appendedOne = lastKey !== before.lastKey && rows.length === before.count + 1 && rows[rows.length - 2]?.key === before.lastKey;
    const secondLast = rows[rows.length - 2];
    if (lastMine && lastKey !== before.lastKey && secondLast?.key === before.lastKey) {
      stuck.current = true;
      toBottom();
    } else if (olderRequested.current) {
      const { key, offset } = olderRequested.current;
      const index = rows.findIndex((r) => r.key === key);
      const start = index >= 0 ? virtualizer.getOffsetForIndex(index, "start")?.[0] : undefined;
      if (start !== undefined && scroller.current) scroller.current.scrollTop = start + offset;
      if (history !== "loading") olderRequested.current = null;
    } else if (stuck.current && !getState().highlight) toBottom();
    setFadeKey(appendedOne && stuck.current && !getState().highlight && !reducedMotion() ? lastKey : null);
    previous.current = { lastKey, count: rows.length, lastWasMine: lastMine };
  }, [rows, meId, history, toBottom, virtualizer]);

  // A short history that does not fill the view loads the next older page at once.
  // The view's height comes from its size observer: reading it here would lay the page out again
  // after every measured row.
  const total = virtualizer.getTotalSize();
  const [viewHeight, setViewHeight] = useState(0);
  useEffect(() => {
    if (context === "channel" && history === "partial" && viewHeight > 0 && total <= viewHeight) void loadHistory(channelId, true);
  }, [context, history, channelId, total, viewHeight]);

  // A highlighted message comes to the centre, scrolled before the frame is drawn, so the list
  // does not show a frame at the old place first; the highlight ends after a while.
  useLayoutEffect(() => {
    if (highlightIndex < 0) return;
    virtualizer.scrollToIndex(highlightIndex, { align: "center" });
    const timer = setTimeout(() => {
      if (getState().highlight === highlight) sessionStore.setState({ highlight: null });
    }, kHighlightMs);
    return () => clearTimeout(timer);
  }, [highlight, highlightIndex, virtualizer]);

  // Size changes, focus, visibility and closed dialogs are chances to report reading.
  useEffect(() => {
    const el = scroller.current;
    if (!el) return;
    const resize = new ResizeObserver(() => {
      setCompactActions(el.clientWidth < kCompactWidth || el.clientHeight < kCompactHeight);
      setViewHeight(el.clientHeight);
      restick();
      tryRead();
    });
    resize.observe(el);
    const onVisible = () => !document.hidden && tryRead();
    globalThis.addEventListener("focus", tryRead);
    document.addEventListener("visibilitychange", onVisible);
    const unsubscribe = sessionStore.subscribe((s, p) => s.modal === null && p.modal !== null && tryRead());
    return () => {
      resize.disconnect();
      globalThis.removeEventListener("focus", tryRead);
      document.removeEventListener("visibilitychange", onVisible);
      unsubscribe();
    };
  }, [restick, tryRead]);

  const onScroll = () => {
    const el = scroller.current;
    if (!el) return;
    const s = getState();
    const distance = distanceFromBottom(el);
    const isDetached = !!s.detached[channelId];
    // Only the user unsticks the list: measuring rows also moves the scroll position.
    if (distance < kStickPx) {
      stuck.current = !isDetached;
      userMoved.current = false;
    } else if (userMoved.current || isDetached) stuck.current = false;
    setShowJump(isDetached || distance > kJumpButtonPx);
    if (context !== "channel") return;
    if (el.scrollTop < kTopLoadPx && s.history[channelId] === "partial") {
      const first = virtualizer.getVirtualItems().find((v) => v.end > el.scrollTop);
      const key = first ? String(first.key) : (rows[0]?.key ?? "");
      olderRequested.current = { key, offset: first ? el.scrollTop - first.start : 0 };
      void loadHistory(channelId, true);
    }
    if (distance < kStickPx) {
      if (isDetached) {
        if (!s.highlight) void loadNewer(channelId);
      } else tryRead();
    }
  };

  const moved = () => {
    userMoved.current = true;
  };

  const jumpLatest = () => {
    sessionStore.setState({ highlight: null });
    stuck.current = true;
    userMoved.current = false;
    if (getState().detached[channelId]) select(channelId);
    else toBottom();
  };

  const items = virtualizer.getVirtualItems();
  return (
    <div className="timeline">
      <div
        className="timeline-scroll"
        ref={scroller}
        onScroll={onScroll}
        onWheel={moved}
        onTouchMove={moved}
        onKeyDown={moved}
        onPointerDown={moved}
        onLoadCapture={restick}
        data-context={context}
      >
        <div className="timeline-rows" style={{ height: total, position: "relative" }}>
          <div className="timeline-window" style={{ transform: `translateY(${items[0]?.start ?? 0}px)` }}>
            {items.map((v) => {
              const row = rows[v.index];
              if (!row) return null;
              return (
                <div key={v.key} data-index={v.index} ref={virtualizer.measureElement} className={row.key === fadeKey ? "timeline-row fade-in" : "timeline-row"}>
                  {row.kind === "head" ? (
                    history === "loading" ? <div className="loading-row">{kTexts.loading}</div> : intro
                  ) : row.kind === "day" ? (
                    <div className="day-divider"><span>{longDate(new Date(Date.parse(row.day) || 0))}</span></div>
                  ) : row.kind === "new" ? (
                    <div className="new-divider"><span>{kTexts.newMessages}</span></div>
                  ) : (
                    <MessageItem
                      message={row.entry.message}
                      channel={channel}
                      compact={row.compact}
                      compactActions={compactActions}
                      context={context}
                      ephemeral={row.entry.ephemeral}
                      flash={row.key === highlight}
                    />
                  )}
                </div>
              );
            })}
          </div>
        </div>
      </div>
      {(showJump || detached) && (
        <button type="button" className="jump-latest" onClick={jumpLatest}>
          {kTexts.jumpLatest}
        </button>
      )}
    </div>
  );
}
