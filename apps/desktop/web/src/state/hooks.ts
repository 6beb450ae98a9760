// Late-bound links to features that other work fills in (channel folders, the voice room,
// the delegated event modules). The defaults keep the store working on its own.
import type { Channel, Id, ServerEvent } from "./types";

export interface StoreHooks {
  /** Counts one use of a joined text channel for today (channel folders). */
  countChannelUse: (channelId: Id) => void;
  /** Synchronises the folder usage with the channel list after it changed. */
  syncFolders: (channels: Record<Id, Channel>) => void;
  /** Whether a voice room without its chat covers the main area for that channel. */
  voiceCoversChat: (channelId: Id) => boolean;
  /** Whether a voice call is running (the connection dialog mentions it). */
  inVoiceCall: () => boolean;
  /** Leaves the voice room, if any. */
  leaveVoice: () => Promise<void>;
  /** Loads the channel folders of a user (on sign-in). */
  loadFolders: (server: string, userId: Id) => void;
}

export const hooks: StoreHooks = {
  countChannelUse: () => undefined,
  syncFolders: () => undefined,
  voiceCoversChat: () => false,
  inVoiceCall: () => false,
  leaveVoice: () => Promise.resolve(),
  loadFolders: () => undefined,
};

export type Delegate = (event: ServerEvent) => void;
type DelegateLoader = () => Promise<{ applyEvent: Delegate }>;

const delegates = new Map<string, DelegateLoader>();
const loaded = new Map<DelegateLoader, Promise<Delegate>>();

/** Routes event kinds to a module that is imported on first use. */
export function registerDelegate(kinds: string[], loader: DelegateLoader): void {
  for (const kind of kinds) delegates.set(kind, loader);
}

export function delegateEvent(event: ServerEvent): boolean {
  const loader = delegates.get(event.t);
  if (!loader) return false;
  let module = loaded.get(loader);
  if (!module) {
    module = loader().then((m) => m.applyEvent);
    loaded.set(loader, module);
  }
  module.then(
    (apply) => apply(event),
    (error: unknown) => console.error("event module failed to load", event.t, error),
  );
  return true;
}

export const kDelegatedKinds = {
  voiceNotes: ["voice_note_update", "voice_note_line"],
  aiSuggestions: ["ai_suggestion", "ai_suggestion_closed"],
  planner: ["calendar_sync", "task_upsert", "task_remove", "project_upsert", "project_remove", "gtd_reviewed"],
} as const;
