// Adding people to a channel (in batches), the channel's member list with its moderation
// menu, and the moderators block of the channel details.
import { Suspense, useEffect, useMemo, useState } from "react";
import { errorText, getState, hasPermission, loadChannelMembers, moderationAbilities, openPanel, restRequest, setModal, useSession, type Id, type Member } from "../../state";
import { Avatar, ErrorLine, Menu, Modal, Toast, conversationName, presenceOf, type Rect } from "../../ui";
import { batches, idPath, koCollator, memberOrder } from "./logic";
import { MemberMenu } from "../org";
import { ensureModeration, setModerator } from "./moderation";
import { PeoplePicker } from "./people_picker";
import { T } from "./texts";

export class InviteFailure extends Error {
  constructor(
    readonly batch: number,
    reason: unknown,
  ) {
    super(errorText(reason));
  }
}

/** Invites in batches of 100 from batch `from`; a failure names the batch it stopped at. */
export async function inviteInBatches(channelId: Id, ids: readonly Id[], from = 0): Promise<void> {
  const all = batches(ids);
  for (let i = from; i < all.length; i++) {
    try {
      await restRequest("POST", idPath`/channels/${channelId}/members`, { body: { user_ids: all[i] } });
    } catch (e) {
      throw new InviteFailure(i, e);
    }
  }
}

export function InviteDialog({ modal, onClose }: { modal: Record<string, unknown>; onClose: () => void }) {
  const channelId = String(modal.channelId ?? "");
  const userId = typeof modal.userId === "string" ? modal.userId : null;
  const channel = useSession((s) => s.channels[channelId]);
  const current = useSession((s) => s.channelMembers[channelId]);
  const [picked, setPicked] = useState<Id[]>(() => (userId && !current?.includes(userId) ? [userId] : []));
  const [failed, setFailed] = useState<number | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    if (!getState().channelMembers[channelId]) void loadChannelMembers(channelId);
  }, [channelId]);
  if (!channel) return null;
  const members = current ?? [];
  const fresh = picked.filter((id) => !members.includes(id));
  const add = async () => {
    setBusy(true);
    setError(null);
    try {
      await inviteInBatches(channelId, fresh, failed ?? 0);
      onClose();
    } catch (e) {
      if (e instanceof InviteFailure) setFailed(e.batch);
      setError(errorText(e));
      setBusy(false);
    }
  };
  return (
    <Modal title={T.invite.title(channel.name)} onClose={onClose} wide className="invite">
      {userId && members.includes(userId) && <p className="hint">{T.invite.already}</p>}
      {channel.is_private && <p className="hint">{T.invite.privateHint}</p>}
      <PeoplePicker picked={picked} locked={members} apps onChange={(ids) => (setPicked(ids), setFailed(null))} />
      <ErrorLine text={error} />
      <div className="actions">
        <button type="button" onClick={onClose}>
          {T.common.cancel}
        </button>
        <button type="button" className="primary" disabled={busy || fresh.length === 0} onClick={() => void add()}>
          {failed !== null ? T.create.retry : T.invite.add(fresh.length)}
        </button>
      </div>
    </Modal>
  );
}

export function MemberList({ panel }: { panel: Record<string, unknown> }) {
  const channelId = String(panel.channelId ?? "");
  const channel = useSession((s) => s.channels[channelId]);
  const ids = useSession((s) => s.channelMembers[channelId]);
  const members = useSession((s) => s.members);
  const meId = useSession((s) => s.me?.user.id);
  // The menus follow the moderation record and the roles, which may arrive after the list.
  useSession((s) => s.channelMod[channelId]);
  useSession((s) => s.roles);
  const [query, setQuery] = useState("");
  const [menu, setMenu] = useState<{ userId: Id; anchor: Rect } | null>(null);
  const [personMenu, setPersonMenu] = useState<{ member: Member; at: { x: number; y: number } } | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  useEffect(() => {
    if (getState().channels[channelId]?.kind === "text") void loadChannelMembers(channelId);
    void ensureModeration(channelId);
  }, [channelId]);
  const list = useMemo(() => {
    const source = channel?.kind === "dm" ? (channel.recipients ?? []).map((u) => members[u.id]) : (ids ?? []).map((id) => members[id]);
    const q = query.trim().toLowerCase();
    return memberOrder(source.filter((m): m is Member => !!m && (!q || m.user.display_name.toLowerCase().includes(q) || m.user.username.toLowerCase().includes(q))));
  }, [channel, ids, members, query]);
  if (!channel) return null;
  const joined = !!meId && (ids ?? []).includes(meId);
  const act = async (work: () => Promise<unknown>) => {
    setMenu(null);
    try {
      await work();
    } catch (e) {
      setNotice(errorText(e));
    }
  };
  const menuItems = (userId: Id) => {
    const a = moderationAbilities(getState(), channelId, userId);
    const items = [];
    if (a.canAppoint) {
      const isMod = a.role === "moderator";
      items.push({ label: isMod ? T.members.dismiss : T.members.appoint, onClick: () => void act(() => setModerator(channelId, userId, !isMod)) });
    }
    if (a.canRemove) items.push({ label: T.members.kick, danger: true, onClick: () => void act(() => restRequest("DELETE", idPath`/channels/${channelId}/members/${userId}`)) });
    return items;
  };
  return (
    <aside className="member-list">
      <header>
        <h3>{T.members.title}</h3>
        <p className="hint">{channel.kind === "dm" ? conversationName(channel, meId) : T.members.subtitle(channel.name, list.length)}</p>
      </header>
      <input type="search" placeholder={T.members.search} value={query} onChange={(e) => setQuery(e.target.value)} />
      {channel.kind !== "dm" && channel.kind === "text" && !ids ? (
        <p className="hint">{T.common.loading}</p>
      ) : (
        <ul>
          {channel.kind === "text" && joined && (
            <li className="member-row add">
              <button type="button" onClick={() => setModal({ kind: "invite", channelId })}>
                {T.members.add}
              </button>
            </li>
          )}
          {list.map((m) => {
            const items = menuItems(m.user.id);
            return (
              <li
                className="member-row"
                key={m.user.id}
                data-user={m.user.id}
                onContextMenu={(e) => {
                  e.preventDefault();
                  setPersonMenu({ member: m, at: { x: e.clientX, y: e.clientY } });
                }}
              >
                <Avatar userId={m.user.id} name={m.user.display_name} picture={m.user.avatar_url} size={28} presence={presenceOf(m)} />
                <span className="name">{m.user.display_name}</span>
                {items.length > 0 && (
                  <button
                    type="button"
                    className="member-menu"
                    title={T.members.manage}
                    aria-label={T.members.manage}
                    onClick={(e) => {
                      const r = e.currentTarget.getBoundingClientRect();
                      setMenu({ userId: m.user.id, anchor: { left: r.left, top: r.top, width: r.width, height: r.height } });
                    }}
                  >
                    ⋯
                  </button>
                )}
              </li>
            );
          })}
        </ul>
      )}
      {menu && <Menu items={menuItems(menu.userId)} anchor={menu.anchor} onClose={() => setMenu(null)} />}
      {personMenu && (
        <Suspense fallback={null}>
          <MemberMenu member={personMenu.member} at={personMenu.at} onClose={() => setPersonMenu(null)} />
        </Suspense>
      )}
      {notice && <Toast toast={{ id: 1, text: notice }} onClose={() => setNotice(null)} />}
    </aside>
  );
}

export function ModeratorsBlock({ channelId }: { channelId: Id }) {
  const channel = useSession((s) => s.channels[channelId]);
  const mod = useSession((s) => s.channelMod[channelId]);
  const members = useSession((s) => s.members);
  const meId = useSession((s) => s.me?.user.id);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    void ensureModeration(channelId);
  }, [channelId]);
  if (!channel || channel.kind === "dm") return null;
  const manager = hasPermission(channel.my_permissions, "MANAGE_CHANNELS") || (!!meId && mod?.owner_id === meId);
  const owner = mod?.owner_id ? members[mod.owner_id] : undefined;
  const mods = (mod?.moderators ?? [])
    .map((id) => members[id])
    .filter((m): m is Member => !!m && !m.is_disabled)
    .sort((a, b) => koCollator.compare(a.user.display_name, b.user.display_name));
  const openProfile = (userId: Id) => openPanel({ kind: "profile", userId });
  const voice = channel.kind === "voice";
  return (
    <section className="moderators">
      <h4>{T.members.modsTitle}</h4>
      {owner && (
        <div className="mod-row">
          <span className="badge">{T.members.owner}</span>
          <button type="button" className="link" onClick={() => openProfile(owner.user.id)}>
            {owner.user.display_name}
          </button>
        </div>
      )}
      {mods.map((m) => (
        <div className="mod-row" key={m.user.id}>
          <span className="badge">{T.members.moderator}</span>
          <button type="button" className="link" onClick={() => openProfile(m.user.id)}>
            {m.user.display_name}
          </button>
          {manager && (
            <button type="button" onClick={() => setModerator(channelId, m.user.id, false).catch((e: unknown) => setError(errorText(e)))}>
              {T.members.release}
            </button>
          )}
        </div>
      ))}
      {!owner && mods.length === 0 && <p className="hint">{T.members.none}</p>}
      {manager && channel.kind === "text" && (
        <button type="button" onClick={() => openPanel({ kind: "members", channelId })}>
          {T.members.appointMore}
        </button>
      )}
      <p className="hint">
        {T.members.explain}
        {voice ? T.members.explainVoice : ""}.{manager ? (voice ? T.members.howVoice : T.members.howText) : ""}
      </p>
      <ErrorLine text={error} />
    </section>
  );
}
