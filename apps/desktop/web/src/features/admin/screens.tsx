// The lazily loaded half of the feature: every dialog and panel with its style sheet.
import "./admin.css";
export { ChannelSettingsDialog, DeleteChannelDialog } from "./channel_settings";
export { CategoryDialog, DeleteCategoryDialog, MoveCategoryDialog } from "./category";
export { CreateChannelDialog } from "./create_channel";
export { InviteDialog, MemberList, ModeratorsBlock } from "./members";
export { ParticipantModeration } from "./voice_policy";
export { AppsTab } from "./apps";
export { ScmApprovalQueue } from "./integrations";
