// Where a dragged unit or person lands in the unit editor, whether it may, and the request
// that puts it there.
import type { Id, Member, OrgUnit } from "../../state";
import { koCollator, subtree, unitMap } from "./tree";

export const kDragStartPx = 6;
export const kEdgePx = 28;
export const kEdgeScrollPx = 12;
export const kExpandMs = 700;
export const kZone = 0.3;

export type Dragged = { kind: "unit"; id: Id } | { kind: "person"; id: Id };
export type Target = { kind: "unit"; id: Id } | { kind: "unassigned" } | { kind: "top" };
export type Zone = "before" | "after" | "first" | "inside";

/** The zone by the pointer's height within a unit row (0 at the top, 1 at the bottom). */
export function zoneAt(dragged: Dragged, ratio: number, visibleChildren: boolean): Zone {
  if (dragged.kind === "person") return "inside";
  if (ratio < kZone) return "before";
  if (ratio > 1 - kZone) return visibleChildren ? "first" : "after";
  return "inside";
}

export function dropAllowed(dragged: Dragged, target: Target, units: readonly OrgUnit[], members: Record<Id, Member | undefined>): boolean {
  if (dragged.kind === "person") {
    const current = members[dragged.id]?.profile?.org_unit_id ?? null;
    const placed = current !== null && unitMap(units).has(current);
    if (target.kind === "unit") return target.id !== current;
    return target.kind === "unassigned" && placed;
  }
  if (target.kind === "top") return true;
  if (target.kind === "unassigned") return false;
  return !subtree(units, dragged.id).has(target.id);
}

export interface DropRequest {
  method: "PATCH" | "PUT";
  /** A unit id for PATCH /org/units/{id}; absent for PUT /org/members. */
  unitId?: Id;
  body: Record<string, unknown>;
  /** The unit to expand after the drop. */
  expand?: Id;
}

/** The one request of a drop, or null when it is refused. */
export function dropRequest(dragged: Dragged, target: Target, zone: Zone, units: readonly OrgUnit[], members: Record<Id, Member | undefined>): DropRequest | null {
  if (!dropAllowed(dragged, target, units, members)) return null;
  if (dragged.kind === "person") {
    return { method: "PUT", body: { user_ids: [dragged.id], org_unit_id: target.kind === "unit" ? target.id : null } };
  }
  if (target.kind === "top") return { method: "PATCH", unitId: dragged.id, body: { parent_id: null } };
  if (target.kind !== "unit") return null;
  if (zone === "inside") return { method: "PATCH", unitId: dragged.id, body: { parent_id: target.id }, expand: target.id };
  if (zone === "first") return { method: "PATCH", unitId: dragged.id, body: { parent_id: target.id, position: 0 }, expand: target.id };
  const byId = unitMap(units);
  const t = byId.get(target.id);
  if (!t) return null;
  const parent = t.parent_id && byId.has(t.parent_id) ? t.parent_id : null;
  const siblings = units
    .filter((u) => (u.parent_id && byId.has(u.parent_id) ? u.parent_id : null) === parent && u.id !== dragged.id)
    .sort((a, b) => a.position - b.position || koCollator.compare(a.name, b.name));
  const index = siblings.findIndex((u) => u.id === target.id);
  return { method: "PATCH", unitId: dragged.id, body: { parent_id: parent, position: index + (zone === "after" ? 1 : 0) } };
}
