// What every screen shares: the session store, actions, storage, permissions, requests.
export * from "./types";
export {
  sessionStore,
  getState,
  initialState,
  startSession,
  toLogin,
  setConn,
  setModal,
  setView,
  openPanel,
  setFolders,
  addEphemeral,
  dismissEphemeral,
  onSessionReset,
  kPageSize,
  kTypingMs,
  type SessionState,
  type Phase,
  type ConnStatus,
  type View,
  type Panel,
  type Modal,
  type Folders,
  type FolderRules,
  type FolderUsage,
  defaultFolders,
} from "./session_store";
export { reduceEvent, handlers as eventHandlers, isJoinedText, type EventEnv } from "./apply_event";
export {
  applyEvent,
  applyGatewayEvent,
  select,
  openThread,
  jumpTo,
  loadHistory,
  loadNewer,
  loadThread,
  loadChannelMembers,
  markRead,
  readThread,
  readTargets,
  readActivity,
  roomVisible,
  openDm,
  toggleReaction,
  watchQuickReactions,
  type ReadTargets,
} from "./actions";
export { hiddenDmStore, hiddenDms, blockStore, blocks } from "./dm_stores";
export { hooks, registerDelegate, kDelegatedKinds, type StoreHooks } from "./hooks";
export { mergeMessage, replaceMessage, replyPreview, readCounters, unreadMessages } from "./messages";
export { kFixedReactions, buildQuickReactions } from "./reactions";
export { restRequest, restRequestKeepNulls, plannerRequest, path, errorText, isFileMissing, isUuid, type Method, type RestOptions } from "./rest";
export { StorageKeys, readText, writeText, readJson, writeJson, isStringList, isObject } from "./storage";
export { profilePicture, isPicturePath } from "./avatars";
export * from "./permissions";
export { useSession } from "./use_session";
export { logout } from "./logout";
export { without } from "./maps";
export { navBadgeStore, setNavBadge } from "./nav_badges";
