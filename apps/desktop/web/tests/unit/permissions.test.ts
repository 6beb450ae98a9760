import { existsSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { join, resolve } from "node:path";
import { describe, expect, it } from "vitest";
import {
  PermissionBits,
  bitValue,
  canDeleteMessage,
  groupedPermissions,
  hasAnyPermission,
  hasPermission,
  memberChannelRole,
  moderationAbilities,
  myChannelLevel,
  permissionCatalog,
  permissionDeniedText,
  withPermission,
  type PermissionName,
  type PermissionView,
} from "../../src/state";
import { Perm } from "../../../../../tools/devserver/src/perms";

const names = Object.keys(PermissionBits) as PermissionName[];

describe("permission sets", () => {
  it("bits above 31 survive tests and edits; bit 31 never turns a set negative", () => {
    let set = 0;
    for (const name of ["CREATE_PRIVATE_VOICE", "APPEAR_OFFLINE", "CREATE_APPS", "ADMINISTRATOR"] as const) set = withPermission(set, name, true);
    expect(set).toBe(2 ** 31 + 2 ** 32 + 2 ** 34 + 1);
    expect(hasPermission(set, "CREATE_APPS")).toBe(true);
    expect(hasPermission(set, "USE_MCP")).toBe(false);
    expect(hasPermission(set, 2 ** 31 + 2 ** 34)).toBe(true);
    expect(withPermission(set, "APPEAR_OFFLINE", false)).toBe(2 ** 31 + 2 ** 34 + 1);
    expect(withPermission(2 ** 31, "CREATE_PRIVATE_VOICE", true)).toBeGreaterThan(0);
    expect(hasAnyPermission(set, "USE_MCP", "CREATE_APPS")).toBe(true);
    expect(hasPermission(undefined, "ADMINISTRATOR")).toBe(false);
    expect(hasPermission(2 ** 35 - 1, 2 ** 35 - 1)).toBe(true);
  });

  it("the catalog holds every bit once, grouped in display order", () => {
    expect(permissionCatalog.map((e) => e.bit).sort()).toEqual([...names].sort());
    const groups = groupedPermissions();
    expect(groups.map((g) => g.heading)).toEqual(["워크스페이스 관리", "채널", "메시지", "파일", "음성 · 화상", "AI 비서"]);
    expect(groups[0]?.entries.map((e) => e.bit)).toEqual(["ADMINISTRATOR", "APPEAR_OFFLINE", "MANAGE_USERS", "MANAGE_ROLES", "MANAGE_GROUPS", "MANAGE_ORG", "MANAGE_APPS", "CREATE_APPS", "MANAGE_APPROVAL_FORMS", "MANAGE_LEAVE", "MANAGE_NOTICES", "MANAGE_SERVER"]);
    const channelOnly = groupedPermissions((e) => e.channel);
    expect(channelOnly.flatMap((g) => g.entries).length).toBe(15);
    expect(channelOnly.map((g) => g.id)).toEqual(["channel", "message", "file", "voice"]);
  });

  it("refusal sentences", () => {
    expect(permissionDeniedText("missing permission: MANAGE_ORG")).toBe("'조직도 관리' 권한이 없습니다. 워크스페이스 관리자에게 요청하세요.");
    expect(permissionDeniedText("missing permission: NOPE")).toBe("이 작업을 할 권한이 없습니다.");
    expect(permissionDeniedText("missing permission: Manage")).toBeUndefined();
    expect(permissionDeniedText("x missing permission: MANAGE_ORG")).toBeUndefined();
  });

  it("the dev server agrees with this table on every bit", () => {
    for (const [name, value] of Object.entries(Perm)) expect(bitValue(name as PermissionName), name).toBe(value);
  });

  // scripts/run-tests names the build it tests (QZ_BUILD_DIR), and that build always holds the
  // probe: a missing one there is a failure. Run alone without a build, the check is skipped.
  const named = process.env.QZ_BUILD_DIR;
  const probe = resolve(named ?? join(__dirname, "../../../../../build"), "bin/qz-probe");
  it.skipIf(named === undefined && !existsSync(probe))("the native table agrees with this one on every bit", () => {
    expect(existsSync(probe), `${probe} is missing`).toBe(true);
    const table = JSON.parse(execFileSync(probe, ["permission-bits"], { encoding: "utf8" })) as { bits: Record<string, number>; channel: string[] };
    expect(Object.keys(table.bits).sort()).toEqual([...names].sort());
    for (const name of names) expect(table.bits[name], name).toBe(bitValue(name));
    expect([...table.channel].sort()).toEqual(permissionCatalog.filter((e) => e.channel).map((e) => e.bit).sort());
  });
});

describe("channel moderation levels", () => {
  const me = "u-me";
  const view = (over: Partial<PermissionView> = {}): PermissionView => ({
    me: { user: { id: me }, permissions: 0 },
    channels: {
      text: { kind: "text", my_permissions: 0 },
      voice: { kind: "voice", my_permissions: bitValue("CONNECT") },
      voice2: { kind: "voice", my_permissions: bitValue("CONNECT") },
      dm: { kind: "dm", my_permissions: 2 ** 35 - 1 },
    },
    channelMod: {
      text: { channel_id: "text", owner_id: "u-owner", moderators: ["u-mod", "u-mod2"], blocks: [] },
      voice: { channel_id: "voice", owner_id: me, moderators: [], blocks: [{ user_id: "u-plain", mic: true, camera: false }] },
    },
    members: {
      "u-admin": { user: { id: "u-admin", username: "a", display_name: "a" }, role_ids: ["r-chan"], online: true },
      "u-plain": { user: { id: "u-plain", username: "p", display_name: "p" }, role_ids: [], online: true },
    },
    roles: {
      "r-every": { id: "r-every", name: "@everyone", color: null, position: 0, permissions: 1024, is_default: true },
      "r-chan": { id: "r-chan", name: "채널지기", color: null, position: 1, permissions: bitValue("MANAGE_CHANNELS"), is_default: false },
    },
    ...over,
  });

  it("levels and abilities", () => {
    const asOwner = view({ me: { user: { id: "u-owner" }, permissions: 0 } });
    const asMod = view({ me: { user: { id: "u-mod" }, permissions: 0 } });
    expect(myChannelLevel(asOwner, "text")).toBe(2);
    expect(myChannelLevel(asMod, "text")).toBe(1);
    expect(myChannelLevel(view(), "dm")).toBe(0);
    expect(memberChannelRole(view(), "text", "u-admin")).toBe("admin");
    expect(memberChannelRole(view(), "dm", "u-admin")).toBe("none");
    expect(moderationAbilities(asOwner, "text", "u-admin")).toMatchObject({ canAppoint: false, canRemove: false });
    expect(moderationAbilities(asOwner, "text", "u-mod")).toMatchObject({ role: "moderator", canAppoint: true, canRemove: true });
    expect(moderationAbilities(asMod, "text", "u-plain")).toMatchObject({ canRemove: true, canAppoint: false });
    expect(moderationAbilities(asMod, "text", "u-mod2")).toMatchObject({ canRemove: false });
    expect(moderationAbilities(view(), "voice", "u-plain")).toMatchObject({ canModerateVoice: true, block: { mic: true } });
    expect(moderationAbilities(view(), "dm", "u-plain")).toMatchObject({ canModerateVoice: false, canAppoint: false, canRemove: false });
    expect(moderationAbilities(view(), "voice", me)).toMatchObject({ canModerateVoice: false });
    expect(canDeleteMessage(asMod, "text", "u-plain")).toBe(true);
    expect(canDeleteMessage(asMod, "text", "u-owner")).toBe(false);
    expect(canDeleteMessage(asMod, "text", null)).toBe(true);
    expect(canDeleteMessage(view(), "text", me)).toBe(true);
  });
});
