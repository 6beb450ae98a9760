// Picking people: the organisation tree with select-all boxes per unit, a search over units,
// groups and people, locked entries and an optional restriction to some ids.
import { useMemo, useState, type ReactNode } from "react";
import { useSession, type Id, type Member } from "../../state";
import { Avatar, presenceOf } from "../../ui";
import { departments, orgTree, pathText, unitMap, unitPath, type OrgNode } from "../org";
import { koCollator } from "./logic";
import { T } from "./texts";

export interface PeoplePickerProps {
  picked: readonly Id[];
  onChange: (ids: Id[]) => void;
  locked?: readonly Id[];
  restrict?: ReadonlySet<Id> | null;
  apps?: boolean;
}

const kSystemBot = "qzbot";
const kSummaryNames = 6;

function Box({ state, disabled, onToggle, label }: { state: "on" | "some" | "off"; disabled?: boolean; onToggle: () => void; label: string }) {
  return (
    <input
      type="checkbox"
      aria-label={label}
      checked={state === "on"}
      disabled={disabled}
      ref={(el) => {
        if (el) el.indeterminate = state === "some";
      }}
      onChange={onToggle}
    />
  );
}

export function PeoplePicker({ picked, onChange, locked = [], restrict = null, apps = false }: PeoplePickerProps) {
  const members = useSession((s) => s.members);
  const units = useSession((s) => s.orgUnits);
  const groups = useSession((s) => s.groups);
  const meId = useSession((s) => s.me?.user.id);
  const [query, setQuery] = useState("");
  const [open, setOpen] = useState<Record<Id, boolean>>({});

  const model = useMemo(() => {
    const all = Object.values(members);
    const eligible = (m: Member) => !m.is_disabled && !m.user.is_bot && (!restrict || restrict.has(m.user.id));
    const people = all.filter(eligible).sort((a, b) => koCollator.compare(a.user.display_name, b.user.display_name));
    const tree = orgTree(units, people);
    const dept = departments(tree);
    const bots = apps ? all.filter((m) => m.user.is_bot && !m.is_disabled && m.user.username !== kSystemBot) : [];
    const byId = unitMap(units);
    const pathOf = new Map(units.map((u) => [u.id, pathText(unitPath(byId, u.id))]));
    return { people, tree, dept, bots, pathOf, byId };
  }, [members, units, restrict, apps]);

  const pickedSet = useMemo(() => new Set(picked), [picked]);
  const lockedSet = useMemo(() => new Set(locked), [locked]);
  const myUnit = meId ? members[meId]?.profile?.org_unit_id : undefined;
  const myPath = useMemo(() => new Set(unitPath(model.byId, myUnit).map((u) => u.id)), [model.byId, myUnit]);

  const toggleOne = (id: Id) => onChange(pickedSet.has(id) ? picked.filter((p) => p !== id) : [...picked, id]);
  const setMany = (ids: Id[], on: boolean) => {
    const free = ids.filter((id) => !lockedSet.has(id));
    if (on) onChange([...picked, ...free.filter((id) => !pickedSet.has(id))]);
    else {
      const drop = new Set(free);
      onChange(picked.filter((p) => !drop.has(p)));
    }
  };
  const boxState = (ids: Id[]) => {
    const free = ids.filter((id) => !lockedSet.has(id));
    const n = free.filter((id) => pickedSet.has(id)).length;
    return { state: (free.length > 0 && n === free.length ? "on" : n > 0 ? "some" : "off") as "on" | "some" | "off", disabled: free.length === 0, free };
  };
  const manyBox = (ids: Id[], label: string) => {
    const b = boxState(ids);
    return <Box state={b.state} disabled={b.disabled} label={label} onToggle={() => setMany(ids, b.state !== "on")} />;
  };

  const person = (m: Member, detail?: string) => {
    const id = m.user.id;
    const isLocked = lockedSet.has(id);
    return (
      <label className="org-person" key={id}>
        <input type="checkbox" checked={isLocked || pickedSet.has(id)} disabled={isLocked} onChange={() => toggleOne(id)} />
        <Avatar userId={id} name={m.user.display_name} picture={m.user.avatar_url} size={22} presence={presenceOf(m)} />
        <span className="name">{m.user.display_name}</span>
        <span className="hint">{detail ?? m.profile?.title ?? ""}</span>
        {isLocked && <span className="tag">{id === meId ? T.picker.me : T.picker.joined}</span>}
      </label>
    );
  };

  const isOpen = (n: OrgNode) => open[n.unit.id] ?? (n.depth === 0 || myPath.has(n.unit.id));
  const unitNode = (n: OrgNode): ReactNode => {
    const u = n.unit;
    const ids = model.dept.get(u.id) ?? [];
    if (restrict && ids.length === 0) return null;
    const expanded = isOpen(n);
    return (
      <div className="org-unit" key={u.id}>
        <div className="org-unit-row">
          <button type="button" className="fold" aria-expanded={expanded} onClick={() => setOpen({ ...open, [u.id]: !expanded })}>
            {expanded ? "▾" : "▸"}
          </button>
          {manyBox(ids, u.name)}
          <span className="name">{u.name}</span>
          {u.id === myUnit && <span className="tag">{T.picker.myTeam}</span>}
          <span className="hint">{T.picker.people(ids.length)}</span>
        </div>
        {expanded && (
          <div className="org-children">
            {n.children.map(unitNode)}
            {n.people.map((m) => person(m))}
          </div>
        )}
      </div>
    );
  };

  const q = query.trim().toLowerCase();
  let body: ReactNode;
  if (!q) {
    const roots = model.tree.roots;
    const rest = model.tree.unassigned;
    body = (
      <>
        {roots.map(unitNode)}
        {rest.length > 0 && (
          <div className="org-unit">
            <div className="org-unit-row">
              {manyBox(rest.map((m) => m.user.id), units.length ? T.picker.unplaced : T.picker.everyone)}
              <span className="name">{units.length ? T.picker.unplaced : T.picker.everyone}</span>
              <span className="hint">{T.picker.people(rest.length)}</span>
            </div>
            <div className="org-children">{rest.map((m) => person(m))}</div>
          </div>
        )}
        {model.bots.length > 0 && (
          <div className="org-unit">
            <div className="org-unit-row">
              <span className="name">{T.picker.apps}</span>
            </div>
            <div className="org-children">{model.bots.map((m) => person(m, `@${m.user.username}`))}</div>
          </div>
        )}
      </>
    );
  } else {
    const foundUnits = units.filter((u) => u.name.toLowerCase().includes(q) && (!restrict || (model.dept.get(u.id) ?? []).length > 0));
    const foundGroups = Object.values(groups).filter((g) => g.handle.toLowerCase().includes(q.replace(/^@/, "")) || g.name.toLowerCase().includes(q));
    const memberPath = (m: Member) => (m.profile?.org_unit_id ? (model.pathOf.get(m.profile.org_unit_id) ?? "") : "");
    const foundPeople = [...model.people, ...model.bots].filter((m) =>
      [m.user.display_name, m.user.username, m.profile?.title ?? "", memberPath(m)].some((t) => t.toLowerCase().includes(q)),
    );
    body = (
      <>
        {foundUnits.map((u) => {
          const ids = model.dept.get(u.id) ?? [];
          const parent = pathText(unitPath(model.byId, u.parent_id));
          return (
            <div className="org-unit-row" key={u.id}>
              {manyBox(ids, u.name)}
              <span className="name">{u.name}</span>
              <span className="hint">
                {parent || T.picker.top}
                {T.picker.whole(ids.length)}
              </span>
            </div>
          );
        })}
        {foundGroups.map((g) => {
          const ids = g.member_ids.filter((id) => {
            const m = members[id];
            return m && !m.is_disabled && !m.user.is_bot && (!restrict || restrict.has(id));
          });
          return (
            <div className="org-unit-row group" key={g.id}>
              {manyBox(ids, g.name)}
              <span className="name">@{g.handle}</span>
              <span className="hint">{T.picker.groupWhole(g.name, ids.length)}</span>
            </div>
          );
        })}
        {foundPeople.map((m) => person(m, m.user.is_bot ? `@${m.user.username}` : undefined))}
        {foundUnits.length + foundGroups.length + foundPeople.length === 0 && <p className="hint">{T.picker.nothing}</p>}
      </>
    );
  }

  const names = picked.map((id) => members[id]?.user.display_name ?? T.common.unknownMember);
  return (
    <div className="org-picker">
      <input type="search" placeholder={T.picker.search} value={query} onChange={(e) => setQuery(e.target.value)} />
      <div className="org-summary">
        {picked.length === 0 ? (
          <span className="hint">{T.picker.hint}</span>
        ) : (
          <>
            <b>{T.picker.picked(picked.length)}</b>{" "}
            <span>
              {names.slice(0, kSummaryNames).join(", ")}
              {names.length > kSummaryNames ? T.picker.others(names.length - kSummaryNames) : ""}
            </span>{" "}
            <button type="button" onClick={() => onChange(picked.filter((id) => lockedSet.has(id)))}>
              {T.picker.clear}
            </button>
          </>
        )}
      </div>
      <div className="org-list">{body}</div>
    </div>
  );
}
