import { describe, expect, it } from "vitest";
import { bitValue, hasPermission, withPermission, type Role } from "../../state";
import { groupBody, isLocked, roleChecklist, roleDraft, roleRequest, toggleMember } from "./roles";
import { relayValue } from "./relay";

const role = (over: Partial<Role>): Role => ({ id: "r", name: "개발", color: null, position: 1, permissions: 0, is_default: false, ...over });

describe("role editing", () => {
  it.each([
    ["a colourless role saved untouched stays colourless", role({}), null, null],
    ["a coloured role keeps its colour", role({ color: 0xff0000 }), null, 0xff0000],
    ["a picked colour is sent as a number", role({}), "#10b981", 0x10b981],
    ["the default role keeps its colour and sends no name", role({ is_default: true, color: 0x123456 }), null, 0x123456],
    ["a new role without a pick has no colour", null, null, null],
  ])("%s", (_name, r, picked, color) => {
    const req = roleRequest(r, { ...roleDraft(r), picked });
    expect(req.color).toBe(color);
    expect("name" in req).toBe(!r?.is_default);
  });

  it("locks bits the editor lacks and ADMINISTRATOR for non-administrators", () => {
    const mine = bitValue("MANAGE_ROLES") + bitValue("USE_MCP");
    expect(isLocked(mine, "ADMINISTRATOR")).toBe(true);
    expect(isLocked(mine, "MANAGE_USERS")).toBe(true);
    expect(isLocked(mine, "USE_MCP")).toBe(false);
    expect(isLocked(bitValue("ADMINISTRATOR"), "MANAGE_USERS")).toBe(false);
  });

  it("hides the approval bits while approvals are off and keeps them on save", () => {
    const bits = (on: boolean) => roleChecklist(on).flatMap((g) => g.entries.map((e) => e.bit));
    expect(bits(false)).not.toContain("MANAGE_LEAVE");
    expect(bits(true)).toContain("MANAGE_APPROVAL_FORMS");
    const r = role({ permissions: bitValue("MANAGE_LEAVE") + bitValue("USE_MCP") });
    const d = roleDraft(r);
    const req = roleRequest(r, { ...d, permissions: withPermission(d.permissions, "CREATE_APPS", true) });
    expect(hasPermission(req.permissions as number, "MANAGE_LEAVE")).toBe(true);
    expect(hasPermission(req.permissions as number, "CREATE_APPS")).toBe(true);
  });
});

it("a group handle is trimmed and lower-cased; ticking appends", () => {
  expect(groupBody({ handle: "  Design-Team ", name: " 디자인 ", description: " ", member_ids: ["a"] })).toEqual({ handle: "design-team", name: "디자인", description: "", member_ids: ["a"] });
  expect(toggleMember(["a", "b"], "c", true)).toEqual(["a", "b", "c"]);
  expect(toggleMember(["a", "b"], "a", false)).toEqual(["b"]);
});

it.each([
  ["max_concurrent", "700", 500],
  ["max_concurrent", "0", 1],
  ["max_file_mb", "2.9", 2],
  ["max_file_mb", "-0.5", 0],
  ["max_file_mb", "abc", 0],
  ["max_concurrent", "", 1],
  ["max_total_mbps", "1e9", 1_000_000],
] as const)("relay %s typed %s stores %d", (field, text, value) => {
  expect(relayValue(field, text)).toBe(value);
});
