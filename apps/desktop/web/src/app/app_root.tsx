// The root component: registers the subscriptions, runs the start-up sequence and shows
// the screen of the current phase.
import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { closeToast, loadPlannerEvents, plannerStore } from "../features/planner";
import { loadVoiceNoteEvents } from "../features/voice_notes";
import { loadAiSuggestionEvents } from "../features/ai_suggestions";
import { kDelegatedKinds, registerDelegate, useSession, watchQuickReactions } from "../state";
import { Toast } from "../ui";
import { AppFrame } from "./app_frame";
import { gatewayListeners } from "./gateway_listeners";
import { integrations } from "./integrations";
import { sessionBoot } from "./session_boot";
import { slots } from "./slots";
import { StartupScreen } from "./startup_screen";
import { WindowControls } from "./window_controls";

export const kSplashMaxMs = 3_000;

registerDelegate([...kDelegatedKinds.planner], loadPlannerEvents);
registerDelegate([...kDelegatedKinds.voiceNotes], loadVoiceNoteEvents);
registerDelegate([...kDelegatedKinds.aiSuggestions], loadAiSuggestionEvents);

/**
 * The application of one user. The splash stays for at most 3 s after entering, counted from
 * here so that the consent gate's loading is included, while the first snapshot is on its
 * way; once the frame shows it stays for that user.
 */
function SignedIn() {
  const [enteredAt] = useState(() => Date.now());
  const [released, setReleased] = useState(false);
  const Gate = slots.consentGate;
  return (
    <Gate>
      <SplashOrFrame enteredAt={enteredAt} released={released} release={() => setReleased(true)} />
    </Gate>
  );
}

function SplashOrFrame({ enteredAt, released, release }: { enteredAt: number; released: boolean; release: () => void }) {
  const waiting = useSession((s) => s.onlineDevices === null && s.conn !== "disconnected" && s.connRetry === null);
  const [expired, setExpired] = useState(() => Date.now() - enteredAt >= kSplashMaxMs);
  useEffect(() => {
    if (released) return;
    const timer = setTimeout(() => setExpired(true), Math.max(0, enteredAt + kSplashMaxMs - Date.now()));
    return () => clearTimeout(timer);
  }, [enteredAt, released]);
  const show = released || !waiting || expired;
  useEffect(() => {
    if (show && !released) release();
  }, [show, released, release]);
  return show ? <AppFrame /> : <StartupScreen />;
}

function Toaster() {
  const toast = useStore(plannerStore, (s) => s.toast);
  return <Toast toast={toast} onClose={closeToast} />;
}

export function AppRoot() {
  const phase = useSession((s) => s.phase);
  const notice = useSession((s) => s.loginNotice);
  const userId = useSession((s) => s.me?.user.id ?? null);
  const gated = integrations.useStandaloneControls();
  useEffect(() => {
    const stops = [gatewayListeners(), ...integrations.subscriptions.map((subscribe) => subscribe()), watchQuickReactions()];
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
      <Toaster />
    </>
  );
}
