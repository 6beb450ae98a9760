// The named permission bits and the checks on permission sets. Sets are unsigned 64-bit
// integers carried as JSON numbers; JS bit operators are 32-bit (bit 31 turns negative,
// bits 32–34 are lost), so every operation goes through BigInt.
import type { ChannelModeration, Id, Member, Role } from "./types";

export const PermissionBits = {
  ADMINISTRATOR: 0,
  MANAGE_CHANNELS: 1,
  MANAGE_ROLES: 2,
  MANAGE_USERS: 3,
  MANAGE_WEBHOOKS: 4,
  MANAGE_MESSAGES: 5,
  MANAGE_GROUPS: 6,
  MANAGE_ORG: 7,
  MANAGE_APPS: 8,
  MANAGE_SERVER: 9,
  VIEW_CHANNEL: 10,
  SEND_MESSAGES: 11,
  MENTION_EVERYONE: 12,
  ATTACH_FILES: 13,
  ADD_REACTIONS: 14,
  SEND_IN_THREADS: 15,
  SHARE_P2P: 16,
  USE_APPS: 17,
  MANAGE_APPROVAL_FORMS: 18,
  MANAGE_LEAVE: 19,
  CONNECT: 20,
  SPEAK: 21,
  VIDEO: 22,
  SCREEN_SHARE: 23,
  CREATE_CHANNELS: 24,
  CREATE_PRIVATE_CHANNELS: 25,
  START_DMS: 26,
  USE_AI: 27,
  MANAGE_KNOWLEDGE: 28,
  VIEW_AI_USAGE: 29,
  MANAGE_NOTICES: 30,
  CREATE_PRIVATE_VOICE: 31,
  APPEAR_OFFLINE: 32,
  USE_MCP: 33,
  CREATE_APPS: 34,
} as const;

export type PermissionName = keyof typeof PermissionBits;

/** The value of a bit, 2 to the power of its number, as a JSON-safe number. */
export function bitValue(name: PermissionName): number {
  return 2 ** PermissionBits[name];
}

export type GroupId = "workspace" | "channel" | "message" | "file" | "voice" | "ai";

export interface CatalogEntry {
  bit: PermissionName;
  label: string;
  desc: string;
  channel: boolean;
  group: GroupId;
}

const e = (bit: PermissionName, label: string, desc: string, channel: boolean, group: GroupId): CatalogEntry => ({
  bit,
  label,
  desc,
  channel,
  group,
});

// Display order of the editors (group by group), not bit order.
export const permissionCatalog: readonly CatalogEntry[] = [
  e("ADMINISTRATOR", "관리자", "모든 권한. 채널 설정도 무시합니다.", false, "workspace"),
  e("APPEAR_OFFLINE", "오프라인으로 표시", "모든 기기의 접속 상태를 숨기고 메시지를 주고받기", false, "workspace"),
  e("MANAGE_USERS", "계정 관리", "입사·퇴사·재입사, 계정 정지, 비밀번호 초기화, 직함·연락처 수정", false, "workspace"),
  e("MANAGE_ROLES", "역할 관리", "역할 만들기·수정, 구성원에게 역할 부여 (내가 가진 권한까지만)", false, "workspace"),
  e("MANAGE_GROUPS", "사용자 그룹 관리", "@개발팀 같은 멘션 그룹 만들기·수정", false, "workspace"),
  e("MANAGE_ORG", "조직도 관리", "부서 만들기·이동·삭제, 조직장 지정, 구성원 부서 배치", false, "workspace"),
  e("MANAGE_APPS", "앱 관리", "앱 설치 요청 승인·반려·해제, 모든 앱의 설정·토큰 관리", false, "workspace"),
  e("CREATE_APPS", "앱 만들기", "내 앱(봇)을 만들고 설정. 앱 관리 권한이 있는 사람이 승인해야 활동", false, "workspace"),
  e("MANAGE_APPROVAL_FORMS", "결재 양식 관리", "전자결재 양식과 필수 결재선 설정", false, "workspace"),
  e("MANAGE_LEAVE", "연차 관리", "직원별 연차 부여·조정 및 휴가 사용 현황 조회", false, "workspace"),
  e("MANAGE_NOTICES", "공지사항 관리", "전사 공지 등록·수정·삭제 및 중요 공지 상단 고정", false, "workspace"),
  e("MANAGE_SERVER", "서버 설정", "P2P 서버 경유 사용 여부와 한도 등 워크스페이스 설정", false, "workspace"),
  e("CREATE_CHANNELS", "공개 채널 만들기", "누구나 찾아 참여할 수 있는 채팅·음성 채널", false, "channel"),
  e("CREATE_PRIVATE_CHANNELS", "비공개 채팅 채널 만들기", "초대한 사람만 볼 수 있는 채팅 채널", false, "channel"),
  e("MANAGE_CHANNELS", "채널 관리", "채널 이름·설명 수정, 삭제, 채널 권한 설정, 구성원 초대·내보내기", true, "channel"),
  e("MANAGE_WEBHOOKS", "웹훅 관리", "채널 대화 외부 자동 전송, 수신 웹훅 관리, GitLab 구독", true, "channel"),
  e("MANAGE_MESSAGES", "메시지 관리", "다른 사람의 메시지 삭제", true, "channel"),
  e("VIEW_CHANNEL", "채널 보기", "채널을 보고 메시지를 읽기", true, "message"),
  e("SEND_MESSAGES", "메시지 보내기", "채널에 새 메시지 쓰기", true, "message"),
  e("SEND_IN_THREADS", "주제에 글 쓰기", "메시지에 이어지는 주제 대화에 답글 쓰기", true, "message"),
  e("MENTION_EVERYONE", "@channel 멘션", "@channel / @everyone / @here 로 모두에게 알림", true, "message"),
  e("ADD_REACTIONS", "반응 추가", "메시지에 이모지 반응 달기", true, "message"),
  e("USE_APPS", "앱 명령 사용", "봇·앱이 제공하는 슬래시 명령 실행", true, "message"),
  e("START_DMS", "DM 시작", "새 1:1 대화 열기 (이미 있는 대화와 상대가 먼저 연 대화는 그대로 쓸 수 있음)", false, "message"),
  e("ATTACH_FILES", "파일 업로드", "서버에 파일을 올려 공유", true, "file"),
  e("SHARE_P2P", "P2P 파일 보내기", "서버에 저장하지 않고 내 PC에서 바로 보내기", true, "file"),
  e("CREATE_PRIVATE_VOICE", "비공개 음성 채널 만들기", "초대한 사람과 음성·영상 통화를 할 수 있는 채널", false, "voice"),
  e("CONNECT", "음성 채널 참여", "음성 채널·음성대화에 들어가기", true, "voice"),
  e("SPEAK", "말하기", "마이크 사용", true, "voice"),
  e("VIDEO", "카메라", "화상 송출", true, "voice"),
  e("SCREEN_SHARE", "화면 공유", "", true, "voice"),
  e("USE_MCP", "AI 도구 연결 (MCP)", "Claude·Cursor 같은 AI 도구에 개인 MCP 키로 내 계정 권한을 위임", false, "ai"),
  e("USE_AI", "AI 비서 사용", "번역·글 다듬기·요약·질문·파일 분석·AI 회의록", false, "ai"),
  e("MANAGE_KNOWLEDGE", "지식 베이스 관리", "직원들이 AI에게 물어볼 문서 올리기·수정·삭제", false, "ai"),
  e("VIEW_AI_USAGE", "AI 사용량 보기", "기능별·사람별 AI 사용량", false, "ai"),
];

export const permissionGroups: readonly { id: GroupId; heading: string }[] = [
  { id: "workspace", heading: "워크스페이스 관리" },
  { id: "channel", heading: "채널" },
  { id: "message", heading: "메시지" },
  { id: "file", heading: "파일" },
  { id: "voice", heading: "음성 · 화상" },
  { id: "ai", heading: "AI 비서" },
];

const kLabels = new Map(permissionCatalog.map((entry) => [entry.bit as string, entry.label]));

export function permissionLabel(name: string): string | undefined {
  return kLabels.get(name);
}

function big(set: number | null | undefined): bigint {
  if (typeof set !== "number" || !Number.isSafeInteger(set) || set < 0) return 0n;
  return BigInt(set);
}

function mask(bits: (PermissionName | number)[]): bigint {
  let m = 0n;
  for (const b of bits) m |= typeof b === "number" ? big(b) : 1n << BigInt(PermissionBits[b]);
  return m;
}

/** True when every bit of `required` (a set, or bit names) is in `set`; an absent set is 0. */
export function hasPermission(set: number | null | undefined, required: number | PermissionName): boolean {
  const m = mask([required]);
  return (big(set) & m) === m;
}

export function hasAnyPermission(set: number | null | undefined, ...bits: PermissionName[]): boolean {
  return (big(set) & mask(bits)) !== 0n;
}

/** The set with one bit added or removed, as a JSON number. */
export function withPermission(set: number | null | undefined, bit: PermissionName, on: boolean): number {
  const m = mask([bit]);
  return Number(on ? big(set) | m : big(set) & ~m);
}

export interface PermissionGroup {
  id: GroupId;
  heading: string;
  entries: CatalogEntry[];
}

export function groupedPermissions(filter: (entry: CatalogEntry) => boolean = () => true): PermissionGroup[] {
  return permissionGroups
    .map((g) => ({ ...g, entries: permissionCatalog.filter((entry) => entry.group === g.id && filter(entry)) }))
    .filter((g) => g.entries.length > 0);
}

const kRefusal = /^missing permission: ([A-Z_]+)$/;

/** The Korean sentence for a server refusal, or undefined for any other message. */
export function permissionDeniedText(message: string): string | undefined {
  const m = kRefusal.exec(message);
  if (!m) return undefined;
  const label = m[1] === undefined ? undefined : permissionLabel(m[1]);
  return label === undefined ? "이 작업을 할 권한이 없습니다." : `'${label}' 권한이 없습니다. 워크스페이스 관리자에게 요청하세요.`;
}

export const ChannelLevel = { none: 0, moderator: 1, owner: 2, admin: 3 } as const;
export type ChannelLevelName = keyof typeof ChannelLevel;

export const channelLevelLabel: Record<ChannelLevelName, string | null> = {
  admin: "전체 관리자",
  owner: "방장",
  moderator: "관리자",
  none: null,
};

export function channelRole(mod: ChannelModeration | undefined, userId: Id, isAdmin: boolean): ChannelLevelName {
  if (isAdmin) return "admin";
  if (mod?.owner_id && mod.owner_id === userId) return "owner";
  if (mod?.moderators?.includes(userId)) return "moderator";
  return "none";
}

/** What the permission checks read from the session store. */
export interface PermissionView {
  me: { user: { id: Id }; permissions: number } | null;
  channels: Record<Id, { kind: string; my_permissions: number } | undefined>;
  channelMod: Record<Id, ChannelModeration | undefined>;
  members: Record<Id, Member | undefined>;
  roles: Record<Id, Role | undefined>;
}

export function myChannelLevel(s: PermissionView, channelId: Id): number {
  const channel = s.channels[channelId];
  if (!channel || channel.kind === "dm" || !s.me) return 0;
  return ChannelLevel[channelRole(s.channelMod[channelId], s.me.user.id, hasPermission(channel.my_permissions, "MANAGE_CHANNELS"))];
}

function memberIsChannelAdmin(s: PermissionView, userId: Id): boolean {
  const member = s.members[userId];
  if (!member) return false;
  const roles = Object.values(s.roles).filter(
    (r): r is Role => r !== undefined && (r.is_default || (member.role_ids ?? []).includes(r.id)),
  );
  return roles.some((r) => hasAnyPermission(r.permissions, "ADMINISTRATOR", "MANAGE_CHANNELS"));
}

export function memberChannelRole(s: PermissionView, channelId: Id, userId: Id): ChannelLevelName {
  const channel = s.channels[channelId];
  if (channel?.kind === "dm") return "none";
  return channelRole(s.channelMod[channelId], userId, memberIsChannelAdmin(s, userId));
}

export interface ModerationAbilities {
  mod: ChannelModeration | undefined;
  role: ChannelLevelName;
  block: ChannelModeration["blocks"][number] | undefined;
  canModerateVoice: boolean;
  canAppoint: boolean;
  canRemove: boolean;
}

export function moderationAbilities(s: PermissionView, channelId: Id, userId: Id): ModerationAbilities {
  const mod = s.channelMod[channelId];
  const role = memberChannelRole(s, channelId, userId);
  const block = mod?.blocks?.find((b) => b.user_id === userId);
  const channel = s.channels[channelId];
  const none = { mod, role, block, canModerateVoice: false, canAppoint: false, canRemove: false };
  if (!channel || channel.kind === "dm" || !s.me || s.me.user.id === userId) return none;
  const mine = myChannelLevel(s, channelId);
  const theirs = ChannelLevel[role];
  const outranks = mine > 0 && mine > theirs;
  return {
    ...none,
    canModerateVoice: channel.kind === "voice" && outranks,
    canAppoint: mine >= 2 && theirs < 2,
    canRemove: channel.kind === "text" && outranks,
  };
}

export function canDeleteMessage(s: PermissionView, channelId: Id, authorId: Id | null | undefined): boolean {
  if (s.me && authorId && authorId === s.me.user.id) return true;
  if (hasPermission(s.channels[channelId]?.my_permissions, "MANAGE_MESSAGES")) return true;
  const mine = myChannelLevel(s, channelId);
  const theirs = authorId ? ChannelLevel[memberChannelRole(s, channelId, authorId)] : 0;
  return mine > 0 && mine > theirs;
}

export function canMoveVoiceMember(s: PermissionView, sourceId: Id, userId: Id, targetId: Id): boolean {
  const source = s.channels[sourceId];
  const target = s.channels[targetId];
  if (!source || !target || target.kind !== "voice" || sourceId === targetId) return false;
  if (!hasPermission(target.my_permissions, "CONNECT")) return false;
  if (s.me && s.me.user.id === userId) return true;
  const mine = myChannelLevel(s, sourceId);
  return mine > 0 && mine > ChannelLevel[memberChannelRole(s, sourceId, userId)];
}
