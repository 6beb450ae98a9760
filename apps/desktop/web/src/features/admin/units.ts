// The organisation units as the people picker and channel creation need them: children in
// order, subtrees (loop-safe), department membership and unit paths.
import type { Id, Member, OrgUnit } from "../../state";
import { koCollator } from "./logic";

export interface UnitIndex {
  byId: Map<Id, OrgUnit>;
  children: Map<Id | null, OrgUnit[]>;
  /** Members placed directly in each known unit. */
  placed: Map<Id, Member[]>;
  unplaced: Member[];
}

const kMaxDepth = 16; // deeper chains are treated as broken data

export function indexUnits(units: readonly OrgUnit[], members: readonly Member[]): UnitIndex {
  const byId = new Map(units.map((u) => [u.id, u]));
  const children = new Map<Id | null, OrgUnit[]>();
  for (const u of units) {
    const parent = u.parent_id && byId.has(u.parent_id) && u.parent_id !== u.id ? u.parent_id : null;
    const list = children.get(parent) ?? [];
    list.push(u);
    children.set(parent, list);
  }
  for (const list of children.values()) list.sort((a, b) => a.position - b.position || koCollator.compare(a.name, b.name));
  const placed = new Map<Id, Member[]>();
  const unplaced: Member[] = [];
  for (const m of members) {
    const unit = m.profile?.org_unit_id;
    if (unit && byId.has(unit)) {
      const list = placed.get(unit) ?? [];
      list.push(m);
      placed.set(unit, list);
    } else unplaced.push(m);
  }
  return { byId, children, placed, unplaced };
}

/** The unit and all units below it; a loop in the data ends the walk. */
export function subtreeIds(index: UnitIndex, id: Id): Set<Id> {
  const out = new Set<Id>();
  const walk = (uid: Id, depth: number) => {
    if (out.has(uid) || depth > kMaxDepth) return;
    out.add(uid);
    for (const c of index.children.get(uid) ?? []) walk(c.id, depth + 1);
  };
  walk(id, 0);
  return out;
}

/** Active members placed in the unit or below, plus the active leaders of those units. */
export function departmentIds(index: UnitIndex, members: Record<Id, Member | undefined>, id: Id): Set<Id> {
  const out = new Set<Id>();
  for (const uid of subtreeIds(index, id)) {
    for (const m of index.placed.get(uid) ?? []) if (!m.is_disabled) out.add(m.user.id);
    const leader = index.byId.get(uid)?.leader_id;
    const lm = leader ? members[leader] : undefined;
    if (lm && !lm.is_disabled) out.add(lm.user.id);
  }
  return out;
}

export function unitPath(index: UnitIndex, id: Id | null | undefined): OrgUnit[] {
  const out: OrgUnit[] = [];
  let u = id ? index.byId.get(id) : undefined;
  while (u && out.length < kMaxDepth && !out.includes(u)) {
    out.unshift(u);
    u = u.parent_id ? index.byId.get(u.parent_id) : undefined;
  }
  return out;
}
