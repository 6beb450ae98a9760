// What the start-up and the frame call into for features built elsewhere. Each feature sets
// its entry when it is added; the defaults do nothing.
import type { ServerEvent } from "../state";

export const integrations = {
  /** The automatic start-up update; resolves when nothing is to be installed. */
  startupUpdate: (): Promise<void> => Promise.resolve(),
  /** Subscriptions registered by the root after the gateway's (tray badge, transfers, ...). */
  subscriptions: [] as (() => () => void)[],
  /** Gateway events that a feature reacts to after the store applied them. */
  afterEvent: [] as ((event: ServerEvent) => void)[],
  /** A hook: whether a full-window gate (the version gate) wants the standalone window controls. */
  useStandaloneControls: (): boolean => false,
  /** Called by the consent gate when the stored answer about external AI changes. */
  consentAnswered: [] as ((ai: boolean | null) => void)[],
  /** Rings in a direct conversation: "start a call" from a person's card, a call button. */
  startCall: (_channelId: string): void => undefined,
  /** Opens the voice note a message link names; false for any other link. */
  openVoiceNote: (_href: string): boolean => false,
};
