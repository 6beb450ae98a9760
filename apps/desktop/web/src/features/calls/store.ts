// Direct-call invitations: ringing, answering, declining, the time limits and the clean-up.
import { createStore } from "zustand/vanilla";
import { blockStore, errorText, getState as session, isObject, openPanel, path, restRequest, select, type Id } from "../../state";
import { voice, voiceSoundCue, voiceStore, wakeAudio } from "../voice";
import { T } from "./texts";

export type CallStatus = "ringing" | "accepted" | "declined" | "ended";

export interface CallInvite {
  id: Id;
  channel_id: Id;
  caller_id: Id;
  callee_id: Id;
  status: CallStatus;
}

export type CallPhase = "outgoing" | "incoming" | "answering";

export interface CallState {
  pending: { invite: CallInvite; phase: CallPhase } | null;
  sending: Id | null;
}

export const kPromptTimeoutMs = 60_000;
export const kPollMs = 2_500;
export const kRingMs = 3_000;
export const kNoPeerMs = 35_000;

export const callStore = createStore<CallState>(() => ({ pending: null, sending: null }));
const get = () => callStore.getState();

const kStatuses = new Set<unknown>(["ringing", "accepted", "declined", "ended"]);

/** An invitation as the server sends it; anything else is ignored. */
export function asInvite(value: unknown): CallInvite | null {
  if (!isObject(value)) return null;
  const { id, channel_id, caller_id, callee_id, status } = value;
  if (![id, channel_id, caller_id, callee_id].every((v) => typeof v === "string" && v !== "")) return null;
  if (!kStatuses.has(status)) return null;
  return value as unknown as CallInvite;
}

const callPath = (invite: { channel_id: Id; id: Id }) => path`/channels/${invite.channel_id}/voice/calls/${invite.id}`;

function hangUp(invite: { channel_id: Id; id: Id }, decline: boolean): void {
  restRequest("DELETE", callPath(invite), { query: { decline } }).catch(() => undefined);
}

const me = () => session().me?.user.id ?? null;

// --- do-not-disturb ---

function minutes(hhmm: string): number | null {
  const m = /^(\d{1,2}):(\d{2})$/.exec(hhmm);
  return m ? Number(m[1]) * 60 + Number(m[2]) : null;
}

/** Whether a daily window {start, end} ("HH:MM") holds the given local time; it may run over midnight. */
export function inDailyWindow(window: { start: string; end: string }, now: Date): boolean {
  const start = minutes(window.start);
  const end = minutes(window.end);
  if (start === null || end === null) return false;
  const t = now.getHours() * 60 + now.getMinutes();
  return start <= end ? start <= t && t < end : t >= start || t < end;
}

export function inDoNotDisturb(now: Date = new Date()): boolean {
  const id = me();
  const profile = id ? session().members[id]?.profile : undefined;
  if (!profile) return false;
  if (profile.dnd_until && Date.parse(profile.dnd_until) > now.getTime()) return true;
  return profile.dnd_schedule ? inDailyWindow(profile.dnd_schedule, now) : false;
}

// --- prompt timers ---

let timers: ReturnType<typeof setTimeout>[] = [];
let intervals: ReturnType<typeof setInterval>[] = [];

function stopTimers(): void {
  for (const t of timers) clearTimeout(t);
  for (const t of intervals) clearInterval(t);
  timers = [];
  intervals = [];
}

function startTimers(invite: CallInvite, phase: CallPhase): void {
  stopTimers();
  timers.push(setTimeout(() => endPrompt(true), kPromptTimeoutMs));
  intervals.push(
    setInterval(() => {
      restRequest<{ d?: unknown } | null>("GET", callPath(invite)).then(
        (answer) => {
          const current = asInvite(isObject(answer) ? answer.d : null);
          if (current && current.status !== "ringing") applyInvite(current);
        },
        () => undefined,
      );
    }, kPollMs),
  );
  if (phase === "incoming" && !session().channels[invite.channel_id]?.membership?.muted) {
    const ring = () => {
      const p = get().pending;
      if (p?.invite.id === invite.id && p.phase === "incoming" && !inDoNotDisturb()) voiceSoundCue("peerJoin");
    };
    ring();
    intervals.push(setInterval(ring, kRingMs));
  }
}

function setPending(pending: CallState["pending"]): void {
  const before = get().pending;
  callStore.setState({ pending });
  if (!pending) stopTimers();
  else if (before?.invite.id !== pending.invite.id || (before.phase === "outgoing") !== (pending.phase === "outgoing")) {
    startTimers(pending.invite, pending.phase);
  }
}

// --- operations ---

/** Rings the other member of a direct conversation. */
export async function ring(channelId: Id): Promise<void> {
  const s = get();
  if (s.sending || s.pending) return;
  const v = voiceStore.getState();
  if (v.channelId) {
    if (v.channelId === channelId) select(channelId);
    else voice.setNotice(T.busy);
    return;
  }
  wakeAudio();
  callStore.setState({ sending: channelId });
  try {
    const answer = await restRequest<{ d?: unknown } | null>("POST", path`/channels/${channelId}/voice/calls`);
    const invite = asInvite(isObject(answer) ? answer.d : null);
    if (!invite) throw new Error("잘못된 응답입니다.");
    if (get().sending !== channelId || invite.caller_id !== me()) {
      hangUp(invite, false);
      return;
    }
    setPending({ invite, phase: "outgoing" });
  } catch (e) {
    voice.setNotice(errorText(e));
  } finally {
    callStore.setState({ sending: null });
  }
}

/** Applies an invitation from an event, a poll or the incoming-call check. */
export function applyInvite(value: unknown): void {
  const invite = asInvite(value);
  if (!invite) return;
  const { pending } = get();
  const v = voiceStore.getState();
  if (invite.status === "ringing") {
    if (invite.callee_id !== me() || pending?.invite.id === invite.id || v.callId === invite.id) return;
    if (v.channelId || pending || blockStore.getState().blocked[invite.caller_id]) {
      hangUp(invite, true);
      return;
    }
    setPending({ invite, phase: "incoming" });
    return;
  }
  if (invite.status === "ended" && v.callId === invite.id) void voice.leave();
  if (pending?.invite.id !== invite.id) return;
  if (invite.status === "accepted") {
    if (pending.phase === "outgoing") enterCall(invite);
    else if (pending.phase === "incoming") setPending(null);
    return;
  }
  const mine = pending.phase === "outgoing";
  setPending(null);
  if (mine) voice.setNotice(invite.status === "declined" ? T.declined : T.ended);
}

export async function answer(): Promise<void> {
  const p = get().pending;
  if (!p || p.phase !== "incoming") return;
  wakeAudio();
  setPending({ invite: p.invite, phase: "answering" });
  try {
    await restRequest("PUT", callPath(p.invite));
    if (get().pending?.invite.id === p.invite.id) enterCall(p.invite);
    else hangUp(p.invite, false);
  } catch (e) {
    if (get().pending?.invite.id !== p.invite.id) return;
    setPending(null);
    voice.setNotice(errorText(e));
  }
}

function enterCall(invite: CallInvite): void {
  setPending(null);
  if (!session().channels[invite.channel_id] || voiceStore.getState().channelId) {
    hangUp(invite, false);
    voice.setNotice(T.cannotConnect);
    return;
  }
  openPanel(null);
  select(invite.channel_id);
  void voice.join(invite.channel_id, invite.id);
}

/** Closes the prompt: by the user (cancel or decline on the server) or by the time limit. */
export function endPrompt(timedOut = false): void {
  const p = get().pending;
  callStore.setState({ sending: null });
  setPending(null);
  if (!p) return;
  if (!timedOut) hangUp(p.invite, p.phase !== "outgoing");
  else if (p.phase === "outgoing") {
    hangUp(p.invite, false);
    voice.setNotice(T.noAnswer);
  }
}

/** The call that rang while this client was away. */
export async function checkIncoming(): Promise<void> {
  try {
    const answer = await restRequest<{ d?: unknown } | null>("GET", "/users/@me/voice/calls/incoming");
    if (isObject(answer)) applyInvite(answer.d);
  } catch {
    // A failed check just shows no prompt.
  }
}

// --- in the call ---

let noPeerTimer: ReturnType<typeof setTimeout> | null = null;

function otherMemberConnected(channelId: Id): boolean {
  const room = voiceStore.getState().room;
  const others = new Set((session().channels[channelId]?.recipients ?? []).map((u) => u.id).filter((id) => id !== me()));
  return room?.remotes().some((p) => others.has(p.identity)) ?? false;
}

/** Ends calls nobody answers in the room and removes finished calls on the server. */
export function watchCalls(): () => void {
  let previous = voiceStore.getState();
  const unsubscribe = voiceStore.subscribe((v) => {
    const before = previous;
    previous = v;
    if (v.callId === before.callId) return;
    if (before.callId && before.channelId) hangUp({ channel_id: before.channelId, id: before.callId }, false);
    if (noPeerTimer) clearTimeout(noPeerTimer);
    noPeerTimer = null;
    const { callId, channelId } = v;
    if (callId && channelId) {
      noPeerTimer = setTimeout(() => {
        noPeerTimer = null;
        if (voiceStore.getState().callId !== callId || otherMemberConnected(channelId)) return;
        void voice.leave();
        voice.setNotice(T.noPeer);
      }, kNoPeerMs);
    }
  });
  return () => {
    unsubscribe();
    if (noPeerTimer) clearTimeout(noPeerTimer);
    noPeerTimer = null;
  };
}

export function resetCalls(): void {
  stopTimers();
  callStore.setState({ pending: null, sending: null }, true);
}
