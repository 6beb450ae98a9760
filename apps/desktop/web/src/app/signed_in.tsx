// The application of one signed-in user: the consent gate, then the splash until the first
// snapshot (at most 3 s), then the frame. Loaded with the frame's features on entering.
import "../features/install_frame";
import { useEffect, useState } from "react";
import { useSession } from "../state";
import { StartupScreen } from "../ui";
import { AppFrame } from "./app_frame";
import { slots } from "./slots";

export const kSplashMaxMs = 3_000;

/**
 * The splash stays for at most 3 s after entering (`enteredAt`, taken when the phase changed,
 * so loading this chunk and the consent gate count), while the first snapshot is on its way;
 * once the frame shows it stays for that user.
 */
export default function SignedIn({ enteredAt }: { enteredAt: number }) {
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
