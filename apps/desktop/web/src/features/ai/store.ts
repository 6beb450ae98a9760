// `aiStore`: the AI status, translations, thread summaries, reports, assistant chats and the
// suggestions found in messages. Jobs run through `runAiJob`; only the latest run of a chat
// or report applies its updates.
import { createStore } from "zustand/vanilla";
import { errorText, path, restRequestKeepNulls } from "../../state";
import { runAiJob, translateTarget, type AiJob } from "./job";

export interface AiStatus {
  enabled: boolean;
  languages: { code: string; name: string }[];
  can_manage_knowledge: boolean;
  can_view_usage: boolean;
  voice_notes: boolean;
  suggestions: boolean;
}

export interface AiSuggestion {
  id: string;
  message_id: string;
  channel_id: string;
  kind: "task" | "event";
  title: string;
  due_date?: string | null;
  starts_at?: string | null;
  ends_at?: string | null;
  all_day: boolean;
  location?: string | null;
  attendee_ids: string[];
}

export interface Exchange {
  question: string;
  answer: AiJob | null;
  pending: boolean;
}

export interface AiState {
  status: AiStatus | null;
  translations: Record<string, { text: string | null; target: string; error: string | null }>;
  chats: Record<string, Exchange[]>;
  reports: Record<string, AiJob | null>;
  suggestions: Record<string, AiSuggestion>;
  fetchedChannels: Record<string, true>;
}

const kOff: AiStatus = { enabled: false, languages: [], can_manage_knowledge: false, can_view_usage: false, voice_notes: false, suggestions: false };

const initial = (): AiState => ({ status: null, translations: {}, chats: {}, reports: {}, suggestions: {}, fetchedChannels: {} });

export const aiStore = createStore<AiState>(initial);

// Raised by every reset, so an answer meant for the previous user is dropped.
let epoch = 0;
// The signed-in user's answer about external AI processing (null until the gate knows it).
let consent: boolean | null = null;

function readStatus(v: unknown): AiStatus {
  if (typeof v !== "object" || v === null) return kOff;
  const r = v as Record<string, unknown>;
  return {
    enabled: r.enabled === true,
    languages: Array.isArray(r.languages)
      ? r.languages.filter((l): l is { code: string; name: string } => typeof l?.code === "string" && typeof l?.name === "string")
      : [],
    can_manage_knowledge: r.can_manage_knowledge === true,
    can_view_usage: r.can_view_usage === true,
    voice_notes: r.voice_notes === true,
    suggestions: r.suggestions === true,
  };
}

let statusLoad: Promise<AiStatus> | null = null;

/** Loads the status once; a failure, or a user who refused external AI, counts as everything off. */
export function loadStatus(force = false): Promise<AiStatus> {
  if (consent === false) {
    if (aiStore.getState().status !== kOff) aiStore.setState({ status: kOff });
    return Promise.resolve(kOff);
  }
  if (!statusLoad || force) {
    const mine = epoch;
    statusLoad = restRequestKeepNulls<unknown>("GET", "/ai/status").then(readStatus, () => kOff).then((s) => {
      if (mine === epoch && consent !== false) aiStore.setState({ status: s });
      return s;
    });
  }
  return statusLoad;
}

/** The user's answer about external AI processing: a changed answer loads the status again;
 * a refusal turns every AI offer and suggestion off at once. */
export function consentChanged(ai: boolean | null): void {
  if (ai === consent) return;
  consent = ai;
  if (ai === false) {
    statusLoad = null;
    aiStore.setState({ status: kOff, suggestions: {}, fetchedChannels: {} });
    return;
  }
  void loadStatus(true);
}

/** Forgets everything of the signed-in user (sign-out, another user): chats, reports,
 * translations, suggestions and the status; running jobs are abandoned. */
export function resetAi(): void {
  epoch++;
  consent = null;
  statusLoad = null;
  runs.clear();
  aiStore.setState(initial(), true);
}

// ---- runs ---------------------------------------------------------------------------------

const runs = new Map<string, number>();
let nextRun = 1;

function startRun(key: string): () => boolean {
  const id = nextRun++;
  runs.set(key, id);
  return () => runs.get(key) === id;
}

export function stopRun(key: string): void {
  runs.delete(key);
}

const history = (list: Exchange[]) =>
  list.filter((e) => !e.pending && e.answer?.status === "done").flatMap((e) => [
    { role: "user", text: e.question },
    { role: "assistant", text: e.answer?.text ?? "" },
  ]);

function setChat(key: string, change: (list: Exchange[]) => Exchange[]) {
  aiStore.setState((s) => ({ chats: { ...s.chats, [key]: change(s.chats[key] ?? []) } }));
}

const patchLast = (key: string, answer: AiJob, pending: boolean) =>
  setChat(key, (list) => list.map((e, i) => (i === list.length - 1 ? { ...e, answer, pending } : e)));

const kFileHistory = 20;

export const kStoppedWithText = "여기까지 쓰고 멈췄습니다";
export const kStopped = "중단했습니다";

/** Asks a question in a chat ("channel:{id}", "all", "kb", "file:{id}"); one at a time. */
export async function ask(key: string, kind: string, body: Record<string, unknown>, question: string, options: { fresh?: boolean; maxHistory?: number } = {}): Promise<void> {
  const list = aiStore.getState().chats[key] ?? [];
  if (list.some((e) => e.pending)) return;
  let earlier = history(list);
  if (options.maxHistory) earlier = earlier.slice(-options.maxHistory);
  setChat(key, (l) => [...l, { question, answer: null, pending: true }]);
  const wanted = startRun(key);
  let last: AiJob | null = null;
  try {
    const { defaultPrompt, ...rest } = body;
    // A file's first question equal to its first suggestion asks for the default answer.
    const payload = kind === "file"
      ? { ...rest, prompt: earlier.length === 0 && question === defaultPrompt ? null : question, history: earlier.slice(-kFileHistory), fresh: options.fresh === true }
      : { ...rest, question, history: earlier };
    const job = await runAiJob(kind, payload, {
      wanted,
      onUpdate: (j) => {
        last = j;
        patchLast(key, j, j.status === "running");
      },
    });
    if (job.status === "cancelled") patchLast(key, { ...(last ?? {}), status: "cancelled", note: (last as AiJob | null)?.text ? kStoppedWithText : kStopped }, false);
  } catch (e) {
    patchLast(key, { status: "failed", error: errorText(e) }, false);
  }
}

export function stop(key: string): void {
  stopRun(key);
}

/** Asks the last question again, without the cached answer. */
export function redo(key: string, kind: string, body: Record<string, unknown>): Promise<void> {
  const list = aiStore.getState().chats[key] ?? [];
  const lastQ = list.at(-1);
  if (!lastQ || lastQ.pending) return Promise.resolve();
  setChat(key, (l) => l.slice(0, -1));
  return ask(key, kind, body, lastQ.question, { fresh: true });
}

export function resetChat(key: string): void {
  stopRun(key);
  aiStore.setState((s) => ({ chats: { ...s.chats, [key]: [] } }));
}

/** A report (catch-up, weekly report, briefing preview, thread summary); a new run replaces the old. */
export async function runReport(key: string, kind: string, body: Record<string, unknown>): Promise<void> {
  const wanted = startRun(`report:${key}`);
  aiStore.setState((s) => ({ reports: { ...s.reports, [key]: { status: "running" } } }));
  try {
    const job = await runAiJob(kind, body, {
      wanted,
      onUpdate: (j) => aiStore.setState((s) => ({ reports: { ...s.reports, [key]: j } })),
    });
    if (wanted()) aiStore.setState((s) => ({ reports: { ...s.reports, [key]: job } }));
  } catch (e) {
    if (wanted()) aiStore.setState((s) => ({ reports: { ...s.reports, [key]: { status: "failed", error: errorText(e) } } }));
  }
}

export function closeReport(key: string): void {
  stopRun(`report:${key}`);
  aiStore.setState((s) => ({ reports: Object.fromEntries(Object.entries(s.reports).filter(([k]) => k !== key)) }));
}

// ---- translation --------------------------------------------------------------------------

export async function translate(messageId: string, text: string, target = translateTarget(text)): Promise<void> {
  aiStore.setState((s) => ({ translations: { ...s.translations, [messageId]: { text: null, target, error: null } } }));
  try {
    const r = await restRequestKeepNulls<{ text?: unknown }>("POST", "/ai/translate", { body: { message_id: messageId, target } });
    const out = typeof r?.text === "string" ? r.text : "";
    aiStore.setState((s) => (s.translations[messageId]?.target === target ? { translations: { ...s.translations, [messageId]: { text: out, target, error: null } } } : s));
  } catch (e) {
    aiStore.setState((s) => (s.translations[messageId]?.target === target ? { translations: { ...s.translations, [messageId]: { text: null, target, error: `번역하지 못했습니다: ${errorText(e)}` } } } : s));
  }
}

export function closeTranslation(messageId: string): void {
  aiStore.setState((s) => ({ translations: Object.fromEntries(Object.entries(s.translations).filter(([k]) => k !== messageId)) }));
}

// ---- suggestions --------------------------------------------------------------------------

function readSuggestion(v: unknown): AiSuggestion | null {
  if (typeof v !== "object" || v === null) return null;
  const r = v as Record<string, unknown>;
  if (typeof r.id !== "string" || typeof r.message_id !== "string" || typeof r.channel_id !== "string") return null;
  return {
    id: r.id, message_id: r.message_id, channel_id: r.channel_id,
    kind: r.kind === "event" ? "event" : "task",
    title: typeof r.title === "string" ? r.title : "",
    due_date: typeof r.due_date === "string" ? r.due_date : null,
    starts_at: typeof r.starts_at === "string" ? r.starts_at : null,
    ends_at: typeof r.ends_at === "string" ? r.ends_at : null,
    all_day: r.all_day === true,
    location: typeof r.location === "string" ? r.location : null,
    attendee_ids: Array.isArray(r.attendee_ids) ? r.attendee_ids.filter((x): x is string => typeof x === "string") : [],
  };
}

/** Adds a suggestion unless its message already has one. */
export function addSuggestion(v: unknown): void {
  const s = readSuggestion(v);
  if (!s) return;
  const all = aiStore.getState().suggestions;
  if (Object.values(all).some((x) => x.message_id === s.message_id && x.id !== s.id)) return;
  aiStore.setState({ suggestions: { ...all, [s.id]: s } });
}

export function removeSuggestion(id: string): void {
  aiStore.setState((s) => ({ suggestions: Object.fromEntries(Object.entries(s.suggestions).filter(([k]) => k !== id)) }));
}

/** A channel's suggestions, fetched once until the gateway reconnects. */
export async function fetchSuggestions(channelId: string): Promise<void> {
  const status = await loadStatus();
  if (!status.suggestions || aiStore.getState().fetchedChannels[channelId]) return;
  aiStore.setState((s) => ({ fetchedChannels: { ...s.fetchedChannels, [channelId]: true } }));
  const mine = epoch;
  try {
    const list = await restRequestKeepNulls<unknown>("GET", "/ai/suggestions", { query: { channel_id: channelId } });
    if (mine !== epoch || consent === false) return;
    for (const v of Array.isArray(list) ? list : []) addSuggestion(v);
  } catch {
    aiStore.setState((s) => ({ fetchedChannels: Object.fromEntries(Object.entries(s.fetchedChannels).filter(([k]) => k !== channelId)) }));
  }
}

export const forgetFetchedSuggestions = () => aiStore.setState({ fetchedChannels: {} });

/** Dismissing removes at once; the server's answer does not matter. */
export function dismissSuggestion(id: string): void {
  removeSuggestion(id);
  restRequestKeepNulls("POST", path`/ai/suggestions/${id}/dismiss`).catch(() => undefined);
}

export async function acceptSuggestion(id: string): Promise<void> {
  await restRequestKeepNulls("POST", path`/ai/suggestions/${id}/accept`);
  removeSuggestion(id);
}

export { kOff as kAiOff };
