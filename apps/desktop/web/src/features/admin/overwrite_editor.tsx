// The one permission overwrite editor of channels and categories, and the banner that tells
// whether a channel still follows its category's overwrites.
import { useEffect, useState } from "react";
import { CommandBridge } from "../../bridge";
import { applyEvent, errorText, groupedPermissions, restRequest, useSession, type Id } from "../../state";
import { ErrorLine } from "../../ui";
import { idPath, isExactSet, sameOverwrites, setTri, triState, type OverwriteEntry, type Tri } from "./logic";
import { T } from "./texts";

export interface OverwriteSource {
  load(): Promise<OverwriteEntry[]>;
  save(kind: OverwriteEntry["kind"], targetId: Id, allow: number, deny: number): Promise<unknown>;
  remove(kind: OverwriteEntry["kind"], targetId: Id): Promise<unknown>;
}

/** Keeps the well-formed entries of a loaded list; sets are kept as they came. */
function entries(list: unknown): OverwriteEntry[] {
  if (!Array.isArray(list)) return [];
  return list.filter(
    (o): o is OverwriteEntry => !!o && typeof o === "object" && ((o as OverwriteEntry).kind === "role" || (o as OverwriteEntry).kind === "user") && typeof (o as OverwriteEntry).target_id === "string",
  );
}

export const loadChannelOverwrites = async (channelId: Id) => entries(await CommandBridge.listOverwrites(channelId));
export const loadCategoryOverwrites = async (categoryId: Id) => entries(await restRequest("GET", idPath`/categories/${categoryId}/overwrites`));

export function channelSource(channelId: Id): OverwriteSource {
  return {
    load: () => loadChannelOverwrites(channelId),
    save: (kind, targetId, allow, deny) => CommandBridge.setOverwrite(channelId, kind, targetId, allow, deny),
    remove: (kind, targetId) => CommandBridge.deleteOverwrite(channelId, kind, targetId),
  };
}

export function categorySource(categoryId: Id): OverwriteSource {
  return {
    load: () => loadCategoryOverwrites(categoryId),
    save: (kind, targetId, allow, deny) => restRequest("PUT", idPath`/categories/${categoryId}/overwrites/${kind}/${targetId}`, { body: { allow, deny } }),
    remove: (kind, targetId) => restRequest("DELETE", idPath`/categories/${categoryId}/overwrites/${kind}/${targetId}`),
  };
}

const kTri: { tri: Tri; mark: string; title: string }[] = [
  { tri: "deny", mark: "✕", title: T.overwrite.deny },
  { tri: "inherit", mark: "/", title: T.overwrite.inherit },
  { tri: "allow", mark: "✓", title: T.overwrite.allow },
];

const channelGroups = groupedPermissions((e) => e.channel);

function useTargetName() {
  const roles = useSession((s) => s.roles);
  const members = useSession((s) => s.members);
  return (o: Pick<OverwriteEntry, "kind" | "target_id">) =>
    o.kind === "role" ? (roles[o.target_id]?.name ?? T.common.deletedRole) : (members[o.target_id]?.user.display_name ?? T.common.unknownMember);
}

export function OverwriteEditor({ source, emptyText, onChange }: { source: OverwriteSource; emptyText: string; onChange?: () => void }) {
  // The list belongs to the source it was loaded from; a new source shows nothing until loaded.
  const [loaded, setLoaded] = useState<{ source: OverwriteSource; list: OverwriteEntry[] } | null>(null);
  const list = loaded?.source === source ? loaded.list : null;
  const [pending, setPending] = useState<OverwriteEntry | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const roles = useSession((s) => s.roles);
  const members = useSession((s) => s.members);
  const nameOf = useTargetName();

  useEffect(() => {
    let live = true;
    source.load().then(
      (l) => live && setLoaded({ source, list: l }),
      (e: unknown) => live && setError(errorText(e)),
    );
    return () => {
      live = false;
    };
  }, [source]);

  const reload = async () => setLoaded({ source, list: await source.load() });

  const pick = (value: string) => {
    const [kind, id] = value.split(":") as ["role" | "user", Id];
    if (!id) return;
    setPending(list?.find((o) => o.kind === kind && o.target_id === id) ?? { kind, target_id: id, allow: 0, deny: 0 });
  };

  const run = async (work: () => Promise<unknown>, after: () => void) => {
    setBusy(true);
    setError(null);
    try {
      await work();
      after();
      await reload();
      onChange?.();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  const save = () => {
    if (!pending) return;
    if (!isExactSet(pending.allow) || !isExactSet(pending.deny)) return setError(T.common.unsafeSet);
    void run(() => source.save(pending.kind, pending.target_id, pending.allow, pending.deny), () => undefined);
  };
  const remove = () => {
    if (!pending) return;
    void run(() => source.remove(pending.kind, pending.target_id), () => setPending(null));
  };

  const sortedRoles = Object.values(roles).sort((a, b) => b.position - a.position);
  const activeMembers = Object.values(members).filter((m) => !m.is_disabled);
  const exact = pending ? isExactSet(pending.allow) && isExactSet(pending.deny) : true;

  return (
    <div className="perm-editor">
      <div className="perm-targets">
        <select value="" aria-label={T.overwrite.pick} onChange={(e) => pick(e.target.value)}>
          <option value="">{T.overwrite.pick}</option>
          <optgroup label={T.overwrite.roles}>
            {sortedRoles.map((r) => (
              <option key={r.id} value={`role:${r.id}`}>
                {r.name}
              </option>
            ))}
          </optgroup>
          <optgroup label={T.overwrite.members}>
            {activeMembers.map((m) => (
              <option key={m.user.id} value={`user:${m.user.id}`}>
                {m.user.display_name}
              </option>
            ))}
          </optgroup>
        </select>
        {list === null ? null : list.length === 0 ? (
          <p className="hint">{emptyText}</p>
        ) : (
          list.map((o) => (
            <button
              type="button"
              key={`${o.kind}:${o.target_id}`}
              className={["perm-target", pending?.kind === o.kind && pending.target_id === o.target_id ? "active" : ""].join(" ").trim()}
              onClick={() => setPending(o)}
            >
              <span className="tag">{o.kind === "role" ? T.overwrite.tagRole : T.overwrite.tagUser}</span> {nameOf(o)}
            </button>
          ))
        )}
      </div>
      <div className="perm-detail">
        {!pending ? (
          <p className="hint">{T.overwrite.choose}</p>
        ) : (
          <>
            <h3>{nameOf(pending)}</h3>
            {channelGroups.map((g) => (
              <div className="perm-group" key={g.id}>
                <h4>{g.heading}</h4>
                {g.entries.map((entry) => {
                  const now = exact ? triState(pending.allow, pending.deny, entry.bit) : "inherit";
                  return (
                    <div className="perm-row" key={entry.bit} data-bit={entry.bit}>
                      <div>
                        <b>{entry.label}</b>
                        {entry.desc && <p className="hint">{entry.desc}</p>}
                      </div>
                      <div className="tri">
                        {kTri.map((t) => (
                          <button
                            type="button"
                            key={t.tri}
                            title={t.title}
                            disabled={!exact}
                            className={[`tri-${t.tri}`, now === t.tri ? "active" : ""].join(" ").trim()}
                            onClick={() => setPending({ ...pending, ...setTri(pending.allow, pending.deny, entry.bit, t.tri) })}
                          >
                            {t.mark}
                          </button>
                        ))}
                      </div>
                    </div>
                  );
                })}
              </div>
            ))}
            <div className="actions">
              <button type="button" className="danger" disabled={busy} onClick={remove}>
                {T.overwrite.remove}
              </button>
              <button type="button" className="primary" disabled={busy} onClick={save}>
                {T.common.save}
              </button>
            </div>
          </>
        )}
        <ErrorLine text={error} />
      </div>
    </div>
  );
}

type SyncState = "synced" | "different" | "undecided";

export function CategorySyncBanner({ channelId, revision, onSynced }: { channelId: Id; revision: number; onSynced?: () => void }) {
  const channel = useSession((s) => s.channels[channelId]);
  const category = useSession((s) => s.categories.find((c) => c.id === s.channels[channelId]?.category_id));
  const [decided, setDecided] = useState<{ key: string; state: SyncState } | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const categoryId = category?.id;
  const perms = channel?.my_permissions;
  // A decision holds only for the inputs it was made from.
  const key = `${channelId}|${categoryId ?? ""}|${revision}|${perms ?? ""}`;
  const state: SyncState = decided?.key === key ? decided.state : "undecided";
  const setSyncState = (next: SyncState) => setDecided({ key, state: next });

  useEffect(() => {
    if (!categoryId) return;
    let live = true;
    Promise.all([loadChannelOverwrites(channelId), loadCategoryOverwrites(categoryId)]).then(
      ([a, b]) => live && setDecided({ key, state: sameOverwrites(a, b) ? "synced" : "different" }),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [channelId, categoryId, key]);

  if (!channel || !category) return null;
  const name = category.name;
  const text = channel.is_private
    ? T.overwrite.syncPrivate(name)
    : state === "synced"
      ? T.overwrite.synced(name)
      : state === "different"
        ? T.overwrite.notSynced(name)
        : T.overwrite.undecided(name);
  const sync = async () => {
    setBusy(true);
    setError(null);
    try {
      const updated = await CommandBridge.updateChannel(channelId, { sync_permissions: true });
      applyEvent({ t: "channel_upsert", d: updated });
      setSyncState("synced");
      onSynced?.();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className={["category-sync", state === "synced" ? "synced" : ""].join(" ").trim()}>
      <span className="icon" aria-hidden="true">
        {state === "synced" ? "✔" : "📁"}
      </span>
      <span>{text}</span>
      {state === "different" && !channel.is_private && (
        <button type="button" disabled={busy} onClick={() => void sync()}>
          {T.overwrite.syncButton}
        </button>
      )}
      <ErrorLine text={error} />
    </div>
  );
}

export function CategoryHint() {
  return (
    <p className="hint">
      {T.overwrite.categoryHintBefore}
      <b>{T.overwrite.categoryHintBold}</b>
      {T.overwrite.categoryHintAfter}
    </p>
  );
}
