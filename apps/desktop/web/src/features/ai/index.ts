// The AI features: the assistant screen, and what the conversation screens use (status,
// translations, suggestions, the job runner).
import { slots } from "../../app/slots";
import { integrations } from "../../app/integrations";
import { lazyScreen, lazySlot } from "../../ui";
import { onSessionReset, sessionStore } from "../../state";
import { consentChanged, fetchSuggestions, forgetFetchedSuggestions, loadStatus, resetAi } from "./store";
import type { ChatProps } from "./chat";
import { AssistantButton } from "./entries";

export {
  aiStore, kAiOff, loadStatus, consentChanged, translate, closeTranslation, ask, stop, redo, resetChat, runReport, closeReport,
  addSuggestion, removeSuggestion, fetchSuggestions, dismissSuggestion, acceptSuggestion, type AiStatus, type AiSuggestion,
} from "./store";
export { runAiJob, pollDelay, isKorean, translateTarget, rememberTarget, type AiJob } from "./job";

slots.panels.ai = lazySlot(() => import("./assistant"));
slots.assistantButton = AssistantButton;
integrations.consentAnswered.push(consentChanged);
onSessionReset(resetAi);
integrations.afterEvent.push((event) => {
  if (event.t === "ready") {
    forgetFetchedSuggestions();
    // Messages show their AI places only once the status says AI is on.
    void loadStatus();
  }
});
// Opening a conversation fetches its suggestions (once per connection; the store keeps count).
integrations.subscriptions.push(() =>
  sessionStore.subscribe((s, before) => {
    if (s.activeId && (s.activeId !== before.activeId || (s.view.kind === "channel" && before.view.kind !== "channel"))) void fetchSuggestions(s.activeId).catch(() => undefined);
  }),
);

/** One assistant chat, for screens elsewhere (the library's questions, files). */
export const AiChat = lazyScreen<ChatProps>(() => import("./chat").then((m) => ({ default: m.Chat })));
export { AskFileButton as AiAskFile } from "./entries";

/** The AI additions around messages and the composer, loaded on first use. */
export const AiTranslation = lazyScreen<{ messageId: string; text: string }>(() => import("./message_extras").then((m) => ({ default: m.Translation })));
export const AiSuggestionCard = lazyScreen<{ messageId: string }>(() => import("./message_extras").then((m) => ({ default: m.SuggestionCard })));
export const AiThreadSummary = lazyScreen<{ channelId: string; rootId: string }>(() => import("./message_extras").then((m) => ({ default: m.ThreadSummary })));
export const AiComposeAssistant = lazyScreen<{ text: string; onReplace: (t: string) => void }>(() => import("./message_extras").then((m) => ({ default: m.ComposeAssistant })));
