// Role and group editing without the screens: colours, locked bits and the request bodies.
import { groupedPermissions, hasPermission, type PermissionGroup, type PermissionName, type Role } from "../../state";

export const kDefaultPicker = "#3b82f6";

export const hexColor = (color: number | null | undefined): string | null =>
  typeof color === "number" ? `#${color.toString(16).padStart(6, "0")}` : null;

export const sortRoles = (roles: readonly Role[]) => [...roles].sort((a, b) => b.position - a.position);

/** The checklist: every entry, without the approval bits while approvals are off. */
export function roleChecklist(approvalsEnabled: boolean): PermissionGroup[] {
  return groupedPermissions((e) => approvalsEnabled || (e.bit !== "MANAGE_APPROVAL_FORMS" && e.bit !== "MANAGE_LEAVE"));
}

/** Nobody grants more than he holds: such bits are locked for a non-administrator. */
export function isLocked(mine: number, bit: PermissionName): boolean {
  if (hasPermission(mine, "ADMINISTRATOR")) return false;
  return bit === "ADMINISTRATOR" || !hasPermission(mine, bit);
}

export interface RoleDraft {
  name: string;
  /** The picker's value, or null while it was never touched. */
  picked: string | null;
  permissions: number;
}

export const roleDraft = (role: Role | null): RoleDraft => ({ name: role?.name ?? "", picked: null, permissions: role?.permissions ?? 0 });

/**
 * The create/update request. An untouched picker keeps the role's own colour, which is no
 * colour at all for a role that had none (the default role has no picker).
 */
export function roleRequest(role: Role | null, d: RoleDraft): Record<string, unknown> {
  const color = d.picked !== null ? Number.parseInt(d.picked.slice(1), 16) : (role?.color ?? null);
  const req: Record<string, unknown> = { name: d.name.trim(), color, permissions: d.permissions };
  if (role?.is_default) delete req.name;
  return req;
}

export interface GroupDraft {
  handle: string;
  name: string;
  description: string;
  member_ids: string[];
}

export const groupBody = (d: GroupDraft) => ({ handle: d.handle.trim().toLowerCase(), name: d.name.trim(), description: d.description.trim(), member_ids: d.member_ids });

export function toggleMember(ids: readonly string[], id: string, on: boolean): string[] {
  const rest = ids.filter((x) => x !== id);
  return on ? [...rest, id] : rest;
}
