import { describe, expect, it } from "vitest";
import type { Member, OrgUnit } from "../../state";
import { dropRequest, zoneAt, type Dragged, type Target, type Zone } from "./drag";

const units: OrgUnit[] = [
  { id: "a", name: "가본부", position: 0 },
  { id: "b", name: "나본부", position: 1 },
  { id: "a1", name: "가팀", parent_id: "a", position: 0 },
  { id: "a2", name: "나팀", parent_id: "a", position: 1 },
  { id: "a3", name: "다팀", parent_id: "a", position: 2 },
];
const members: Record<string, Member> = {
  p: { user: { id: "p", username: "p", display_name: "사람" }, role_ids: [], online: true, profile: { org_unit_id: "a1" } },
  q: { user: { id: "q", username: "q", display_name: "미배치" }, role_ids: [], online: true, profile: {} },
};
const unit = (id: string): Dragged => ({ kind: "unit", id });
const onto = (id: string): Target => ({ kind: "unit", id });

describe("drop zones", () => {
  it.each([
    [0.1, false, "before"],
    [0.5, false, "inside"],
    [0.9, false, "after"],
    [0.9, true, "first"],
  ] as const)("a unit at %d of a row (children shown: %s) lands %s", (ratio, kids, zone) => {
    expect(zoneAt(unit("b"), ratio, kids)).toBe(zone);
  });
  it("a person always lands inside", () => expect(zoneAt({ kind: "person", id: "p" }, 0.05, false)).toBe("inside"));
});

describe("drop requests", () => {
  it.each([
    ["unit inside another", unit("b"), onto("a1"), "inside", { method: "PATCH", unitId: "b", body: { parent_id: "a1" }, expand: "a1" }],
    ["unit as first child", unit("b"), onto("a"), "first", { method: "PATCH", unitId: "b", body: { parent_id: "a", position: 0 }, expand: "a" }],
    ["unit after a sibling, itself left out", unit("a1"), onto("a2"), "after", { method: "PATCH", unitId: "a1", body: { parent_id: "a", position: 1 } }],
    ["unit before a top unit", unit("a3"), onto("b"), "before", { method: "PATCH", unitId: "a3", body: { parent_id: null, position: 1 } }],
    ["unit to the top area", unit("a1"), { kind: "top" }, "inside", { method: "PATCH", unitId: "a1", body: { parent_id: null } }],
    ["person into a unit", { kind: "person", id: "p" }, onto("b"), "inside", { method: "PUT", body: { user_ids: ["p"], org_unit_id: "b" } }],
    ["person to unassigned", { kind: "person", id: "p" }, { kind: "unassigned" }, "inside", { method: "PUT", body: { user_ids: ["p"], org_unit_id: null } }],
  ] as [string, Dragged, Target, Zone, unknown][])("%s", (_name, dragged, target, zone, request) => {
    expect(dropRequest(dragged, target, zone, units, members)).toEqual(request);
  });

  it.each([
    ["a unit onto its own child", unit("a"), onto("a2")],
    ["a unit onto itself", unit("a"), onto("a")],
    ["a unit onto unassigned", unit("a1"), { kind: "unassigned" }],
    ["a person onto its own unit", { kind: "person", id: "p" }, onto("a1")],
    ["an unplaced person onto unassigned", { kind: "person", id: "q" }, { kind: "unassigned" }],
  ] as [string, Dragged, Target][])("refuses %s", (_name, dragged, target) => {
    expect(dropRequest(dragged, target, "inside", units, members)).toBeNull();
  });
});
