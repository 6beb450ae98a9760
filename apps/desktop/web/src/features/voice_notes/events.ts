import type { ServerEvent } from "../../state";

/** Voice-note events: nothing is shown until the voice-note screens exist. */
export function applyEvent(_event: ServerEvent): void {}
