// What the timeline draws: the entries of a window, and the rows with their day and
// new-message dividers and author grouping.
import type { Id, Message } from "../../state";

export interface Entry {
  message: Message;
  ephemeral: boolean;
}

export type Row =
  | { kind: "day"; key: string; day: string }
  | { kind: "new"; key: string }
  | { kind: "message"; key: string; entry: Entry; compact: boolean };

export type ListContext = "channel" | "thread";

/** Rows written within this many seconds of the previous one by the same author are grouped. */
export const kGroupSeconds = 420;

const createdMs = (m: Message) => {
  const t = Date.parse(m.created_at ?? "");
  return Number.isFinite(t) ? t : 0;
};

export function displayList(window: readonly Message[], ephemeral: readonly Message[], context: ListContext): Entry[] {
  const kept = window
    .filter((m) => !m.deleted || (context === "channel" && !m.thread_id && (m.thread?.reply_count ?? 0) > 0))
    .map((message) => ({ message, ephemeral: false }));
  const extra = ephemeral.filter((m) => !m.thread_id).map((message) => ({ message, ephemeral: true }));
  if (!extra.length) return kept;
  return [...kept, ...extra].sort((a, b) => createdMs(a.message) - createdMs(b.message) || (a.message.id < b.message.id ? -1 : a.message.id > b.message.id ? 1 : 0));
}

/** The local calendar day of a message, as a key (year-month-day). */
export function localDay(m: Message): string {
  const d = new Date(createdMs(m));
  return `${d.getFullYear()}-${d.getMonth() + 1}-${d.getDate()}`;
}

export const authorKey = (m: Message) => m.author.user_id ?? `${m.author.webhook_id ?? ""}:${m.author.name}`;

const inThread = (m: Message) => !!m.thread_id;
const hasCommandLine = (m: Message) => !!(m.command as { text?: unknown } | null | undefined)?.text;

export interface RowOptions {
  context: ListContext;
  /** The read marker: absent (undefined) draws no new divider, null puts it before any new entry. */
  readMarker: Id | null | undefined;
  meId: Id | null;
}

export function buildRows(entries: readonly Entry[], { context, readMarker, meId }: RowOptions): Row[] {
  const rows: Row[] = [];
  let newPlaced = readMarker === undefined;
  let prev: Entry | undefined;
  for (const entry of entries) {
    const m = entry.message;
    let divided = false;
    const day = localDay(m);
    if (prev ? localDay(prev.message) !== day : context === "channel") {
      rows.push({ kind: "day", key: `day-${m.id}`, day: m.created_at ?? "" });
      divided = true;
    }
    const isOwn = !!meId && m.author.user_id === meId;
    if (!newPlaced && !entry.ephemeral && !m.deleted && !isOwn && (readMarker === null || m.id > (readMarker ?? ""))) {
      rows.push({ kind: "new", key: "new-divider" });
      newPlaced = true;
      divided = true;
    }
    const p = prev?.message;
    const compact =
      !!p &&
      !p.deleted &&
      !divided &&
      !entry.ephemeral &&
      !prev?.ephemeral &&
      authorKey(p) === authorKey(m) &&
      !hasCommandLine(m) &&
      !m.reply_preview &&
      !(context === "channel" && (inThread(p) || inThread(m))) &&
      createdMs(m) - createdMs(p) < kGroupSeconds * 1000;
    rows.push({ kind: "message", key: m.id, entry, compact });
    prev = entry;
  }
  return rows;
}
