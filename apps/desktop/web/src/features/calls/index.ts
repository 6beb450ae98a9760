// Direct voice calls: the invitation store, its events and the prompt.
import { integrations } from "../../app/integrations";
import { slots } from "../../app/slots";
import { onSessionReset, type ServerEvent } from "../../state";
import { CallPromptSlot } from "./slot";
import { applyInvite, checkIncoming, resetCalls, ring, watchCalls } from "./store";

export { callStore, ring, answer, endPrompt, type CallInvite, type CallState } from "./store";

function onEvent(event: ServerEvent): void {
  if (event.t === "dm_call") applyInvite(event.d);
  else if (event.t === "ready") void checkIncoming();
}

slots.callPrompt = CallPromptSlot;
integrations.startCall = (channelId) => void ring(channelId);
integrations.afterEvent.push(onEvent);
integrations.subscriptions.push(watchCalls);
onSessionReset(resetCalls);
