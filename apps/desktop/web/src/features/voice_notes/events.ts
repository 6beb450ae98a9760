import type { ServerEvent } from "../../state";
import { applyNoteEvent } from "./store";

/** Voice-note events from the gateway. */
export function applyEvent(event: ServerEvent): void {
  applyNoteEvent(event);
}
