// The voice-note parts of the voice screens: banners, the control with its menu, live
// captions, the gallery tile and the note viewer.
import { useEffect, useMemo, useRef, useState } from "react";
import { useStore } from "zustand";
import { hasPermission, setModal, useSession, type Id } from "../../state";
import { Avatar, Modal } from "../../ui";
import { voiceStore } from "../voice";
import {
  captionText,
  groupTurns,
  loadAiStatus,
  loadNote,
  onLine,
  syncNote,
  setCaptionLang,
  setCaptions,
  setSpeakLang,
  startNote,
  stopNote,
  summarizeNote,
  voiceNoteStore,
  type VoiceNote,
  type VoiceNoteLine,
} from "./store";
import { T } from "./texts";

const useNotes = <R,>(select: (s: ReturnType<typeof voiceNoteStore.getState>) => R): R => useStore(voiceNoteStore, select);

function useNote(channelId: Id): VoiceNote | null {
  const enabled = useNotes((s) => s.ai?.voice_notes === true);
  const note = useNotes((s) => s.byChannel[channelId]);
  return enabled && note ? note : null;
}

export function elapsedText(ms: number): string {
  const total = Math.max(0, Math.floor(ms / 1_000));
  const h = Math.floor(total / 3_600);
  const m = Math.floor((total % 3_600) / 60);
  const s = total % 60;
  const two = (n: number) => String(n).padStart(2, "0");
  return h > 0 ? `${h}:${two(m)}:${two(s)}` : `${two(m)}:${two(s)}`;
}

export function CallBanner({ channelId }: { channelId: Id }) {
  const note = useNote(channelId);
  const members = useSession((s) => s.members);
  const recording = useNotes((s) => s.recording);
  useStore(voiceStore, (s) => s.version);
  const micOn = useStore(voiceStore, (s) => s.room?.local.isMicrophoneEnabled ?? false);
  if (!note || (note.status !== "live" && note.status !== "summarizing")) return null;
  if (note.status === "summarizing") {
    return (
      <div className="voice-note-banner summarizing">
        <strong>{T.bannerTitle}</strong>
        {T.summarizing}
      </div>
    );
  }
  const by = note.started_by ? members[note.started_by]?.user.display_name : null;
  const mine = recording ? T.meRecording : micOn ? T.meConnecting : T.meMuted;
  return (
    <div className="voice-note-banner" role="status">
      <strong>{T.bannerTitle}</strong>
      {T.bannerRecording}
      {by && T.bannerBy(by)}
      <span className="voice-note-me">{mine}</span>
    </div>
  );
}

export function LobbyBanner({ channelId }: { channelId: Id }) {
  const note = useNote(channelId);
  useEffect(() => {
    void loadAiStatus().then(() => {
      if (voiceNoteStore.getState().ai?.voice_notes) void syncNote(channelId);
    });
  }, [channelId]);
  if (note?.status !== "live") return null;
  return <div className="voice-note-banner lobby">{T.lobby}</div>;
}

export function GalleryTile({ channelId }: { channelId: Id }) {
  const note = useNote(channelId);
  const [now, setNow] = useState(() => Date.now());
  const [flash, setFlash] = useState(false);
  const live = note?.status === "live";
  useEffect(() => {
    if (!live) return;
    const timer = setInterval(() => setNow(Date.now()), 1_000);
    return () => clearInterval(timer);
  }, [live]);
  useEffect(() => {
    if (!note) return;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const stop = onLine((line) => {
      if (line.note_id !== note.id) return;
      setFlash(true);
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => setFlash(false), 900);
    });
    return () => {
      stop();
      if (timer) clearTimeout(timer);
    };
  }, [note]);
  if (!note || (note.status !== "live" && note.status !== "summarizing")) return null;
  return (
    <div className={`voice-tile voice-note-tile ${flash ? "flash" : ""}`}>
      <strong>{T.bannerTitle}</strong>
      <span>{live ? T.tileListening(elapsedText(now - Date.parse(note.started_at))) : T.tileWriting}</span>
    </div>
  );
}

export function Captions({ channelId, compact = false }: { channelId: Id; compact?: boolean }) {
  const note = useNote(channelId);
  const on = useNotes((s) => s.captions);
  const lines = useNotes((s) => (note ? s.lines[note.id] : undefined));
  const state = useNotes((s) => s);
  const members = useSession((s) => s.members);
  const end = useRef<HTMLDivElement>(null);
  const turns = useMemo(() => groupTurns(lines ?? [], (l) => captionText(l, state)), [lines, state]);
  const shown = turns.slice(compact ? -2 : -30);
  useEffect(() => end.current?.scrollIntoView?.({ block: "end" }), [shown.length]);
  if (!note || note.status !== "live" || !on) return null;
  return (
    <div className="voice-captions" aria-live="polite">
      {shown.length === 0 && <p className="hint">{T.captionsEmpty}</p>}
      {shown.map((t) => {
        const name = (t.userId && members[t.userId]?.user.display_name) || T.unknownSpeaker;
        return (
          <div key={t.lineIds[0]} className="voice-caption">
            <Avatar userId={t.userId ?? ""} name={name} size={22} />
            <strong>{name}</strong>
            <span>{t.text}</span>
          </div>
        );
      })}
      <div ref={end} />
    </div>
  );
}

/** The speaking languages: one entry per base code, regional names without their brackets. */
export function speakLanguages(languages: { code: string; name: string }[]): { code: string; name: string }[] {
  const seen = new Set<string>();
  const out: { code: string; name: string }[] = [];
  for (const l of languages) {
    const base = l.code.split("-")[0] ?? l.code;
    if (seen.has(base)) continue;
    seen.add(base);
    out.push({ code: base, name: l.name.replace(/\s*\(.*\)\s*$/, "") });
  }
  return out;
}

export function Control({ channelId }: { channelId: Id }) {
  const note = useNote(channelId);
  const enabled = useNotes((s) => s.ai?.voice_notes === true);
  const busy = useNotes((s) => s.busy);
  const error = useNotes((s) => s.error);
  const captions = useNotes((s) => s.captions);
  const captionLang = useNotes((s) => s.captionLang);
  const speakLang = useNotes((s) => s.speakLang);
  const languages = useNotes((s) => s.ai?.languages) ?? kNoLanguages;
  const canConnect = useSession((s) => hasPermission(s.channels[channelId]?.my_permissions, "CONNECT"));
  const [open, setOpen] = useState(false);
  if (!enabled) return null;
  const live = note?.status === "live";
  const disabled = !canConnect || busy || note?.status === "summarizing";
  return (
    <span className="voice-note-control">
      <button type="button" className="voice-btn note" disabled={disabled} onClick={() => setOpen(!open)}>
        {T.callIn}
      </button>
      {open && !live && (
        <div className="voice-note-invite" role="dialog" aria-label={T.callIn}>
          <p>
            {T.inviteLead}
            <b>{T.inviteBold}</b>
            {T.inviteTail}
          </p>
          <p className="hint">{T.inviteNote}</p>
          <button type="button" onClick={() => setOpen(false)}>
            {T.cancel}
          </button>
          <button
            type="button"
            className="primary"
            disabled={busy}
            onClick={() => {
              setOpen(false);
              void startNote(channelId);
            }}
          >
            {T.start}
          </button>
        </div>
      )}
      {open && live && note && (
        <div className="menu voice-note-menu" role="menu" aria-label={T.menuTitle}>
          <h4>{T.menuTitle}</h4>
          <label>
            <input type="checkbox" checked={captions} onChange={(e) => setCaptions(e.target.checked)} /> {T.captions}
          </label>
          <label>
            {T.captionLang}
            <select value={captionLang} onChange={(e) => setCaptionLang(e.target.value)}>
              <option value="">{T.asSpoken}</option>
              {languages.map((l) => (
                <option key={l.code} value={l.code}>
                  {l.name}
                </option>
              ))}
            </select>
          </label>
          <label>
            {T.speakLang}
            <select value={speakLang} onChange={(e) => setSpeakLang(e.target.value)}>
              <option value="">{T.companyDefault}</option>
              <option value="auto">{T.detect}</option>
              {speakLanguages(languages).map((l) => (
                <option key={l.code} value={l.code}>
                  {l.name}
                </option>
              ))}
            </select>
          </label>
          <button type="button" onClick={() => setModal({ kind: "voiceNote", noteId: note.id })}>
            {T.showRecord}
          </button>
          <button
            type="button"
            className="danger"
            onClick={() => {
              setOpen(false);
              void stopNote(note.id);
            }}
          >
            {T.stop}
          </button>
        </div>
      )}
      {error && <span className="voice-error">{error}</span>}
    </span>
  );
}

const kNoLanguages: { code: string; name: string }[] = [];

function offset(line: VoiceNoteLine, note: VoiceNote): string {
  const total = Math.max(0, Math.floor((Date.parse(line.spoken_at) - Date.parse(note.started_at)) / 1_000));
  return `[${String(Math.floor(total / 60)).padStart(2, "0")}:${String(total % 60).padStart(2, "0")}]`;
}

function copy(text: string): void {
  void navigator.clipboard?.writeText(text).catch(() => undefined);
}

export default function NoteViewer({ modal, onClose }: { modal: Record<string, unknown>; onClose: () => void }) {
  const id = typeof modal.noteId === "string" ? modal.noteId : "";
  const members = useSession((s) => s.members);
  const liveNote = useNotes((s) => Object.values(s.byChannel).find((n) => n.id === id));
  const lines = useNotes((s) => s.lines[id]);
  const [loaded, setLoaded] = useState<VoiceNote | null>(null);
  const [view, setView] = useState<"minutes" | "transcript" | null>(null);
  const [only, setOnly] = useState<Id | null>(null);
  useEffect(() => {
    let live = true;
    loadNote(id).then(
      (answer) => live && answer && setLoaded(answer.note),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [id]);
  const note = liveNote ?? loaded;
  if (!note) return <Modal title={T.viewerTitle} onClose={onClose} />;
  const tab = view ?? (note.status === "live" ? "transcript" : "minutes");
  const all = lines ?? [];
  const name = (uid: Id | null | undefined) => (uid && members[uid]?.user.display_name) || T.unknownSpeaker;
  const stats = note.status === "live" || note.speakers.length === 0
    ? Object.values(
        all.reduce<Record<string, { user_id: Id; speaking_ms: number }>>((acc, l) => {
          const k = l.user_id ?? "";
          acc[k] = { user_id: k, speaking_ms: (acc[k]?.speaking_ms ?? 0) + l.duration_ms };
          return acc;
        }, {}),
      )
    : note.speakers;
  const totalMs = stats.reduce((a, s) => a + s.speaking_ms, 0) || 1;
  const shownLines = only === null ? all : all.filter((l) => (l.user_id ?? "") === only);
  const turns = groupTurns(shownLines);
  const transcriptText = turns
    .map((t) => {
      const first = shownLines.find((l) => l.id === t.lineIds[0]);
      return `${first ? offset(first, note) : "[00:00]"} ${name(t.userId)}: ${t.text}`;
    })
    .join("\n");
  const summary = (note.summary ?? "").replace(/^#[^\n]*\n?/, "").trim();
  return (
    <Modal title={T.viewerTitle} wide onClose={onClose} className="voice-note-viewer">
      <div role="tablist">
        <button type="button" role="tab" aria-selected={tab === "minutes"} onClick={() => setView("minutes")}>
          {T.minutes}
        </button>
        <button type="button" role="tab" aria-selected={tab === "transcript"} onClick={() => setView("transcript")}>
          {T.transcript}
        </button>
      </div>
      {tab === "minutes" ? (
        <section>
          {note.status === "failed" ? (
            <>
              <p>{T.failed}</p>
              <button type="button" onClick={() => void summarizeNote(note.id)}>
                {T.retry}
              </button>
            </>
          ) : note.status === "done" && !summary ? (
            <p>{T.emptyNote}</p>
          ) : (
            <>
              <pre className="voice-note-summary">{summary}</pre>
              {summary && (
                <button type="button" onClick={() => copy(summary)}>
                  {T.copyMinutes}
                </button>
              )}
            </>
          )}
        </section>
      ) : (
        <section>
          <ul className="voice-note-stats">
            {stats.map((s) => (
              <li key={s.user_id}>
                {name(s.user_id)} {Math.round((s.speaking_ms / totalMs) * 100)}%
                <button type="button" onClick={() => setOnly(only === s.user_id ? null : s.user_id)}>
                  {only === s.user_id ? T.everyone : T.onlyThis}
                </button>
              </li>
            ))}
          </ul>
          {turns.length === 0 ? (
            <p>{note.status === "live" ? T.noneLive : T.none}</p>
          ) : (
            <ol className="voice-note-transcript">
              {turns.map((t) => (
                <li key={t.lineIds[0]}>
                  <strong>{name(t.userId)}</strong> {t.text}
                </li>
              ))}
            </ol>
          )}
          {turns.length > 0 && (
            <button type="button" onClick={() => copy(transcriptText)}>
              {only === null ? T.copyAll : T.copyOne(name(only))}
            </button>
          )}
        </section>
      )}
    </Modal>
  );
}
