import type { ServerEvent } from "../../state";

/** Suggestion events: nothing is shown until the suggestion screens exist. */
export function applyEvent(_event: ServerEvent): void {}
