// The one audio context of the page (remote audio is mixed through it, cues are synthesised
// on it) and the short sound cues.

export type Cue = "join" | "leave" | "peerJoin" | "peerLeave";

/** Notes (Hz at seconds), overall volume and lead time of each cue. */
export const kCues: Record<Cue, { notes: [number, number][]; volume: number; lead: number }> = {
  join: { notes: [[523.25, 0], [659.25, 0.09], [783.99, 0.18]], volume: 0.16, lead: 0.1 },
  leave: { notes: [[783.99, 0], [659.25, 0.09], [523.25, 0.18]], volume: 0.16, lead: 0.1 },
  peerJoin: { notes: [[659.25, 0], [880, 0.08]], volume: 0.1, lead: 0.02 },
  peerLeave: { notes: [[880, 0], [659.25, 0.08]], volume: 0.1, lead: 0.02 },
};

const kWaitForRunningMs = 2_500;

let shared: AudioContext | null = null;

/** The shared context, created on first use and again after it was closed; null without audio. */
export function sharedAudio(): AudioContext | null {
  if (shared && shared.state !== "closed") return shared;
  const Ctor = globalThis.AudioContext as typeof AudioContext | undefined;
  if (!Ctor) return null;
  try {
    shared = new Ctor();
  } catch {
    shared = null;
  }
  return shared;
}

/** Creates or resumes the shared context (a user gesture lets it run). */
export function wakeAudio(): void {
  const ctx = sharedAudio();
  if (ctx && ctx.state === "suspended") ctx.resume().catch(() => undefined);
}

/** Resumes the context on page show, focus, visibility change and any pointer press. */
export function watchAudioWake(): () => void {
  const wake = () => {
    if (shared && shared.state === "suspended") shared.resume().catch(() => undefined);
  };
  const targets: [EventTarget, string][] = [
    [window, "pageshow"],
    [window, "focus"],
    [document, "visibilitychange"],
    [window, "pointerdown"],
  ];
  for (const [t, name] of targets) t.addEventListener(name, wake, true);
  return () => {
    for (const [t, name] of targets) t.removeEventListener(name, wake, true);
  };
}

/** Routes the shared context to an output device where the platform allows choosing one. */
export async function routeOutput(deviceId: string): Promise<void> {
  const ctx = sharedAudio() as (AudioContext & { setSinkId?: (id: string) => Promise<void> }) | null;
  if (ctx?.setSinkId) await ctx.setSinkId(deviceId);
}

export function canChooseOutput(): boolean {
  const Ctor = globalThis.AudioContext as typeof AudioContext | undefined;
  return !!Ctor && "setSinkId" in Ctor.prototype;
}

function schedule(ctx: AudioContext, cue: Cue): void {
  const { notes, volume, lead } = kCues[cue];
  const start = ctx.currentTime + lead;
  const out = ctx.createGain();
  out.gain.value = volume;
  out.connect(ctx.destination);
  for (const [freq, at] of notes) {
    const t = start + at;
    const osc = ctx.createOscillator();
    const gain = ctx.createGain();
    osc.type = "sine";
    osc.frequency.value = freq;
    gain.gain.setValueAtTime(0.0001, t);
    gain.gain.exponentialRampToValueAtTime(1, t + 0.012);
    gain.gain.exponentialRampToValueAtTime(0.0001, t + 0.32);
    osc.connect(gain).connect(out);
    osc.start(t);
    osc.stop(t + 0.34);
  }
}

/**
 * Plays a cue; a context that is not running yet is given a moment to start, and the cue then
 * plays only if `wanted` still says so.
 */
export function voiceSoundCue(cue: Cue, wanted: () => boolean = () => true): void {
  const ctx = sharedAudio();
  if (!ctx) return;
  if (ctx.state === "running") {
    schedule(ctx, cue);
    return;
  }
  let done = false;
  const finish = () => {
    if (done) return;
    done = true;
    clearTimeout(timer);
    ctx.removeEventListener("statechange", onState);
    if (ctx.state === "running" && wanted()) schedule(ctx, cue);
  };
  const onState = () => {
    if (ctx.state === "running") finish();
  };
  const timer = setTimeout(finish, kWaitForRunningMs);
  ctx.addEventListener("statechange", onState);
}
