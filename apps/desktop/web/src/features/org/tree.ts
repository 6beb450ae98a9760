// The organisation chart as the screens read it: the built tree, unit paths, subtrees, leader
// titles and the directory search. Pure functions over the store's units and members.
import type { Id, Member, OrgUnit } from "../../state";

export const koCollator = new Intl.Collator("ko-KR");
export const byName = (a: Member, b: Member) => koCollator.compare(a.user.display_name, b.user.display_name);

export interface OrgNode {
  unit: OrgUnit;
  depth: number;
  children: OrgNode[];
  people: Member[];
  total: number;
}

export interface OrgTree {
  roots: OrgNode[];
  unassigned: Member[];
  myUnit: OrgUnit | null;
  onPath: Set<Id>;
  byId: Map<Id, OrgNode>;
  /** Children lists by parent id, "" for the top level. */
  kids: Map<string, OrgUnit[]>;
}

export const kMaxPath = 16;

/** Text field of a profile, "" when absent or not a text. */
export function profileText(m: Member | undefined, key: string): string {
  const v = m?.profile?.[key];
  return typeof v === "string" ? v : "";
}

export const isActive = (m: Member) => !m.is_disabled && !m.user.is_bot;

export function unitMap(units: readonly OrgUnit[]): Map<Id, OrgUnit> {
  return new Map(units.map((u) => [u.id, u]));
}

/** The parent key of a unit: "" when it has none or names an unknown unit. */
function parentKey(u: OrgUnit, byId: Map<Id, OrgUnit>): string {
  return u.parent_id && u.parent_id !== u.id && byId.has(u.parent_id) ? u.parent_id : "";
}

/** Units from the top down to `id`, at most 16 long; a loop ends the walk. */
export function unitPath(units: readonly OrgUnit[] | Map<Id, OrgUnit>, id: Id | null | undefined): OrgUnit[] {
  const byId = units instanceof Map ? units : unitMap(units);
  const chain: OrgUnit[] = [];
  const seen = new Set<Id>();
  let current = id ? byId.get(id) : undefined;
  while (current && !seen.has(current.id) && chain.length < kMaxPath) {
    seen.add(current.id);
    chain.unshift(current);
    const key = parentKey(current, byId);
    current = key ? byId.get(key) : undefined;
  }
  return chain;
}

export const pathText = (path: OrgUnit[], sep = " › ") => path.map((u) => u.name).join(sep);

function childrenMap(units: readonly OrgUnit[], byId: Map<Id, OrgUnit>): Map<string, OrgUnit[]> {
  const kids = new Map<string, OrgUnit[]>();
  for (const u of units) {
    const key = parentKey(u, byId);
    const list = kids.get(key);
    if (list) list.push(u);
    else kids.set(key, [u]);
  }
  for (const list of kids.values()) list.sort((a, b) => a.position - b.position || koCollator.compare(a.name, b.name));
  return kids;
}

/** The unit and every unit below it (loop-safe). */
export function subtree(units: readonly OrgUnit[], id: Id): Set<Id> {
  const kids = childrenMap(units, unitMap(units));
  const out = new Set<Id>();
  const stack = [id];
  while (stack.length > 0) {
    const next = stack.pop();
    if (next === undefined || out.has(next)) continue;
    out.add(next);
    for (const c of kids.get(next) ?? []) stack.push(c.id);
  }
  return out;
}

/** A member's unit when it names a known one. */
export function memberUnit(m: Member | undefined, byId: Map<Id, OrgUnit>): OrgUnit | undefined {
  const id = m?.profile?.org_unit_id;
  return id ? byId.get(id) : undefined;
}

export function orgTree(units: readonly OrgUnit[], members: readonly Member[], meId?: Id | null): OrgTree {
  const unitsById = unitMap(units);
  const kids = childrenMap(units, unitsById);
  const active = members.filter(isActive);
  const memberById = new Map(active.map((m) => [m.user.id, m]));
  const placed = new Map<Id, Member[]>();
  const unassigned: Member[] = [];
  for (const m of active) {
    const u = memberUnit(m, unitsById);
    if (!u) unassigned.push(m);
    else {
      const list = placed.get(u.id);
      if (list) list.push(m);
      else placed.set(u.id, [m]);
    }
  }
  unassigned.sort(byName);
  const me = meId ? members.find((m) => m.user.id === meId) : undefined;
  const myUnit = memberUnit(me, unitsById) ?? null;
  const onPath = new Set(unitPath(unitsById, myUnit?.id).map((u) => u.id));

  const byId = new Map<Id, OrgNode>();
  const build = (u: OrgUnit, depth: number): OrgNode => {
    const own = [...(placed.get(u.id) ?? [])].sort(byName);
    const leader = u.leader_id ? memberById.get(u.leader_id) : undefined;
    const people = leader ? [leader, ...own.filter((m) => m.user.id !== leader.user.id)] : own;
    const node: OrgNode = { unit: u, depth, children: [], people, total: own.length };
    byId.set(u.id, node);
    // Sorting is stable: the signed-in user's branch comes first, the rest keep their order.
    const list = [...(kids.get(u.id) ?? [])].filter((c) => !byId.has(c.id));
    list.sort((a, b) => Number(onPath.has(b.id)) - Number(onPath.has(a.id)));
    for (const c of list) {
      const child = build(c, depth + 1);
      node.children.push(child);
      node.total += child.total;
    }
    return node;
  };
  const top = [...(kids.get("") ?? [])].sort((a, b) => Number(onPath.has(b.id)) - Number(onPath.has(a.id)));
  const roots = top.map((u) => build(u, 0));
  // Units inside a parent loop are reachable from no root; they are shown at the top.
  for (const u of units) if (!byId.has(u.id)) roots.push(build(u, 0));
  return { roots, unassigned, myUnit, onPath, byId, kids };
}

/** Each unit's department: the ids of everyone in it or below it (leaders included), once each. */
export function departments(tree: OrgTree): Map<Id, Id[]> {
  const out = new Map<Id, Id[]>();
  const walk = (n: OrgNode): Set<Id> => {
    const ids = new Set(n.people.map((m) => m.user.id));
    for (const c of n.children) for (const id of walk(c)) ids.add(id);
    out.set(n.unit.id, [...ids]);
    return ids;
  };
  tree.roots.forEach(walk);
  return out;
}

/** Every node depth first, children in tree order. */
export function flatten(roots: readonly OrgNode[]): OrgNode[] {
  const out: OrgNode[] = [];
  const walk = (n: OrgNode) => {
    out.push(n);
    n.children.forEach(walk);
  };
  roots.forEach(walk);
  return out;
}

const kEndings = ["사업부", "연구소", "본부", "부문", "센터", "그룹", "지사", "파트", "팀", "실", "부", "단", "국", "과"];

export function leaderTitle(unitName: string, leader?: Member | null): string {
  const title = profileText(leader ?? undefined, "title").trim();
  if (title && (title.endsWith("장") || title.startsWith("대표"))) return title;
  const name = unitName.trim();
  const ending = kEndings.find((e) => name.endsWith(e));
  return ending ? `${ending}장` : "조직장";
}

export const digitsOnly = (text: string) => text.replace(/\D/g, "");
const kPhoneQuery = /^[\d+().\s-]+$/;

/** The department shown for a member: its unit path, else the profile's department. */
export function departmentOf(m: Member, byId: Map<Id, OrgUnit>, sep = " › "): string {
  const path = unitPath(byId, m.profile?.org_unit_id);
  return path.length > 0 ? pathText(path, sep) : profileText(m, "department");
}

/** Directory search over active members, sorted by name. */
export function searchDirectory(members: readonly Member[], units: readonly OrgUnit[], query: string): Member[] {
  const q = query.trim().toLowerCase();
  if (q === "") return [];
  const byId = unitMap(units);
  const digits = kPhoneQuery.test(q) ? digitsOnly(q) : "";
  return members
    .filter(isActive)
    .filter((m) => {
      const fields = [m.user.display_name, m.user.username, profileText(m, "job_grade"), profileText(m, "title"), profileText(m, "responsibilities"), profileText(m, "work_location"), departmentOf(m, byId)];
      if (fields.some((f) => f.toLowerCase().includes(q))) return true;
      if (digits === "") return false;
      return [profileText(m, "phone"), profileText(m, "mobile")].some((p) => p !== "" && digitsOnly(p).includes(digits));
    })
    .sort(byName);
}

/** Directory open state: unit id → open, "" for the unassigned section. */
export type OpenState = Record<string, boolean>;

export function isOpen(state: OpenState, tree: OrgTree, id: string): boolean {
  if (id in state) return state[id] === true;
  if (id === "") return tree.roots.length === 0;
  return tree.onPath.has(id) || (tree.roots.length === 1 && tree.roots[0]?.unit.id === id);
}

/** The units a member leads. */
export function ledUnits(units: readonly OrgUnit[], userId: Id): OrgUnit[] {
  return units.filter((u) => u.leader_id === userId);
}
