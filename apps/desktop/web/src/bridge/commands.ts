// One method per native command, each building exactly the argument object the command
// table expects. Nothing here logs arguments: sign-in secrets and REST bodies pass through.
import { Channel, wire, type InvokeOptions } from "./wire";

export function invoke<T = unknown>(name: string, args?: Record<string, unknown>, options?: InvokeOptions): Promise<T> {
  return wire().invoke<T>(name, args, options);
}

export interface ListOptions {
  before?: string | null;
  after?: string | null;
  around?: string | null;
}

export interface SendOptions {
  replyTo?: string | null;
  threadId?: string | null;
  alsoInChannel?: boolean;
}

export type VisibilityQuestion = [string, boolean];

export const CommandBridge = {
  notificationStatus: (request = false) => invoke("notification_status", { request }),
  openNotificationSettings: () => invoke<null>("open_notification_settings"),
  testNotification: () => invoke<null>("test_notification"),
  setTrayUnread: (count: number) => invoke<null>("set_tray_unread", { count }),
  saveOrgExport: (args: Record<string, unknown>) => invoke<boolean>("save_org_export", args),
  restoreSession: () => invoke("restore_session"),
  login: (
    serverUrl: string,
    login: string,
    password: string,
    autoLogin: boolean,
    visibility: Channel<VisibilityQuestion>,
    otp: string | null = null,
    newPassword: string | null = null,
  ) =>
    // The code and the new password are sent only on the steps that ask for them.
    invoke("login", {
      serverUrl,
      login,
      password,
      autoLogin,
      visibility,
      ...(otp === null ? {} : { otp }),
      ...(newPassword === null ? {} : { newPassword }),
    }),
  logout: () => invoke<null>("logout"),
  sendTyping: (channelId: string) => invoke<null>("send_typing", { channelId }),
  reconnectNow: () => invoke<null>("reconnect_now"),
  listMessages: (channelId: string, options: ListOptions = {}) =>
    invoke("list_messages", {
      channelId,
      before: options.before ?? null,
      after: options.after ?? null,
      around: options.around ?? null,
    }),
  sendMessage: (channelId: string, content: string, options: SendOptions = {}) =>
    invoke("send_message", {
      channelId,
      content,
      replyTo: options.replyTo ?? null,
      threadId: options.threadId ?? null,
      alsoInChannel: options.alsoInChannel ?? false,
    }),
  editMessage: (channelId: string, messageId: string, content: string) =>
    invoke("edit_message", { channelId, messageId, content }),
  deleteMessage: (channelId: string, messageId: string) => invoke<null>("delete_message", { channelId, messageId }),
  createChannel: (req: unknown) => invoke("create_channel", { req }),
  updateChannel: (channelId: string, req: unknown) => invoke("update_channel", { channelId, req }),
  deleteChannel: (channelId: string) => invoke<null>("delete_channel", { channelId }),
  openDm: (userId: string) => invoke("open_dm", { userId }),
  listOverwrites: (channelId: string) => invoke("list_overwrites", { channelId }),
  setOverwrite: (channelId: string, kind: string, targetId: string, allow: number, deny: number) =>
    invoke<null>("set_overwrite", { channelId, kind, targetId, allow, deny }),
  deleteOverwrite: (channelId: string, kind: string, targetId: string) =>
    invoke<null>("delete_overwrite", { channelId, kind, targetId }),
  listWebhooks: (channelId: string) => invoke("list_webhooks", { channelId }),
  createWebhook: (channelId: string, name: string) => invoke("create_webhook", { channelId, name }),
  deleteWebhook: (webhookId: string) => invoke<null>("delete_webhook", { webhookId }),
  voiceJoin: (channelId: string) => invoke("voice_join", { channelId }),
  createUser: (req: unknown) => invoke("create_user", { req }),
  updateUser: (userId: string, req: unknown) => invoke("update_user", { userId, req }),
  setUserRoles: (userId: string, roleIds: string[]) => invoke("set_user_roles", { userId, roleIds }),
  createBot: (req: unknown) => invoke("create_bot", { req }),
  createRole: (req: unknown) => invoke("create_role", { req }),
  updateRole: (roleId: string, req: unknown) => invoke("update_role", { roleId, req }),
  deleteRole: (roleId: string) => invoke<null>("delete_role", { roleId }),
  clientConfig: () => invoke("client_config"),
  pickFiles: () => invoke("pick_files"),
  forgetFiles: (tokens: string[]) => invoke<null>("forget_files", { tokens }),
  previewPicked: (token: string) => invoke<ArrayBuffer>("preview_picked", { token }),
  downloadAttachment: (attachment: unknown, library = false, noticeId: string | null = null) =>
    invoke<string>("download_attachment", { attachment, library, noticeId }),
  previewDocument: (attachmentId: string, library = false, noticeId: string | null = null) =>
    invoke<ArrayBuffer>("preview_document", { attachmentId, library, noticeId }),
  p2pReceive: (ownerId: string, file: unknown) => invoke<string>("p2p_receive", { ownerId, file }),
  p2pShared: () => invoke<string[]>("p2p_shared"),
  p2pUnshare: (offerId: string) => invoke<null>("p2p_unshare", { offerId }),
  p2pRestart: (target: unknown) => invoke<string | null>("p2p_restart", { target }),
  p2pUpload: (offerId: string) => invoke<null>("p2p_upload", { offerId }),
  p2pCloudReceive: (ownerId: string, file: unknown) => invoke<null>("p2p_cloud_receive", { ownerId, file }),
  p2pCloudCancel: (offerId: string) => invoke<boolean>("p2p_cloud_cancel", { offerId }),
  cancelTransfer: (transferId: string) => invoke<null>("cancel_transfer", { transferId }),
  openDownload: (transferId: string) => invoke<null>("open_download", { transferId }),
  revealDownload: (transferId: string) => invoke<null>("reveal_download", { transferId }),
  buildInfo: () => invoke("build_info"),
  checkUpdate: () => invoke("check_update"),
  installUpdate: () => invoke<null>("install_update"),
  qrStart: (serverUrl: string) => invoke("qr_start", { serverUrl }),
  qrPoll: (serverUrl: string, pollKey: string, visibility: Channel<VisibilityQuestion>) =>
    invoke("qr_poll", { serverUrl, pollKey, visibility }),
  chooseLoginVisibility: (id: string, invisible: boolean | null) => invoke<null>("choose_login_visibility", { id, invisible }),
};
