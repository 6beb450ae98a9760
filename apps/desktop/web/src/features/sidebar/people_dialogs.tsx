// The new-conversation picker and the channel browser.
import { useEffect, useMemo, useState } from "react";
import "./sidebar.css";
import {
  applyEvent,
  errorText,
  hasAnyPermission,
  isJoinedText,
  openDm,
  path,
  restRequest,
  select,
  setModal,
  useSession,
  type Channel,
  type Id,
} from "../../state";
import { Avatar, ErrorLine, Modal, presenceOf, showToast } from "../../ui";
import { byName, isActive, koCollator } from "../org";
import { leaveChannel, setChannelArchived } from "./actions";
import { B, T } from "./texts";

interface DialogProps {
  modal: Record<string, unknown>;
  onClose: () => void;
}

export function NewDmDialog({ onClose }: DialogProps) {
  const members = useSession((s) => s.members);
  const meId = useSession((s) => s.me?.user.id);
  const [query, setQuery] = useState("");
  const list = useMemo(() => {
    const q = query.trim().toLowerCase();
    return Object.values(members)
      .filter((m) => isActive(m) && m.user.id !== meId)
      .filter((m) => !q || m.user.display_name.toLowerCase().includes(q) || m.user.username.toLowerCase().includes(q))
      .sort((a, b) => Number(b.online) - Number(a.online) || byName(a, b));
  }, [members, meId, query]);
  const choose = async (userId: Id) => {
    if (await openDm(userId, showToast)) onClose();
  };
  return (
    <Modal title={B.newDmTitle} onClose={onClose}>
      <input className="picker-search" value={query} placeholder={B.newDmSearch} aria-label={B.newDmSearch} autoFocus onChange={(e) => setQuery(e.target.value)} />
      <div className="picker-list">
        {list.length === 0 && <p className="section-empty">{B.noResults}</p>}
        {list.map((m) => (
          <button key={m.user.id} type="button" className="picker-row" onClick={() => void choose(m.user.id)}>
            <Avatar userId={m.user.id} name={m.user.display_name} picture={m.user.avatar_url} size={28} presence={presenceOf(m)} />
            <span className="row-name">{m.user.display_name}</span>
            <span className="hint">@{m.user.username}</span>
          </button>
        ))}
      </div>
    </Modal>
  );
}

interface BrowseEntry {
  channel: Channel;
  member_count: number;
}

type Tab = keyof typeof B.tabs;

const isEntry = (v: unknown): v is BrowseEntry =>
  !!v && typeof v === "object" && !!(v as BrowseEntry).channel && typeof (v as BrowseEntry).channel.id === "string";

export function ChannelBrowser({ onClose }: DialogProps) {
  const channels = useSession((s) => s.channels);
  const units = useSession((s) => s.orgUnits);
  const perms = useSession((s) => s.me?.permissions);
  const joinedKey = Object.values(channels)
    .filter((c) => c.kind !== "dm" && c.membership)
    .map((c) => c.id)
    .sort()
    .join(",");
  const [entries, setEntries] = useState<BrowseEntry[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState<Record<Id, true>>({});
  const [query, setQuery] = useState("");
  const [tab, setTab] = useState<Tab>("all");
  useEffect(() => {
    let live = true;
    restRequest<unknown>("GET", "/channels/browse").then(
      (list) => live && Array.isArray(list) && setEntries(list.filter(isEntry)),
      (e: unknown) => live && setError(errorText(e)),
    );
    return () => {
      live = false;
    };
  }, [joinedKey]);
  const q = query.trim().toLowerCase();
  const rows = entries
    .map((e) => ({ ...e, channel: channels[e.channel.id] ?? e.channel }))
    .filter(({ channel: c }) => !q || c.name.toLowerCase().includes(q) || (c.topic ?? "").toLowerCase().includes(q))
    .filter(({ channel: c }) => tab === "all" || (tab === "joined") === !!c.membership)
    .sort((a, b) => koCollator.compare(a.channel.name, b.channel.name));
  const act = async (c: Channel, join: boolean) => {
    setBusy((b) => ({ ...b, [c.id]: true }));
    setError(null);
    try {
      if (join) {
        const answer = await restRequest<Channel>("PUT", path`/channels/${c.id}/members/@me`);
        if (isJoinedText(answer)) setChannelArchived([answer.id], false);
        applyEvent({ t: "channel_upsert", d: answer });
      } else await leaveChannel(c.id);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(({ [c.id]: _, ...rest }) => rest);
    }
  };
  const create = (channelKind: "text" | "voice") => () => setModal({ kind: "createChannel", channelKind });
  return (
    <Modal title={B.browserTitle} onClose={onClose} wide>
      <p className="hint">{B.browserCount(rows.length)}</p>
      <div className="browser-actions">
        <button type="button" onClick={() => setModal({ kind: "channelBulk" })}>{B.bulk}</button>
        {hasAnyPermission(perms, "CREATE_CHANNELS", "CREATE_PRIVATE_VOICE") && <button type="button" onClick={create("voice")}>{B.createVoice}</button>}
        {hasAnyPermission(perms, "CREATE_CHANNELS", "CREATE_PRIVATE_CHANNELS") && <button type="button" onClick={create("text")}>{B.createChannel}</button>}
      </div>
      <input className="picker-search" value={query} placeholder={B.search} aria-label={B.search} onChange={(e) => setQuery(e.target.value)} />
      <div className="browser-tabs" role="tablist">
        {(Object.keys(B.tabs) as Tab[]).map((t) => (
          <button key={t} type="button" role="tab" aria-selected={tab === t} onClick={() => setTab(t)}>
            {B.tabs[t]}
          </button>
        ))}
      </div>
      <ErrorLine text={error} />
      <div className="picker-list">
        {rows.length === 0 && <p className="section-empty">{B.empty}</p>}
        {rows.map(({ channel: c, member_count }) => {
          const unit = c.org_unit_id ? units.find((u) => u.id === c.org_unit_id) : undefined;
          return (
            <div key={c.id} className="browser-row">
              <button
                type="button"
                className="picker-row"
                onClick={() => {
                  // An unjoined channel opens as a read-only preview; the store needs its record.
                  if (!channels[c.id]) applyEvent({ t: "channel_upsert", d: c });
                  select(c.id);
                  onClose();
                }}
              >
                <span aria-hidden="true">{c.is_private ? "🔒" : "#"}</span>
                <span className="row-name">{c.name}</span>
                {unit && <span className="header-unit">{T.unitOnly(unit.name)}</span>}
                <span className="hint">
                  {c.membership ? B.joinedMark : ""}
                  {B.memberCount(member_count)}
                  {c.topic ? " · " + c.topic : ""}
                </span>
              </button>
              <button type="button" disabled={!!busy[c.id]} onClick={() => void act(c, !c.membership)}>
                {c.membership ? B.leave : B.join}
              </button>
            </div>
          );
        })}
      </div>
    </Modal>
  );
}
