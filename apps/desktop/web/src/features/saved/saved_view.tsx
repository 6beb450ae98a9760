// The saved items view: open and completed tabs, reminder times and their menu.
import "./saved.css";
import { Suspense, useEffect, useMemo, useState } from "react";
import { errorText, isObject, path, restRequest, useSession, type Id, type Message } from "../../state";
import { dayLabel, Menu, useNow, type MenuItem, type Rect } from "../../ui";
import { presetTimes, TimePicker } from "../conversation";
import { MessageCard } from "../search";
import { isOverdue, savedItem, savedOrder, type SavedItem } from "./order";
import { kSavedTexts as T } from "./texts";

const kTick = 30_000;

const patch = (id: Id, body: Record<string, unknown>) =>
  restRequest("PATCH", path`/users/@me/saved/${id}`, { body }).catch((e: unknown) => console.warn("saved item update failed", errorText(e)));

const remove = (id: Id) => restRequest("DELETE", path`/users/@me/saved/${id}`).catch((e: unknown) => console.warn("saved item delete failed", errorText(e)));

const rectOf = (el: HTMLElement): Rect => {
  const r = el.getBoundingClientRect();
  return { left: r.left, top: r.top, width: r.width, height: r.height };
};

/** The messages of the saved items, from the list answer, loaded again when the set of ids changes. */
function useSavedMessages(idsKey: string): Record<Id, Message> {
  const [messages, setMessages] = useState<Record<Id, Message>>({});
  useEffect(() => {
    let live = true;
    restRequest<unknown>("GET", "/users/@me/saved").then(
      (list) => {
        if (!live || !Array.isArray(list)) return;
        const out: Record<Id, Message> = {};
        for (const e of list) if (isObject(e) && isObject(e.item) && typeof e.item.id === "string" && isObject(e.message)) out[e.item.id] = e.message as unknown as Message;
        setMessages(out);
      },
      (e: unknown) => console.warn("saved list failed", errorText(e)),
    );
    return () => {
      live = false;
    };
  }, [idsKey]);
  return messages;
}

function Card({ item, message, now, onMenu }: { item: SavedItem; message: Message | undefined; now: number; onMenu: (item: SavedItem, at: Rect) => void }) {
  const done = item.completed_at !== null;
  const overdue = isOverdue(item, now);
  const remind = item.remind_at ? new Date(item.remind_at) : null;
  const head = (
    <div className={["saved-head", overdue && "overdue"].filter(Boolean).join(" ")} onClick={(e) => e.stopPropagation()}>
      {remind && <span className="saved-when">{(overdue ? T.overdue : "") + dayLabel(remind, new Date(now))}</span>}
      <span className="saved-actions">
        <button type="button" title={done ? T.reopen : T.complete} onClick={() => void patch(item.id, { completed: !done })}>
          {done ? "↺" : "✓"}
        </button>
        {!done && (
          <button type="button" title={T.remindMenu} onClick={(e) => onMenu(item, rectOf(e.currentTarget))}>
            {T.remindShort}
          </button>
        )}
        <button type="button" title={T.delete} onClick={() => void remove(item.id)}>
          {T.delete}
        </button>
      </span>
    </div>
  );
  const classes = ["saved-card", done && "completed"].filter(Boolean).join(" ");
  if (message) {
    return (
      <Suspense fallback={null}>
        <MessageCard message={message} className={classes} head={head} />
      </Suspense>
    );
  }
  return (
    <article className={["search-card", classes].join(" ")}>
      {head}
      <p className="saved-label">{item.message_id ? T.hidden : T.reminder}</p>
      {item.note && <p className="saved-note">{item.note}</p>}
    </article>
  );
}

export function SavedView() {
  const saved = useSession((s) => s.saved);
  const now = useNow(kTick);
  const [tab, setTab] = useState<"open" | "done">("open");
  const [menu, setMenu] = useState<{ item: SavedItem; at: Rect } | null>(null);
  const [picking, setPicking] = useState<SavedItem | null>(null);
  const items = useMemo(() => Object.values(saved).map(savedItem), [saved]);
  const idsKey = useMemo(() => Object.keys(saved).sort().join(","), [saved]);
  const messages = useSavedMessages(idsKey);
  const list = savedOrder(items, tab === "done");
  const openCount = items.filter((i) => i.completed_at === null).length;

  const menuItems = (item: SavedItem): MenuItem[] => [
    { heading: T.remindHeading },
    ...presetTimes(["in20", "in60", "in180", "tomorrow", "nextMonday"], new Date()).map((p) => ({ label: p.label, onClick: () => void patch(item.id, { remind_at: p.at.toISOString() }) })),
    { label: T.custom, onClick: () => setPicking(item) },
    "sep",
    { label: T.clearRemind, onClick: () => void patch(item.id, { remind_at: null }) },
  ];

  return (
    <div className="saved-view">
      <header className="view-header">
        <h1>{T.title}</h1>
        <p>{T.subtitle}</p>
      </header>
      <div className="search-tabs" role="tablist">
        <button type="button" role="tab" aria-selected={tab === "open"} onClick={() => setTab("open")}>
          {T.open(openCount)}
        </button>
        <button type="button" role="tab" aria-selected={tab === "done"} onClick={() => setTab("done")}>
          {T.completed}
        </button>
      </div>
      <div className="saved-list">
        {list.length === 0 ? (
          <div className="search-empty">
            <p>{tab === "open" ? T.emptyOpen : T.emptyDone}</p>
            {tab === "open" && <p>{T.emptyOpenHint}</p>}
          </div>
        ) : (
          list.map((item) => <Card key={item.id} item={item} message={messages[item.id]} now={now} onMenu={(i, at) => setMenu({ item: i, at })} />)
        )}
      </div>
      {menu && <Menu anchor={menu.at} items={menuItems(menu.item)} onClose={() => setMenu(null)} />}
      {picking && (
        <Suspense fallback={null}>
          <TimePicker title={T.remindTitle} onPick={(at) => patch(picking.id, { remind_at: at.toISOString() })} onClose={() => setPicking(null)} />
        </Suspense>
      )}
    </div>
  );
}
