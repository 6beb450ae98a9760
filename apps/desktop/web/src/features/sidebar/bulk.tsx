// "채널 일괄 관리": the joined channels as a virtualised table with filters, sorts and actions
// applied one channel at a time, and the automatic organisation settings.
import { useMemo, useState } from "react";
import "./sidebar.css";
import { defaultFolders, errorText, getState, setFolders, useSession, type Channel, type FolderRules, type Id } from "../../state";
import { ErrorLine, Modal, shortStamp, useNow } from "../../ui";
import { kFolderNames, type FolderId } from "../folders";
import { createSection, leaveChannel, patchMembership, setChannelArchived, sidebarNow } from "./actions";
import { bulkRows, filterRows, kRuleMax, rulesProblem, visibleWindow, type BulkFilter, type BulkRow, type BulkSort, type FolderFilter, type IdleFilter } from "./bulk_model";
import { kReevaluateMs } from "./sidebar";
import { M } from "./texts";

interface DialogProps {
  modal: Record<string, unknown>;
  onClose: () => void;
}

const kRowPx = 36;
const kViewPx = 420;
const kSectionNameMax = 50;
const kFolders: FolderId[] = ["frequent", "channels", "quiet", "inactive", "archived"];
const kIdle: IdleFilter[] = [0, 30, 60, 90];

type Tab = "channels" | "settings";

export function ChannelBulkDialog({ modal, onClose }: DialogProps) {
  const [tab, setTab] = useState<Tab>(modal.tab === "settings" ? "settings" : "channels");
  const rows = useBulkRows();
  return (
    <Modal title={M.title} onClose={onClose} wide className="bulk-manager">
      <div className="browser-tabs" role="tablist">
        <button type="button" role="tab" aria-selected={tab === "channels"} onClick={() => setTab("channels")}>
          {M.tabChannels(rows.length)}
        </button>
        <button type="button" role="tab" aria-selected={tab === "settings"} onClick={() => setTab("settings")}>
          {M.tabSettings}
        </button>
      </div>
      {tab === "channels" ? <ChannelsTab rows={rows} /> : <SettingsTab />}
    </Modal>
  );
}

function useBulkRows(): BulkRow[] {
  const channels = useSession((s) => s.channels);
  const reads = useSession((s) => s.reads);
  const folders = useSession((s) => s.folders);
  const sections = useSession((s) => s.sections);
  const units = useSession((s) => s.orgUnits);
  const categories = useSession((s) => s.categories);
  const tick = useNow(kReevaluateMs);
  return useMemo(
    () =>
      bulkRows({
        channels,
        reads,
        folders,
        sections,
        unitName: (id) => units.find((u) => u.id === id)?.name,
        categoryName: (id) => categories.find((c) => c.id === id)?.name,
        now: sidebarNow(),
      }),
    // The periodic tick moves channels between time-based folders.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [channels, reads, folders, sections, units, categories, tick],
  );
}

type Action = keyof typeof M.actions;
type Outcome = { done: number; failures: string[] };

/** Runs one change per channel in turn, reporting the position before each. */
export async function runOneByOne(channels: readonly Channel[], change: (c: Channel) => Promise<unknown>, progress: (i: number) => void): Promise<Outcome> {
  const failures: string[] = [];
  let done = 0;
  for (let i = 0; i < channels.length; i++) {
    const c = channels[i] as Channel;
    progress(i + 1);
    try {
      await change(c);
      done++;
    } catch (e) {
      failures.push(M.failure(c.name, errorText(e)));
    }
  }
  return { done, failures };
}

function ChannelsTab({ rows }: { rows: BulkRow[] }) {
  const sections = useSession((s) => s.sections);
  const [filter, setFilter] = useState<BulkFilter>({ query: "", folder: "all", idle: 0, sort: "activity" });
  const [picked, setPicked] = useState<ReadonlySet<Id>>(new Set());
  const [action, setAction] = useState<Action | "">("");
  const [target, setTarget] = useState<string>("default");
  const [newName, setNewName] = useState("");
  const [review, setReview] = useState(false);
  const [progress, setProgress] = useState<{ i: number; n: number } | null>(null);
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  const [error, setError] = useState<string | null>(null);
  const shown = useMemo(() => filterRows(rows, filter), [rows, filter]);
  const chosen = rows.filter((r) => picked.has(r.channel.id)).map((r) => r.channel);
  const allPicked = shown.length > 0 && shown.every((r) => picked.has(r.channel.id));
  const set = <K extends keyof BulkFilter>(key: K, value: BulkFilter[K]) => setFilter((f) => ({ ...f, [key]: value }));
  const toggle = (id: Id) =>
    setPicked((old) => {
      const next = new Set(old);
      if (!next.delete(id)) next.add(id);
      return next;
    });
  const name = newName.trim();
  const ready = !!action && chosen.length > 0 && !progress && (action !== "section" || target !== "new" || (name !== "" && [...name].length <= kSectionNameMax));

  const run = async () => {
    if (!action) return;
    setReview(false);
    setOutcome(null);
    setError(null);
    let section: Id | null = null;
    if (action === "section") {
      if (target === "new") {
        try {
          section = (await createSection(name)).id;
        } catch (e) {
          setError(errorText(e));
          return;
        }
      } else section = target === "default" ? null : target;
    }
    const change: Record<Action, (c: Channel) => Promise<unknown>> = {
      section: (c) => patchMembership(c.id, { section_id: section }),
      mute: (c) => patchMembership(c.id, { muted: true }),
      unmute: (c) => patchMembership(c.id, { muted: false }),
      archive: async (c) => setChannelArchived([c.id], true),
      unarchive: async (c) => setChannelArchived([c.id], false),
      leave: (c) => leaveChannel(c.id),
    };
    const list = chosen;
    setProgress({ i: 0, n: list.length });
    const result = await runOneByOne(list, change[action], (i) => setProgress({ i, n: list.length }));
    setProgress(null);
    setOutcome(result);
    setPicked(new Set());
  };

  if (review)
    return (
      <div className="bulk-review">
        <p>{M.leaveReview(chosen.length)}</p>
        <ul>
          {chosen.map((c) => (
            <li key={c.id}>#{c.name}</li>
          ))}
        </ul>
        <p className="hint">{M.leaveWarning}</p>
        <div className="modal-actions">
          <button type="button" onClick={() => setReview(false)}>
            {M.cancel}
          </button>
          <button type="button" className="danger" onClick={() => void run()}>
            {M.leaveConfirm(chosen.length)}
          </button>
        </div>
      </div>
    );

  return (
    <div className="bulk-channels">
      <div className="bulk-filters">
        <input className="picker-search" value={filter.query} placeholder={M.search} aria-label={M.search} onChange={(e) => set("query", e.target.value)} />
        <select aria-label={M.folderAll} value={filter.folder} onChange={(e) => set("folder", e.target.value as FolderFilter)}>
          <option value="all">{M.folderAll}</option>
          {kFolders.map((f) => (
            <option key={f} value={f}>
              {kFolderNames[f]}
            </option>
          ))}
          <option value="muted">{M.folderMuted}</option>
        </select>
        <select aria-label={M.idleAll} value={filter.idle} onChange={(e) => set("idle", Number(e.target.value) as IdleFilter)}>
          {kIdle.map((d) => (
            <option key={d} value={d}>
              {d === 0 ? M.idleAll : M.idle(d)}
            </option>
          ))}
        </select>
        <select aria-label={M.sorts.activity} value={filter.sort} onChange={(e) => set("sort", e.target.value as BulkSort)}>
          {(Object.keys(M.sorts) as BulkSort[]).map((s) => (
            <option key={s} value={s}>
              {M.sorts[s]}
            </option>
          ))}
        </select>
      </div>
      <div className="bulk-actions">
        <label>
          <input
            type="checkbox"
            checked={allPicked}
            onChange={() => setPicked(allPicked ? new Set() : new Set(shown.map((r) => r.channel.id)))}
          />
          {M.selectAll}
        </label>
        <span className="hint">{M.selected(chosen.length)}</span>
        <select aria-label={M.action} value={action} onChange={(e) => setAction(e.target.value as Action | "")}>
          <option value="">{M.action}</option>
          {(Object.keys(M.actions) as Action[]).map((a) => (
            <option key={a} value={a}>
              {M.actions[a]}
            </option>
          ))}
        </select>
        {action === "section" && (
          <select aria-label={M.actions.section} value={target} onChange={(e) => setTarget(e.target.value)}>
            <option value="default">{M.toDefault}</option>
            {sections.map((s) => (
              <option key={s.id} value={s.id}>
                {s.name}
              </option>
            ))}
            <option value="new">{M.newSection}</option>
          </select>
        )}
        {action === "section" && target === "new" && (
          <input value={newName} maxLength={kSectionNameMax} placeholder={M.newSectionName} aria-label={M.newSectionName} onChange={(e) => setNewName(e.target.value)} />
        )}
        <button type="button" className="primary" disabled={!ready} onClick={() => (action === "leave" ? setReview(true) : void run())}>
          {M.apply}
        </button>
      </div>
      <ErrorLine text={error} />
      {progress && <p className="bulk-progress">{M.progress(progress.i, progress.n)}</p>}
      {outcome && (
        <div className="bulk-outcome">
          <p>
            {M.done(outcome.done)}
            {outcome.failures.length > 0 && M.failed(outcome.failures.length)}
          </p>
          {outcome.failures.map((f, i) => (
            <p key={i} className="error">
              {f}
            </p>
          ))}
        </div>
      )}
      <BulkTable rows={shown} picked={picked} onToggle={toggle} />
    </div>
  );
}

const when = (ms: number | null, now: Date) => (ms === null ? M.noRecord : shortStamp(new Date(ms), now));

function BulkTable({ rows, picked, onToggle }: { rows: BulkRow[]; picked: ReadonlySet<Id>; onToggle: (id: Id) => void }) {
  const [scrollTop, setScrollTop] = useState(0);
  // The body has a fixed height, so the window needs no measuring.
  const { from, to } = visibleWindow(rows.length, kRowPx, scrollTop, kViewPx);
  const now = new Date(sidebarNow());
  return (
    <div className="bulk-table" role="table">
      <div className="bulk-row bulk-head" role="row">
        <span role="columnheader" />
        <span role="columnheader">{M.colName}</span>
        <span role="columnheader">{M.colPlace}</span>
        <span role="columnheader">{M.colActivity}</span>
        <span role="columnheader">{M.colMessage}</span>
      </div>
      <div className="bulk-body" style={{ height: kViewPx, overflowY: "auto" }} onScroll={(e) => setScrollTop(e.currentTarget.scrollTop)}>
        {rows.length === 0 && <p className="section-empty">{M.empty}</p>}
        <div style={{ height: rows.length * kRowPx, position: "relative" }}>
          {rows.slice(from, to).map((r, i) => (
            <div key={r.channel.id} className="bulk-row" role="row" style={{ position: "absolute", top: (from + i) * kRowPx, height: kRowPx, left: 0, right: 0 }}>
              <input type="checkbox" aria-label={r.channel.name} checked={picked.has(r.channel.id)} onChange={() => onToggle(r.channel.id)} />
              <span role="cell" className="row-name">
                {(r.channel.is_private ? "🔒" : "#") + r.channel.name}
              </span>
              <span role="cell">{r.place}</span>
              <span role="cell">{when(r.lastUse, now)}</span>
              <span role="cell">{when(r.lastMessage, now)}</span>
            </div>
          ))}
        </div>
      </div>
    </div>
  );
}

type RuleKey = "threshold" | "frequent" | "inactive" | "archive";
const kRuleFields: { key: RuleKey; label: string; unit: string }[] = [
  { key: "threshold", label: M.threshold, unit: M.thresholdUnit },
  { key: "frequent", label: M.frequent, unit: M.frequentUnit },
  { key: "inactive", label: M.inactive, unit: M.daysUnit },
  { key: "archive", label: M.archive, unit: M.daysUnit },
];

function SettingsTab() {
  const [rules, setRules] = useState<FolderRules>(() => getState().folders.rules);
  const [problem, setProblem] = useState<string | null>(null);
  const [saved, setSaved] = useState(false);
  const change = (next: Partial<FolderRules>) => {
    setRules((r) => ({ ...r, ...next }));
    setSaved(false);
  };
  const save = () => {
    const p = rulesProblem(rules);
    setProblem(p);
    if (p) return;
    setFolders({ ...getState().folders, rules });
    setSaved(true);
  };
  return (
    <form
      className="bulk-settings"
      onSubmit={(e) => {
        e.preventDefault();
        save();
      }}
    >
      <label className="check">
        <input type="checkbox" checked={rules.enabled} onChange={(e) => change({ enabled: e.target.checked })} />
        {M.enable}
      </label>
      <p className="hint">{M.explainStart}</p>
      {kRuleFields.map((f) => (
        <label key={f.key} className="rule">
          <span>{f.label}</span>
          <input type="number" min={1} max={kRuleMax} value={Number.isFinite(rules[f.key]) ? rules[f.key] : ""} onChange={(e) => change({ [f.key]: e.target.valueAsNumber })} />
          <span>{f.unit}</span>
        </label>
      ))}
      <p className="hint">{M.explainFrequent}</p>
      <p className="hint">{M.explainStorage}</p>
      <ErrorLine text={problem} />
      {saved && <p className="hint">{M.saved}</p>}
      <div className="modal-actions">
        <button type="button" onClick={() => change(defaultFolders().rules)}>
          {M.defaults}
        </button>
        <button type="submit" className="primary">
          {M.save}
        </button>
      </div>
    </form>
  );
}
