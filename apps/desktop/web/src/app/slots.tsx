// Named places for the screens that other work provides. A feature puts its component in
// its slot when it is added (lazily, when it loads on first use); until then the slot draws
// an empty, named placeholder.
import type { ComponentType, ReactNode } from "react";
import type { Message } from "../state";

const placeholders = new Map<string, ComponentType<never>>();

// One component per name, so an empty slot keeps its identity across renders.
function placeholder<P>(name: string): ComponentType<P> {
  let Empty = placeholders.get(name);
  if (!Empty) {
    const component = () => <div className="slot-empty" data-slot={name} />;
    component.displayName = `Slot(${name})`;
    placeholders.set(name, (Empty = component));
  }
  return Empty as ComponentType<P>;
}

/** The empty place of a slot whose screen is on its way; it keeps the slot's room in the layout. */
export const slotPlaceholder = (name: string): ReactNode => {
  const Empty = placeholder<Record<string, never>>(name);
  return <Empty />;
};

export interface Slots {
  signIn: ComponentType<{ notice: string | null }>;
  /** Wraps the application until the terms are settled. */
  consentGate: ComponentType<{ children: ReactNode }>;
  updateScreen: ComponentType<Record<string, never>>;
  sidebar: ComponentType<Record<string, never>>;
  conversation: ComponentType<{ channelId: string }>;
  /** Above the timeline of a conversation. */
  conversationHeader: ComponentType<{ channelId: string }>;
  /** Below the timeline; `hidden` while a multi-selection is active (kept mounted). */
  composer: ComponentType<{ channelId: string; hidden: boolean }>;
  /** Over the whole conversation view, for dropped files. */
  fileDropOverlay: ComponentType<{ channelId: string }>;
  searchView: ComponentType<Record<string, never>>;
  notificationBanner: ComponentType<Record<string, never>>;
  unreadButton: ComponentType<Record<string, never>>;
  /** The top bar's entry to the assistant panel. */
  assistantButton: ComponentType<Record<string, never>>;
  callPrompt: ComponentType<Record<string, never>>;
  /** Wraps a channel's chat: the voice room page takes over where the room is shown. */
  voiceRoom: ComponentType<{ channelId: string; children: ReactNode }>;
  /** The current voice room's bar below the sidebar. */
  voiceStatus: ComponentType<Record<string, never>>;
  /** The voice-room or call button of a conversation header. */
  voiceHeaderButton: ComponentType<{ channelId: string }>;
  /** The participants under a voice channel's sidebar row (and a text channel's room mark). */
  voiceSidebarRow: ComponentType<{ channelId: string }>;
  fileSendDialog: ComponentType<Record<string, never>>;
  /** The attachments and file offers under a message's content. */
  messageFiles: ComponentType<{ message: Message }>;
  transferList: ComponentType<Record<string, never>>;
  /** The block control of a person's profile card. */
  blockControl: ComponentType<{ userId: string; name: string }>;
  /** The signed-in user's panel at the bottom of the sidebar. */
  userPanel: ComponentType<Record<string, never>>;
  /** Tabs of the administration dialog that other areas provide, by tab id ("bots", "scm"). */
  adminTabs: Record<string, ComponentType<Record<string, never>>>;
  /** Main views by `view.kind` ("activity", "threads", "saved", ...). */
  views: Record<string, ComponentType<Record<string, never>>>;
  /** Side panels by `panel.kind`. */
  panels: Record<string, ComponentType<{ panel: Record<string, unknown> }>>;
  /** Dialogs by `modal.kind`. */
  modals: Record<string, ComponentType<{ modal: Record<string, unknown>; onClose: () => void }>>;
}

// Until the sign-in screen exists, its slot still says why the user was sent there.
const SignInPlaceholder = ({ notice }: { notice: string | null }) => (
  <div className="slot-empty" data-slot="sign-in">
    {notice && (
      <p className="login-notice" role="alert">
        {notice}
      </p>
    )}
  </div>
);

const PassThrough = ({ children }: { children: ReactNode }) => <>{children}</>;
const Nothing = () => null;

export const slots: Slots = {
  signIn: SignInPlaceholder,
  consentGate: PassThrough,
  updateScreen: Nothing,
  sidebar: placeholder("sidebar"),
  conversation: placeholder("conversation"),
  conversationHeader: placeholder("conversation-header"),
  composer: placeholder("composer"),
  fileDropOverlay: Nothing,
  searchView: placeholder("search"),
  notificationBanner: Nothing,
  unreadButton: Nothing,
  assistantButton: Nothing,
  callPrompt: Nothing,
  voiceRoom: PassThrough,
  voiceStatus: Nothing,
  voiceHeaderButton: Nothing,
  voiceSidebarRow: Nothing,
  fileSendDialog: Nothing,
  messageFiles: Nothing,
  transferList: Nothing,
  blockControl: Nothing,
  userPanel: Nothing,
  adminTabs: {},
  views: {},
  panels: {},
  modals: {},
};

type ViewSlot = Slots["views"][string];
type PanelSlot = Slots["panels"][string];
type ModalSlot = Slots["modals"][string];

export const viewSlot = (kind: string): ViewSlot => slots.views[kind] ?? placeholder(`view-${kind}`);
export const panelSlot = (kind: string): PanelSlot => slots.panels[kind] ?? placeholder(`panel-${kind}`);
export const modalSlot = (kind: string): ModalSlot => slots.modals[kind] ?? placeholder(`modal-${kind}`);
