// The AI features: the assistant screen, and what the conversation screens use (status,
// translations, suggestions, the job runner).
import { slots } from "../../app/slots";
import { integrations } from "../../app/integrations";
import { lazyScreen } from "../../ui";
import { consentChanged, forgetFetchedSuggestions } from "./store";
import type { ChatProps } from "./assistant";

export {
  aiStore, loadStatus, consentChanged, translate, closeTranslation, ask, stop, redo, resetChat, runReport, closeReport,
  addSuggestion, removeSuggestion, fetchSuggestions, dismissSuggestion, acceptSuggestion, type AiStatus, type AiSuggestion,
} from "./store";
export { runAiJob, pollDelay, isKorean, translateTarget, rememberTarget, type AiJob } from "./job";

slots.views.ai = lazyScreen(() => import("./assistant"));
integrations.consentAnswered.push(consentChanged);
integrations.afterEvent.push((event) => {
  if (event.t === "ready") forgetFetchedSuggestions();
});

/** One assistant chat, for screens elsewhere (the library's questions, files). */
export const AiChat = lazyScreen<ChatProps>(() => import("./assistant").then((m) => ({ default: m.Chat })));
