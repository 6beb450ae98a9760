// The unified switcher: jumps to conversations and people, or hands over to the search view.
import "./search.css";
import { useEffect, useMemo, useRef, useState } from "react";
import { useStore } from "zustand";
import { hiddenDmStore, openDm, select, setModal, setView, useSession, type Channel, type Id, type Member, type SessionState } from "../../state";
import { Avatar, conversationName, dmPartner, Modal, presenceOf, Toast, type ToastData } from "../../ui";
import { dmListed } from "../sidebar";
import { matchesTerms, matchPeople, searchTerms } from "./terms";
import { kSwitcherTexts as T } from "./texts";

const kRecent = 10;
const kPeople = 6;
const kConversations = 8;

export type Entry =
  | { kind: "search"; query: string }
  | { kind: "detailed" }
  | { kind: "person"; member: Member }
  | { kind: "conversation"; channel: Channel; detail: string };

type Facts = Pick<SessionState, "channels" | "members" | "reads" | "orgUnits" | "activeId" | "me">;

const unread = (s: Facts, id: Id) => {
  const r = s.reads[id];
  return !!r?.last_message_id && r.last_message_id !== r.last_read_id;
};

/** Visible conversations: joined or direct first, then unread, then newest message. */
function conversations(s: Facts, hidden: Record<Id, Id>): Channel[] {
  const joined = (c: Channel) => c.kind === "dm" || !!c.membership;
  return Object.values(s.channels)
    .filter((c) => (c.kind === "dm" ? dmListed(c, s.reads, hidden, s.activeId) : true))
    .sort((a, b) => {
      const newest = (c: Channel) => s.reads[c.id]?.last_message_id ?? "";
      return Number(joined(b)) - Number(joined(a)) || Number(unread(s, b.id)) - Number(unread(s, a.id)) || newest(b).localeCompare(newest(a));
    });
}

function detailOf(c: Channel): string {
  if (c.kind === "dm") return T.dm;
  if (c.kind === "text" && !c.membership) return T.notJoined;
  return c.topic ?? "";
}

/** The switcher's entries for the typed text. */
export function switcherEntries(s: Facts, hidden: Record<Id, Id>, text: string): Entry[] {
  const q = text.trim();
  const meId = s.me?.user.id;
  const list = conversations(s, hidden);
  const row = (c: Channel): Entry => ({ kind: "conversation", channel: c, detail: detailOf(c) });
  if (!q) return [...list.slice(0, kRecent).map(row), { kind: "detailed" }];
  const terms = searchTerms(q);
  const people = q.startsWith("#") ? [] : matchPeople(terms, q, Object.values(s.members), s.orgUnits).slice(0, kPeople);
  const listed = new Set(people.map((m) => m.user.id));
  const words = terms.map((t) => (t.startsWith("#") || t.startsWith("@") ? t.slice(1) : t)).filter((t) => t);
  const rooms = list
    .filter((c) => !(c.kind === "dm" && listed.has(dmPartner(c, meId)?.id ?? "")))
    .filter((c) => words.length > 0 && matchesTerms(words, [conversationName(c, meId), c.topic]))
    .slice(0, kConversations);
  return [{ kind: "search", query: q }, ...people.map((member): Entry => ({ kind: "person", member })), ...rooms.map(row)];
}

function existingDm(s: Facts, userId: Id): Channel | undefined {
  const meId = s.me?.user.id;
  return Object.values(s.channels).find((c) => c.kind === "dm" && dmPartner(c, meId)?.id === userId);
}

export function QuickSwitcher({ onClose }: { modal: Record<string, unknown>; onClose: () => void }) {
  const [text, setText] = useState("");
  const [index, setIndex] = useState(0);
  const [toast, setToast] = useState<ToastData | null>(null);
  const hidden = useStore(hiddenDmStore, (h) => h.hidden);
  const channels = useSession((s) => s.channels);
  const members = useSession((s) => s.members);
  const reads = useSession((s) => s.reads);
  const orgUnits = useSession((s) => s.orgUnits);
  const activeId = useSession((s) => s.activeId);
  const me = useSession((s) => s.me);
  const facts: Facts = { channels, members, reads, orgUnits, activeId, me };
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const entries = useMemo(() => switcherEntries(facts, hidden, text), [channels, members, reads, orgUnits, activeId, me, hidden, text]);
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => input.current?.focus(), []);

  const open = async (e: Entry) => {
    if (e.kind === "search") {
      setModal(null);
      setView({ kind: "search", query: e.query, tab: "all" });
    } else if (e.kind === "detailed") {
      setModal(null);
      setView({ kind: "search", query: "" });
    } else if (e.kind === "conversation") {
      onClose();
      select(e.channel.id);
    } else {
      const dm = existingDm(facts, e.member.user.id);
      if (dm) {
        onClose();
        select(dm.id);
      } else if (await openDm(e.member.user.id, (t) => setToast({ id: Date.now(), text: t }))) onClose();
    }
  };

  const label = (e: Entry) =>
    e.kind === "search" ? T.searchAll(e.query) : e.kind === "detailed" ? T.detailed : e.kind === "person" ? e.member.user.display_name : conversationName(e.channel, me?.user.id);

  return (
    <Modal title={T.title} onClose={onClose} className="quick-switcher">
      <input
        ref={input}
        type="text"
        placeholder={T.placeholder}
        value={text}
        onChange={(e) => {
          setText(e.target.value);
          setIndex(0);
        }}
        onKeyDown={(e) => {
          if (e.nativeEvent.isComposing) return;
          const n = entries.length;
          const step = e.key === "ArrowDown" ? 1 : e.key === "ArrowUp" ? -1 : 0;
          if (step && n) {
            e.preventDefault();
            setIndex((i) => (i + step + n) % n);
          } else if (e.key === "Enter" && entries[index]) {
            e.preventDefault();
            void open(entries[index]);
          }
        }}
      />
      {!text.trim() && <h3>{T.recent}</h3>}
      <ul className="switcher-list" role="listbox">
        {entries.map((e, i) => (
          <li key={i} role="option" aria-selected={i === index} className={i === index ? "active" : undefined} onMouseEnter={() => setIndex(i)} onClick={() => void open(e)}>
            {e.kind === "person" && <Avatar userId={e.member.user.id} name={e.member.user.display_name} picture={e.member.user.avatar_url ?? null} size={24} presence={presenceOf(e.member)} />}
            {e.kind === "conversation" && <span aria-hidden="true">{e.channel.kind === "dm" ? "@" : e.channel.is_private ? "🔒" : "#"}</span>}
            <span className="row-name">{label(e)}</span>
            {e.kind === "conversation" && e.detail && <span className="row-detail">{e.detail}</span>}
            {e.kind === "person" && <span className="row-detail">@{e.member.user.username}</span>}
          </li>
        ))}
      </ul>
      <footer className="switcher-footer">{T.footer}</footer>
      <Toast toast={toast} onClose={() => setToast(null)} />
    </Modal>
  );
}
