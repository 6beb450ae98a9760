// Channel categories: creation, settings (name and overwrites), deletion, moving a channel
// into one, and the sidebar's one-place reorder.
import { useEffect, useState } from "react";
import { CommandBridge } from "../../bridge";
import { applyEvent, errorText, getState, restRequest, setModal, useSession, type Category, type Id } from "../../state";
import { ErrorLine, Modal } from "../../ui";
import { idPath, sameOverwrites, syncDue, moveRequest, type OverwriteEntry } from "./logic";
import { CategoryHint, OverwriteEditor, categorySource, loadCategoryOverwrites, loadChannelOverwrites } from "./overwrite_editor";
import { CategorySelect, useSaveNote } from "./save_note";
import { T } from "./texts";

export const kCategoryNameMax = 40;
const clip = (s: string) => [...s].slice(0, kCategoryNameMax).join("");

type Props = { modal: Record<string, unknown>; onClose: () => void };

function CreateCategory({ onClose }: { onClose: () => void }) {
  const [name, setName] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const create = async () => {
    setBusy(true);
    setError(null);
    try {
      const category = await restRequest<Category>("POST", "/categories", { body: { name: name.trim() } });
      const list = getState().categories;
      if (!list.some((c) => c.id === category.id)) applyEvent({ t: "categories_update", d: [...list, category] });
      setModal({ kind: "category", categoryId: category.id, tab: "permissions" });
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };
  return (
    <Modal title={T.category.createTitle} onClose={onClose} className="category-create">
      <p className="hint">{T.category.createHint}</p>
      <label>
        {T.settings.name}
        <input autoFocus required value={name} maxLength={kCategoryNameMax} placeholder={T.category.namePlaceholder} onChange={(e) => setName(clip(e.target.value))} />
      </label>
      <ErrorLine text={error} />
      <div className="actions">
        <button type="button" onClick={onClose}>
          {T.common.cancel}
        </button>
        <button type="button" className="primary" disabled={busy || !name.trim()} onClick={() => void create()}>
          {T.category.create}
        </button>
      </div>
    </Modal>
  );
}

function CategoryGeneral({ category }: { category: Category }) {
  const visible = useSession((s) => Object.values(s.channels).filter((c) => c.category_id === category.id).length);
  const [name, setName] = useState(category.name);
  const { busy, save: run, line } = useSaveNote();
  const save = () => run(() => restRequest("PATCH", idPath`/categories/${category.id}`, { body: { name: name.trim() } }));
  return (
    <div className="category-general">
      <label>
        {T.settings.name}
        <input value={name} maxLength={kCategoryNameMax} onChange={(e) => setName(clip(e.target.value))} />
      </label>
      <p className="hint">
        {T.category.generalHint}
        {visible > 0 ? T.category.visibleCount(visible) : ""}.
      </p>
      <div className="actions">
        <button type="button" className="danger" onClick={() => setModal({ kind: "deleteCategory", categoryId: category.id })}>
          {T.category.deleteButton}
        </button>
        <button type="button" className="primary" disabled={busy || !name.trim() || name.trim() === category.name} onClick={() => void save()}>
          {T.common.save}
        </button>
      </div>
      {line}
    </div>
  );
}

function CategorySettings({ category, tab: first, onClose }: { category: Category; tab: "general" | "permissions"; onClose: () => void }) {
  const [tab, setTab] = useState(first);
  const [source] = useState(() => categorySource(category.id));
  return (
    <Modal title={T.category.settingsTitle(category.name)} onClose={onClose} wide className="category-settings">
      <div className="tabs" role="tablist">
        {(["general", "permissions"] as const).map((t) => (
          <button type="button" role="tab" key={t} aria-selected={t === tab} className={t === tab ? "active" : ""} onClick={() => setTab(t)}>
            {T.settings.tabs[t]}
          </button>
        ))}
      </div>
      {tab === "general" ? (
        <CategoryGeneral category={category} />
      ) : (
        <>
          <CategoryHint />
          <OverwriteEditor source={source} emptyText={T.overwrite.categoryEmpty} />
        </>
      )}
    </Modal>
  );
}

export function CategoryDialog({ modal, onClose }: Props) {
  const categoryId = typeof modal.categoryId === "string" ? modal.categoryId : null;
  const category = useSession((s) => s.categories.find((c) => c.id === categoryId));
  if (!categoryId) return <CreateCategory onClose={onClose} />;
  if (!category) return null;
  return <CategorySettings category={category} tab={modal.tab === "permissions" ? "permissions" : "general"} onClose={onClose} />;
}

export function DeleteCategoryDialog({ modal, onClose }: Props) {
  const categoryId = String(modal.categoryId ?? "");
  const category = useSession((s) => s.categories.find((c) => c.id === categoryId));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = async () => {
    setBusy(true);
    setError(null);
    try {
      await restRequest("DELETE", idPath`/categories/${categoryId}`);
      onClose();
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };
  return (
    <Modal title={T.category.deleteTitle} onClose={onClose} className="delete-category">
      <p>{T.category.deleteQuestion(category?.name ?? "")}</p>
      <p className="hint">{T.category.deleteHint}</p>
      <ErrorLine text={error} />
      <div className="actions">
        <button type="button" onClick={onClose}>
          {T.common.cancel}
        </button>
        <button type="button" className="danger" disabled={busy || !category} onClick={() => void run()}>
          {busy ? T.category.deleting : T.category.deleteButton}
        </button>
      </div>
    </Modal>
  );
}

export function MoveCategoryDialog({ modal, onClose }: Props) {
  const channelId = String(modal.channelId ?? "");
  const channel = useSession((s) => s.channels[channelId]);
  const current = channel?.category_id ?? null;
  const [chosen, setChosen] = useState<Id | null>(current);
  const [ticked, setTicked] = useState(!channel?.is_private);
  const [own, setOwn] = useState<OverwriteEntry[] | null>(null);
  const [theirs, setTheirs] = useState<{ id: Id; list: OverwriteEntry[] } | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    loadChannelOverwrites(channelId).then(setOwn, (e: unknown) => setError(errorText(e)));
  }, [channelId]);
  useEffect(() => {
    if (!chosen) return;
    let live = true;
    loadCategoryOverwrites(chosen).then(
      (list) => live && setTheirs({ id: chosen, list }),
      (e: unknown) => live && setError(errorText(e)),
    );
    return () => {
      live = false;
    };
  }, [chosen]);
  if (!channel) return null;
  const isPrivate = !!channel.is_private;
  const loaded = own !== null && theirs !== null && theirs.id === chosen;
  const matches = loaded && sameOverwrites(own, theirs.list);
  const input = { current, chosen, isPrivate, ticked, matches };
  const move = async () => {
    setBusy(true);
    setError(null);
    try {
      const updated = await CommandBridge.updateChannel(channelId, moveRequest(input));
      applyEvent({ t: "channel_upsert", d: updated });
      onClose();
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };
  return (
    <Modal title={T.category.moveTitle(channel.name)} onClose={onClose} className="move-category">
      <label>
        {T.category.moveLabel}
        <CategorySelect value={chosen} onChange={setChosen} />
      </label>
      {!isPrivate && chosen && loaded && !matches && (
        <>
          <label>
            <input type="checkbox" checked={ticked} onChange={(e) => setTicked(e.target.checked)} /> {T.category.syncBox}
          </label>
          {ticked ? own.length > 0 && <p className="warning">{T.category.syncWarn(own.length)}</p> : <p className="hint">{T.category.keepHint}</p>}
        </>
      )}
      {!isPrivate && chosen && matches && <p className="hint">{T.category.alreadyMatches}</p>}
      {isPrivate && chosen && <p className="hint">{T.category.privateMove}</p>}
      {!chosen && current && <p className="hint">{T.category.leaving}</p>}
      <ErrorLine text={error} />
      <div className="actions">
        <button type="button" onClick={onClose}>
          {T.common.cancel}
        </button>
        <button type="button" className="primary" disabled={busy || (chosen === current && !syncDue(input))} onClick={() => void move()}>
          {T.category.move}
        </button>
      </div>
    </Modal>
  );
}
