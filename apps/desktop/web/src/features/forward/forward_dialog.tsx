// The forward dialog: pick conversations and people, then send target by target.
import "./forward.css";
import { Suspense, useMemo, useState } from "react";
import { useStore } from "zustand";
import { CommandBridge } from "../../bridge";
import { applyEvent, blockStore, errorText, path, restRequest, useSession, type Channel, type Id, type Message } from "../../state";
import { Modal } from "../../ui";
import { currentOf, ForwardedFrom, isStale } from "../conversation";
import { carried, forwardTargets, matchTargets, type ForwardTarget } from "./targets";
import { kForwardTexts as T } from "./texts";

const kPage = 60;
const kLoadMorePx = 120;

/** Sends the message to each target in turn; answers the keys that went through and the failures. */
export async function forwardEach(
  message: Message,
  targets: readonly ForwardTarget[],
  includeFiles: boolean,
  onDone: (key: Id) => void,
  onFail: (key: Id, text: string) => void,
): Promise<void> {
  for (const t of targets) {
    try {
      let channelId = t.channelId;
      if (!channelId && t.userId) {
        const dm = (await CommandBridge.openDm(t.userId)) as Channel;
        applyEvent({ t: "channel_upsert", d: dm });
        channelId = dm.id;
      }
      if (!channelId) throw new Error(T.pick);
      await restRequest("POST", path`/channels/${message.channel_id}/messages/${message.id}/forward`, {
        body: { channel_id: channelId, edited_at: message.edited_at ?? null, include_files: includeFiles },
      });
      onDone(t.key);
    } catch (e) {
      onFail(t.key, errorText(e));
    }
  }
}

export function ForwardDialog({ modal, onClose }: { modal: Record<string, unknown>; onClose: () => void }) {
  const [seen] = useState(() => modal.message as Message);
  const [openedAt] = useState(() => Date.now());
  const current = useSession((s) => currentOf(s, seen));
  const channels = useSession((s) => s.channels);
  const members = useSession((s) => s.members);
  const me = useSession((s) => s.me);
  const blocked = useStore(blockStore, (b) => b.blocked);
  const stale = isStale(current, seen);
  const what = useMemo(() => carried(seen, openedAt), [seen, openedAt]);
  const hasFiles = what.files.length > 0;
  const [include, setInclude] = useState(hasFiles && !what.expired);
  const files = include && hasFiles && !what.expired;
  const all = useMemo(() => forwardTargets({ channels, members, me }, seen.channel_id, blocked), [channels, members, me, seen.channel_id, blocked]);
  const [query, setQuery] = useState("");
  const [shown, setShown] = useState(kPage);
  const [selected, setSelected] = useState<Id[]>([]);
  const [done, setDone] = useState<Record<Id, true>>({});
  const [failures, setFailures] = useState<Record<Id, string>>({});
  const [sending, setSending] = useState(false);
  const [finished, setFinished] = useState<number | null>(null);
  const matched = useMemo(() => matchTargets(all, query), [all, query]);
  const byKey = useMemo(() => new Map(all.map((t) => [t.key, t])), [all]);
  const chosen = selected.map((k) => byKey.get(k)).filter((t): t is ForwardTarget => !!t);
  const lacking = files && chosen.some((t) => !t.files);
  const empty = !what.text && !hasFiles;
  const canSend = !stale && !sending && chosen.length > 0 && !lacking && !empty;

  const toggle = (t: ForwardTarget) =>
    setSelected((list) => (list.includes(t.key) ? list.filter((k) => k !== t.key) : files && !t.files ? list : [...list, t.key]));

  const send = async () => {
    setSending(true);
    setFailures({});
    let ok = 0;
    await forwardEach(
      seen,
      chosen,
      files,
      (key) => {
        ok++;
        setDone((d) => ({ ...d, [key]: true }));
        setSelected((list) => list.filter((k) => k !== key));
      },
      (key, text) => setFailures((f) => ({ ...f, [key]: text })),
    );
    setSending(false);
    if (ok === chosen.length) setFinished(ok);
  };

  const close = sending ? () => undefined : onClose;
  if (finished !== null) {
    return (
      <Modal title={T.title} onClose={close} className="forward-dialog">
        <p role="status">{T.allDone(finished)}</p>
        <footer>
          <button type="button" className="primary" onClick={onClose}>
            {T.ok}
          </button>
        </footer>
      </Modal>
    );
  }

  const chip = (t: ForwardTarget) => (t.channelId && !t.userId ? `#${t.name}` : `${t.name} ${t.detail}`);
  const preview = seen.forwarded_from ? seen : { ...seen, forwarded_from: { author_name: seen.author.name, created_at: seen.created_at } };

  return (
    <Modal title={T.title} onClose={close} className="forward-dialog">
      <blockquote className="forward-preview">
        <Suspense fallback={null}>
          <ForwardedFrom message={preview} />
        </Suspense>
        {what.text && <p className="forward-text">{what.text}</p>}
        {hasFiles && <p className="forward-files">{what.files.join(", ")}</p>}
      </blockquote>
      {stale ? (
        <p role="alert">{T.stale}</p>
      ) : (
        <>
          {hasFiles &&
            (what.expired ? (
              <p className="forward-note">{T.expired}</p>
            ) : (
              <label>
                <input type="checkbox" checked={include} disabled={!what.text} onChange={(e) => setInclude(e.target.checked)} />
                {T.includeFiles(what.files.length)}
              </label>
            ))}
          {what.offers > 0 && <p className="forward-note">{T.offers}</p>}
          <p className="forward-note">{empty ? T.nothing : T.notice}</p>
        </>
      )}
      {chosen.length > 0 && (
        <ul className="forward-chips">
          {chosen.map((t) => (
            <li key={t.key}>
              {chip(t)}
              <button type="button" aria-label={T.remove} disabled={sending} onClick={() => toggle(t)}>
                ×
              </button>
            </li>
          ))}
        </ul>
      )}
      <input
        type="search"
        placeholder={T.search}
        aria-label={T.searchLabel}
        value={query}
        onChange={(e) => {
          setQuery(e.target.value);
          setShown(kPage);
        }}
      />
      <ul
        className="forward-targets"
        onScroll={(e) => {
          const el = e.currentTarget;
          if (el.scrollHeight - el.scrollTop - el.clientHeight <= kLoadMorePx && shown < matched.length) setShown((n) => n + kPage);
        }}
      >
        {matched.slice(0, shown).map((t) => {
          const on = selected.includes(t.key);
          const blockedByFiles = files && !t.files;
          return (
            <li key={t.key}>
              <button type="button" aria-pressed={on} disabled={sending || (blockedByFiles && !on)} onClick={() => toggle(t)}>
                <span className="row-name">{t.channelId && !t.userId ? `${t.isPrivate ? "🔒" : "#"}${t.name}` : t.name}</span>
                <span className="row-detail">{t.detail}</span>
                {blockedByFiles && <span className="row-warn">{T.noAttach}</span>}
                {done[t.key] && <span className="row-done">{T.done}</span>}
              </button>
            </li>
          );
        })}
      </ul>
      {lacking && <p className="error">{T.deselect}</p>}
      {Object.keys(failures).length > 0 && (
        <ul className="forward-failures" role="alert">
          {Object.entries(failures).map(([key, text]) => (
            <li key={key}>{`${byKey.get(key)?.name ?? key} · ${text}`}</li>
          ))}
        </ul>
      )}
      <footer>
        <button type="button" disabled={sending} onClick={onClose}>
          {T.cancel}
        </button>
        <button type="button" className="primary" disabled={!canSend} onClick={() => void send()}>
          {sending ? T.sending : chosen.length ? T.sendTo(chosen.length) : T.pick}
        </button>
      </footer>
    </Modal>
  );
}
