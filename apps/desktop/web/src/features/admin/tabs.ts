// The tabs of the administration dialog and the permissions that show each.
import { hasAnyPermission, type PermissionName } from "../../state";

export interface AdminTab {
  id: string;
  label: string;
  any: PermissionName[];
}

export const kAdminTabs: readonly AdminTab[] = [
  { id: "members", label: "사원관리", any: ["MANAGE_USERS", "MANAGE_ROLES"] },
  { id: "roles", label: "역할", any: ["MANAGE_ROLES"] },
  { id: "groups", label: "사용자 그룹", any: ["MANAGE_GROUPS"] },
  { id: "org", label: "조직도", any: ["MANAGE_ORG"] },
  { id: "bots", label: "앱", any: ["MANAGE_APPS", "CREATE_APPS"] },
  { id: "scm", label: "저장소 승인", any: ["ADMINISTRATOR"] },
  { id: "reports", label: "채팅 신고", any: ["ADMINISTRATOR"] },
  { id: "server", label: "서버 설정", any: ["MANAGE_SERVER"] },
];

/** The bits that make the user panel offer the dialog. */
export const kAdminMenuBits: PermissionName[] = ["MANAGE_USERS", "MANAGE_ROLES", "MANAGE_GROUPS", "MANAGE_ORG", "MANAGE_APPS", "CREATE_APPS", "MANAGE_SERVER"];

// Tabs check the literal bits: an administrator holds every bit in `Me`.permissions already.
export const visibleTabs = (permissions: number | undefined) => kAdminTabs.filter((t) => hasAnyPermission(permissions, ...t.any));
