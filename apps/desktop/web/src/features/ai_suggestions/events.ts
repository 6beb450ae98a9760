import type { ServerEvent } from "../../state";
import { addSuggestion, removeSuggestion } from "../ai";

/** Suggestions found in messages arrive and close as gateway events. */
export function applyEvent(event: ServerEvent): void {
  if (event.t === "ai_suggestion") addSuggestion(event.d);
  else if (event.t === "ai_suggestion_closed") {
    const d = event.d as { id?: unknown; suggestion_id?: unknown } | null;
    const id = typeof d?.id === "string" ? d.id : typeof d?.suggestion_id === "string" ? d.suggestion_id : null;
    if (id) removeSuggestion(id);
  }
}
