// The signed-in frame comes in its own chunk, with the features it installs: the start-up and
// the sign-in screen never load it. Subscriptions that those features add are started once they
// are installed, and gateway events that arrive before that reach their hooks afterwards.
import type { ServerEvent } from "../state";
import { integrations } from "./integrations";

const started: (() => void)[] = [];
let next = 0;
let active = false;
let early: ServerEvent[] | null = [];
let loading: Promise<typeof import("./signed_in")> | null = null;

/** Starts every subscription registered so far and not yet started (the root calls it once). */
export function startSubscriptions(): () => void {
  active = true;
  for (const subscribe of integrations.subscriptions.slice(next)) started.push(subscribe());
  next = integrations.subscriptions.length;
  return () => {
    active = false;
    started.splice(0).forEach((stop) => stop());
    next = 0;
  };
}

/** Hands an applied gateway event to the features' hooks, once they are installed. */
export function afterEvent(event: ServerEvent): void {
  if (early) early.push(event);
  else for (const react of integrations.afterEvent) react(event);
}

export function loadFrame(): Promise<typeof import("./signed_in")> {
  loading ??= import("./signed_in").then(
    (module) => {
      if (active) startSubscriptions();
      const pending = early ?? [];
      early = null;
      pending.forEach(afterEvent);
      return module;
    },
    (error: unknown) => {
      // Let the next attempt (a later render) try again; events wait meanwhile.
      loading = null;
      throw error;
    },
  );
  return loading;
}
