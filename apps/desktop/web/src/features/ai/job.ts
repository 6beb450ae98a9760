// The AI job runner and the small rules around it: poll delays, the Korean-text test and the
// translation target.
import { path, readText, restRequestKeepNulls, StorageKeys, writeText } from "../../state";

export interface AiJob {
  status: string;
  text?: string | null;
  activity?: string | null;
  note?: string | null;
  error?: string | null;
  cached?: boolean;
  sources?: { doc_id: string; title: string; section?: string | null }[];
}

const kFirstPollMs = 350;
const kPollStepMs = 100;
const kLastPollMs = 900;

/** The wait before poll `n` (0-based): 350, 450, … up to 900 ms. */
export const pollDelay = (n: number) => Math.min(kLastPollMs, kFirstPollMs + kPollStepMs * n);

/** Minutes west of UTC, as the AI jobs take the offset. */
export const jobOffset = (now = new Date()) => now.getTimezoneOffset();

export interface JobRun {
  /** Whether the caller still wants the job; checked before and after each poll. */
  wanted: () => boolean;
  onUpdate: (job: AiJob) => void;
  sleep?: (ms: number) => Promise<void>;
}

const defaultSleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Reads a job answer; anything else is a failed job rather than a throw later on. */
function asJob(value: unknown): AiJob {
  if (typeof value === "object" && value !== null && typeof (value as { status?: unknown }).status === "string") return value as AiJob;
  return { status: "failed", error: "잘못된 응답입니다." };
}

/** Starts a job and polls it until it is no longer running; "cancelled" when given up. */
export async function runAiJob(kind: string, body: Record<string, unknown>, run: JobRun): Promise<AiJob> {
  const sleep = run.sleep ?? defaultSleep;
  const started = await restRequestKeepNulls<{ job_id?: unknown }>("POST", "/ai/jobs", {
    body: { kind, ...body, tz_offset: jobOffset() },
  });
  const id = typeof started?.job_id === "string" ? started.job_id : null;
  if (!id) return { status: "failed", error: "잘못된 응답입니다." };
  const cancel = (): AiJob => {
    restRequestKeepNulls("DELETE", path`/ai/jobs/${id}`).catch(() => undefined);
    return { status: "cancelled" };
  };
  for (let n = 0; ; n++) {
    if (!run.wanted()) return cancel();
    const job = asJob(await restRequestKeepNulls("GET", path`/ai/jobs/${id}`));
    if (!run.wanted()) return cancel();
    run.onUpdate(job);
    if (job.status !== "running") return job;
    await sleep(pollDelay(n));
  }
}

/** More than half of the letters are Hangul syllables. */
export function isKorean(text: string): boolean {
  let letters = 0;
  let hangul = 0;
  for (const ch of text) {
    if (/\p{L}/u.test(ch)) {
      letters++;
      if (/[\uAC00-\uD7A3]/.test(ch)) hangul++;
    }
  }
  return letters > 0 && hangul * 2 > letters;
}

export function translateTarget(text: string): string {
  return isKorean(text) ? readText(StorageKeys.aiTranslateTo2) ?? "en" : readText(StorageKeys.aiTranslateTo) ?? "ko";
}

/** Remembers a chosen language for texts like this one (Korean chosen for Korean text is not kept). */
export function rememberTarget(text: string, code: string): void {
  if (isKorean(text)) {
    if (code !== "ko") writeText(StorageKeys.aiTranslateTo2, code);
  } else writeText(StorageKeys.aiTranslateTo, code);
}
