// The search view: messages and files from the server, channels and people from the store.
import "./search.css";
import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import {
  applyEvent, getState, isObject, onSessionReset, openDm, openPanel, readJson, restRequest, select, setView, StorageKeys, useSession, writeJson,
  isStringList, type Channel, type Id, type Member, type Message,
} from "../../state";
import { Avatar, conversationName, kFocusSearchEvent, presenceOf, Toast, type ToastData } from "../../ui";
import { koCollator } from "../org";
import { useHits, type HitRequest } from "./hits";
import { FileHitRow, isFileHit, type FileHit } from "./file_hit";
import { Marked } from "./marked";
import { MessageCard } from "./message_card";
import { countText, daysAgo, localDate, matchChannels, matchPeople, searchTerms, serverQuery, withRecent, type Period } from "./terms";
import { kFormats, kPeriods, kSearchTexts as T, kTabs } from "./texts";

export const kDebounceMs = 250;
type Tab = (typeof kTabs)[number][0];

interface Memory {
  query: string;
  tab: Tab;
  period: Period;
  channelId: Id | null;
  authorId: Id | null;
}

// What the view showed last, restored when it is reopened without a new query.
const kFresh: Memory = { query: "", tab: "all", period: "any", channelId: null, authorId: null };
let memory = kFresh;
/** Forgets the last search (a new session starts without one). */
export const forgetSearch = () => void (memory = kFresh);
onSessionReset(forgetSearch);

export const readRecent = () => readJson(StorageKeys.recentSearches, isStringList, []);
export function recordRecent(query: string): void {
  if (query.trim()) writeJson(StorageKeys.recentSearches, withRecent(readRecent(), query));
}

const isMessage = (x: unknown): x is Message => isObject(x) && typeof x.id === "string" && typeof x.channel_id === "string" && isObject(x.author);
const isBrowse = (x: unknown): x is { channel: Channel; member_count?: number } => isObject(x) && isObject(x.channel) && typeof x.channel.id === "string" && typeof x.channel.name === "string";

function operatorChips(now: Date): [string, string][] {
  return [
    ["from:@", "보낸 사람"],
    ["in:#", "채널"],
    ["has:파일", "파일 있음"],
    ["has:링크", "링크 있음"],
    ["is:주제", "주제 대화"],
    [`after:${localDate(daysAgo(now, 7))}`, "이후"],
    [`before:${localDate(now)}`, "이전"],
    ['"정확한 문구"', "문구 그대로"],
  ];
}

function useBrowse(active: boolean): { channel: Channel; member_count?: number }[] {
  const [list, setList] = useState<{ channel: Channel; member_count?: number }[]>([]);
  useEffect(() => {
    if (!active) return;
    let live = true;
    restRequest<unknown>("GET", "/channels/browse").then(
      (l) => live && setList(Array.isArray(l) ? l.filter(isBrowse) : []),
      // A failed browse list counts as empty: the user's own channels still match.
      () => live && setList([]),
    );
    return () => {
      live = false;
    };
  }, [active]);
  return list;
}

function Section({ title, count, onAll, children }: { title: string; count: number | string; onAll?: () => void; children: ReactNode }) {
  return (
    <section className="search-section">
      <h3>
        {title} <span className="count">{count}</span>
        {onAll && (
          <button type="button" className="link" onClick={onAll}>
            {T.seeAll}
          </button>
        )}
      </h3>
      {children}
    </section>
  );
}

function ChannelRow({ channel, memberCount, terms, onOpen }: { channel: Channel; memberCount: number | null; terms: string[]; onOpen: () => void }) {
  return (
    <button
      type="button"
      className="search-row channel-hit"
      onClick={() => {
        onOpen();
        // A channel not joined opens as a preview; the store needs its record.
        if (!getState().channels[channel.id]) applyEvent({ t: "channel_upsert", d: channel });
        select(channel.id);
      }}
    >
      <span aria-hidden="true">{channel.is_private ? "🔒" : channel.kind === "voice" ? "🔊" : "#"}</span>
      <span className="row-name">
        <Marked text={channel.name} terms={terms} />
      </span>
      <span className="row-detail">
        {channel.membership ? T.joined : T.notJoined}
        {memberCount !== null && T.members(memberCount)}
      </span>
      {channel.topic && <span className="row-topic">{channel.topic}</span>}
    </button>
  );
}

function PersonRow({ member, full, terms, onOpen, onToast }: { member: Member; full: boolean; terms: string[]; onOpen: () => void; onToast: (t: string) => void }) {
  const units = useSession((s) => s.orgUnits);
  const unit = units.find((u) => u.id === member.profile?.org_unit_id)?.name ?? member.profile?.department ?? "";
  const title = member.profile?.title ?? "";
  return (
    <div
      className="search-row person-hit"
      onClick={() => {
        onOpen();
        openPanel({ kind: "profile", userId: member.user.id });
      }}
    >
      <Avatar userId={member.user.id} name={member.user.display_name} picture={member.user.avatar_url ?? null} size={32} presence={presenceOf(member)} />
      <span className="row-name">
        <Marked text={member.user.display_name} terms={terms} />
        {full && <span className="username"> @{member.user.username}</span>}
      </span>
      <span className="row-detail">{[title, unit || T.noDepartment].filter((x) => x).join(" · ")}</span>
      <button
        type="button"
        onClick={(e) => {
          e.stopPropagation();
          void openDm(member.user.id, onToast);
        }}
      >
        {T.sendMessage}
      </button>
    </div>
  );
}

function Filters({ m, set }: { m: Memory; set: (patch: Partial<Memory>) => void }) {
  const channels = useSession((s) => s.channels);
  const members = useSession((s) => s.members);
  const me = useSession((s) => s.me?.user.id);
  const mine = Object.values(channels).filter((c) => c.kind === "dm" || c.membership);
  const byLabel = (a: Channel, b: Channel) => koCollator.compare(conversationName(a, me), conversationName(b, me));
  const rooms = mine.filter((c) => c.kind !== "dm").sort(byLabel);
  const dms = mine.filter((c) => c.kind === "dm").sort(byLabel);
  const people = Object.values(members)
    .filter((x) => !x.is_disabled)
    .sort((a, b) => koCollator.compare(a.user.display_name, b.user.display_name));
  const any = m.period !== "any" || m.channelId !== null || m.authorId !== null;
  return (
    <div className="search-filters">
      <select title={T.period} value={m.period} onChange={(e) => set({ period: e.target.value as Period })}>
        {kPeriods.map(([k, label]) => (
          <option key={k} value={k}>
            {label}
          </option>
        ))}
      </select>
      <select title={T.where} value={m.channelId ?? ""} onChange={(e) => set({ channelId: e.target.value || null })}>
        <option value="">{T.allConversations}</option>
        <optgroup label={T.channelsGroup}>
          {rooms.map((c) => (
            <option key={c.id} value={c.id}>
              #{c.name}
            </option>
          ))}
        </optgroup>
        <optgroup label={T.dmsGroup}>
          {dms.map((c) => (
            <option key={c.id} value={c.id}>
              @{conversationName(c, me)}
            </option>
          ))}
        </optgroup>
      </select>
      <select title={T.sender} value={m.authorId ?? ""} onChange={(e) => set({ authorId: e.target.value || null })}>
        <option value="">{T.allSenders}</option>
        {people.map((p) => (
          <option key={p.user.id} value={p.user.id}>
            {p.user.display_name + (p.user.is_bot ? T.bot : p.profile?.title ? ` · ${p.profile.title}` : "")}
          </option>
        ))}
      </select>
      {any && (
        <button type="button" onClick={() => set({ period: "any", channelId: null, authorId: null })}>
          {T.clearFilters}
        </button>
      )}
    </div>
  );
}

function StartPage({ onChip, onRecent }: { onChip: (text: string) => void; onRecent: (q: string) => void }) {
  const [recent, setRecent] = useState(readRecent);
  return (
    <div className="search-start">
      <h2>{T.startTitle}</h2>
      <p>{T.startBody}</p>
      <ul className="format-tags">
        {kFormats.map((f) => (
          <li key={f}>{f}</li>
        ))}
      </ul>
      {recent.length > 0 && (
        <section>
          <h3>
            {T.recent}{" "}
            <button
              type="button"
              className="link"
              onClick={() => {
                writeJson(StorageKeys.recentSearches, []);
                setRecent([]);
              }}
            >
              {T.clear}
            </button>
          </h3>
          <ul className="recent-searches">
            {recent.map((q) => (
              <li key={q}>
                <button type="button" onClick={() => onRecent(q)}>
                  {q}
                </button>
              </li>
            ))}
          </ul>
        </section>
      )}
      <section>
        <h3>{T.withQuery}</h3>
        <div className="operator-chips">
          {operatorChips(new Date()).map(([text, label]) => (
            <button key={label} type="button" onClick={() => onChip(text)}>
              <code>{text}</code> {label}
            </button>
          ))}
        </div>
      </section>
    </div>
  );
}

function More({ loading, error, shown, total, onMore }: { loading: boolean; error: string | null; shown: number; total: number | null; onMore: () => void }) {
  return (
    <>
      {error && <p className="error">{error}</p>}
      {total !== null && shown < total && (
        <button type="button" className="more" disabled={loading} onClick={onMore}>
          {loading ? T.loading : T.more}
        </button>
      )}
    </>
  );
}

export function SearchView() {
  const viewQuery = useSession((s) => (typeof s.view.query === "string" ? s.view.query : ""));
  const viewTab = useSession((s) => (typeof s.view.tab === "string" ? (s.view.tab as Tab) : null));
  const [m, setM] = useState<Memory>(() => (viewQuery ? { ...memory, query: viewQuery, tab: viewTab ?? "all" } : memory));
  const [text, setText] = useState(m.query);
  const [toast, setToast] = useState<ToastData | null>(null);
  const input = useRef<HTMLInputElement>(null);
  const set = (patch: Partial<Memory>) => setM((x) => ({ ...x, ...patch }));
  useEffect(() => {
    memory = m;
  }, [m]);

  // Typing settles into the effective query after a pause.
  useEffect(() => {
    const q = text.trim();
    if (q === m.query) return;
    const timer = setTimeout(() => set({ query: q }), kDebounceMs);
    return () => clearTimeout(timer);
  }, [text, m.query]);

  useEffect(() => {
    const focus = () => input.current?.focus();
    window.addEventListener(kFocusSearchEvent, focus);
    focus();
    return () => window.removeEventListener(kFocusSearchEvent, focus);
  }, []);

  const apply = (q: string) => {
    setText(q);
    set({ query: q.trim() });
    recordRecent(q);
  };
  const record = () => recordRecent(m.query);
  const onToast = (t: string) => setToast({ id: Date.now(), text: t });

  const terms = useMemo(() => searchTerms(m.query), [m.query]);
  const sent = serverQuery(m.query, m.period, new Date());
  const serverSide = m.query !== "" || m.channelId !== null || m.authorId !== null;
  const request: HitRequest | null = serverSide ? { q: sent, channelId: m.channelId, authorId: m.authorId } : null;
  const messages = useHits("/search", "messages", request, isMessage);
  const files = useHits("/search/files", "files", request, isFileHit);
  const local = terms.length > 0 && m.channelId === null && m.authorId === null;
  const browse = useBrowse(local);
  const own = useSession((s) => s.channels);
  const members = useSession((s) => s.members);
  const units = useSession((s) => s.orgUnits);
  const channelHits = useMemo(() => (local ? matchChannels(terms, Object.values(own), browse) : []), [local, terms, own, browse]);
  const people = useMemo(() => (local ? matchPeople(terms, m.query, Object.values(members), units) : []), [local, terms, m.query, members, units]);

  const counts: Record<Tab, string | null> = {
    all: null,
    messages: messages.total === null ? null : countText(messages.total),
    files: files.total === null ? null : countText(files.total),
    channels: local ? countText(channelHits.length) : null,
    people: local ? countText(people.length) : null,
  };

  const messageList = (items: Message[]) => items.map((x) => <MessageCard key={x.id} message={x} onOpen={record} />);
  const fileList = (items: FileHit[]) => items.map((f) => <FileHitRow key={`${f.source}:${f.id}`} hit={f} terms={terms} onOpen={record} onToast={onToast} />);
  const channelList = (items: typeof channelHits) => items.map((c) => <ChannelRow key={c.channel.id} channel={c.channel} memberCount={c.memberCount} terms={terms} onOpen={record} />);
  const peopleList = (items: Member[], full: boolean) => items.map((p) => <PersonRow key={p.user.id} member={p} full={full} terms={terms} onOpen={record} onToast={onToast} />);

  const body = () => {
    if (!serverSide && !local) return <StartPage onChip={(chip) => setText((t) => (t.trim() ? `${t.trim()} ${chip}` : chip))} onRecent={apply} />;
    if (m.tab === "all") {
      if (messages.error) return <p className="error">{messages.error}</p>;
      const waiting = serverSide && (messages.total === null || files.total === null);
      const empty = !people.length && !channelHits.length && !messages.items.length && !files.items.length;
      if (empty) return waiting ? <p className="search-loading">{T.searching}</p> : <Nothing />;
      return (
        <>
          {people.length > 0 && (
            <Section title={T.peopleTitle} count={countText(people.length)} onAll={people.length > 6 ? () => set({ tab: "people" }) : undefined}>
              {peopleList(people.slice(0, 6), false)}
            </Section>
          )}
          {channelHits.length > 0 && (
            <Section title={T.channelsGroup} count={countText(channelHits.length)}>
              {channelList(channelHits.slice(0, 4))}
            </Section>
          )}
          {messages.items.length > 0 && (
            <Section title={T.messagesTitle} count={countText(messages.total ?? 0)}>
              {messageList(messages.items.slice(0, 5))}
            </Section>
          )}
          {files.items.length > 0 && (
            <Section title={T.filesTitle} count={countText(files.total ?? 0)}>
              {fileList(files.items.slice(0, 5))}
            </Section>
          )}
        </>
      );
    }
    if (m.tab === "messages" || m.tab === "files") {
      const hits = m.tab === "messages" ? messages : files;
      if (hits.error) return <p className="error">{hits.error}</p>;
      if (!hits.items.length) {
        if (hits.loading) return <p className="search-loading">{T.searching}</p>;
        return m.tab === "messages" ? <p className="search-empty">{T.emptyMessages}</p> : (
          <div className="search-empty">
            <p>{T.emptyFiles}</p>
            <p>{T.emptyFilesHint}</p>
          </div>
        );
      }
      return (
        <>
          {m.tab === "messages" ? messageList(messages.items) : fileList(files.items)}
          <More loading={hits.loading} error={hits.moreError} shown={hits.items.length} total={hits.total} onMore={hits.loadMore} />
        </>
      );
    }
    if (m.tab === "channels") return channelHits.length ? channelList(channelHits) : <p className="search-empty">{T.emptyChannels}</p>;
    return people.length ? peopleList(people, true) : <p className="search-empty">{T.emptyPeople}</p>;
  };

  return (
    <div className="search-view">
      <div className="search-bar">
        <input
          ref={input}
          type="search"
          placeholder={T.placeholder}
          value={text}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.nativeEvent.isComposing) return;
            if (e.key === "Enter") apply(text);
            else if (e.key === "Escape") {
              e.stopPropagation();
              if (text) apply("");
              else setView({ kind: "channel" });
            }
          }}
        />
        {text && (
          <button type="button" onClick={() => apply("")}>
            {T.clear}
          </button>
        )}
      </div>
      <Filters m={m} set={set} />
      <div className="search-tabs" role="tablist">
        {kTabs.map(([k, label]) => (
          <button key={k} type="button" role="tab" aria-selected={m.tab === k} onClick={() => set({ tab: k })}>
            {label}
            {counts[k] !== null && <span className="count"> {T.count(counts[k] as string)}</span>}
          </button>
        ))}
      </div>
      <div className="search-results">{body()}</div>
      <Toast toast={toast} onClose={() => setToast(null)} />
    </div>
  );
}

function Nothing() {
  return (
    <div className="search-empty">
      <p>{T.nothing}</p>
      <p>{T.nothingHint}</p>
    </div>
  );
}
