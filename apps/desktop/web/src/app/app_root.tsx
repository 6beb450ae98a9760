// The root component: registers the subscriptions, runs the start-up sequence and shows
// the screen of the current phase.
import { lazy, Suspense, useEffect, useState } from "react";
import { loadPlannerEvents } from "../features/planner";
import { loadAiSuggestionEvents } from "../features/ai_suggestions";
import { kDelegatedKinds, registerDelegate, useSession, watchQuickReactions } from "../state";
import { StartupScreen, ToastHost } from "../ui";
import { loadFrame, startSubscriptions } from "./frame_loader";
import { gatewayListeners } from "./gateway_listeners";
import { integrations } from "./integrations";
import { sessionBoot } from "./session_boot";
import { slots } from "./slots";
import { WindowControls } from "./window_controls";

registerDelegate([...kDelegatedKinds.planner], loadPlannerEvents);
// The voice notes come with the frame; their events load that code when the first one arrives.
registerDelegate([...kDelegatedKinds.voiceNotes], () => import("../features/voice_notes").then((m) => m.loadVoiceNoteEvents()));
registerDelegate([...kDelegatedKinds.aiSuggestions], loadAiSuggestionEvents);

const SignedInFrame = lazy(loadFrame);

/** One user's application; the time of entering is taken here, before the frame's code arrives. */
function SignedIn() {
  const [enteredAt] = useState(() => Date.now());
  return (
    <Suspense fallback={<StartupScreen />}>
      <SignedInFrame enteredAt={enteredAt} />
    </Suspense>
  );
}

export function AppRoot() {
  const phase = useSession((s) => s.phase);
  const notice = useSession((s) => s.loginNotice);
  const userId = useSession((s) => s.me?.user.id ?? null);
  const gated = integrations.useStandaloneControls();
  useEffect(() => {
    const stops = [gatewayListeners(), startSubscriptions(), watchQuickReactions()];
    void sessionBoot();
    return () => stops.forEach((stop) => stop());
  }, []);
  const SignIn = slots.signIn;
  const Update = slots.updateScreen;
  return (
    <>
      {phase === "boot" && <StartupScreen />}
      {phase === "login" && <SignIn notice={notice} />}
      {phase === "app" && userId && <SignedIn key={userId} />}
      <Update />
      <WindowControls standalone={phase !== "app" || gated} />
      <ToastHost />
    </>
  );
}
