// Server records as the interface reads them; fields no screen names are carried unchanged.
export type Id = string;
export type PermissionSet = number;

export interface User {
  id: Id;
  username: string;
  display_name: string;
  avatar_url?: string | null;
  is_bot?: boolean;
}

export interface Me {
  user: User;
  email?: string;
  role_ids?: Id[];
  permissions: PermissionSet;
  invisible?: boolean;
  visibility_revision?: number;
}

export interface UserStatus {
  emoji: string;
  text: string;
  expires_at: string | null;
}

export interface Profile {
  job_grade?: string | null;
  title?: string | null;
  department?: string | null;
  org_unit_id?: Id | null;
  email?: string | null;
  status?: UserStatus | null;
  away?: boolean;
  dnd_until?: string | null;
  dnd_schedule?: { start: string; end: string } | null;
  [key: string]: unknown;
}

export interface Member {
  user: User;
  role_ids: Id[];
  online: boolean;
  auto_away?: boolean;
  is_disabled?: boolean;
  profile?: Profile;
}

export interface Membership {
  starred?: boolean;
  muted?: boolean;
  notify_all?: boolean;
  section_id?: Id | null;
}

export interface Channel {
  id: Id;
  kind: "text" | "voice" | "dm";
  name: string;
  topic?: string | null;
  position?: number;
  is_private?: boolean;
  org_unit_id?: Id | null;
  recipients?: User[];
  my_permissions: PermissionSet;
  membership?: Membership | null;
  category_id?: Id;
}

export interface Role {
  id: Id;
  name: string;
  color: number | null;
  position: number;
  permissions: PermissionSet;
  is_default: boolean;
  managed_by?: Id | null;
}

export interface ReadState {
  channel_id: Id;
  last_read_id: Id | null;
  last_message_id: Id | null;
  mention_count: number;
  unread_count?: number | null;
}

export interface Attachment {
  id: Id;
  filename: string;
  content_type: string;
  size: number;
  retention?: { expires_at: string; extensions: number } | null;
}

export interface ReplyPreview {
  author_id: Id | null;
  author_name: string;
  excerpt: string;
  thread_id: Id | null;
}

export interface Message {
  id: Id;
  channel_id: Id;
  author: { user_id?: Id | null; webhook_id?: Id | null; name: string; avatar_url?: string | null; is_bot?: boolean };
  content: string;
  embeds?: { title?: string | null; description?: string | null }[];
  mentions?: Id[];
  mention_everyone?: boolean;
  mention_here?: boolean;
  reply_to?: Id | null;
  reply_preview?: ReplyPreview | null;
  attachments?: Attachment[];
  p2p_files?: { offer_id: Id; filename: string }[];
  created_at?: string;
  edited_at?: string | null;
  thread_id?: Id | null;
  also_in_channel?: boolean;
  thread?: { reply_count: number; last_reply_at: string | null; participant_ids: Id[] } | null;
  reactions?: { emoji: string; count: number; user_ids: Id[] }[];
  deleted?: boolean;
  chat_tool?: { kind: string; version?: number; [key: string]: unknown } | null;
  [key: string]: unknown;
}

export interface VoiceParticipant {
  channel_id: Id;
  user_id: Id;
  joined_at: string;
}

export interface ChannelModeration {
  channel_id: Id;
  voice_approval?: boolean;
  voice_waiting?: boolean;
  owner_id?: Id | null;
  moderators: Id[];
  blocks: { user_id: Id; mic: boolean; camera: boolean }[];
}

export interface Section {
  id: Id;
  name: string;
  position: number;
}

export type Category = Section;

export interface UserGroup {
  id: Id;
  handle: string;
  name: string;
  description?: string | null;
  member_ids: Id[];
}

export interface OrgUnit {
  id: Id;
  parent_id?: Id | null;
  name: string;
  position: number;
  leader_id?: Id | null;
}

export interface Keyed {
  id: Id;
  [key: string]: unknown;
}

export interface ReadyPayload {
  me: Me;
  channels: Channel[];
  members: Member[];
  online_devices?: Record<Id, string[]>;
  roles: Role[];
  voice: VoiceParticipant[];
  channel_moderation?: ChannelModeration[];
  reads: ReadState[];
  dm_receipts?: Record<Id, Id>;
  sections: Section[];
  categories?: Category[];
  groups: UserGroup[];
  org_units: OrgUnit[];
  commands: unknown[];
  saved: Keyed[];
  scheduled: Keyed[];
  unread_threads: Id[];
  thread_badges?: Record<Id, [Id, number]>;
  activity_unseen?: number;
}

export interface ServerEvent {
  t: string;
  d?: unknown;
}
