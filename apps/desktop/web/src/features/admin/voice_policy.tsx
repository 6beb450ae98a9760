// Voice admission settings (editor and channel tab), the moderation section of a voice
// participant's menu, and moving participants between voice channels.
import { useEffect, useState } from "react";
import { errorText, getState, moderationAbilities, restRequest, useSession, type Id } from "../../state";
import { ConfirmButton, ErrorLine } from "../../ui";
import { idPath, rawMessage, voiceErrorText } from "./logic";
import { applyModeration, ensureModeration, setModerator } from "./moderation";
import { PeoplePicker } from "./people_picker";
import { T } from "./texts";

export interface VoicePolicy {
  enabled: boolean;
  exempt: Id[];
  mute_on_join: boolean;
  mic_approval: boolean;
}

export const kNoPolicy: VoicePolicy = { enabled: false, exempt: [], mute_on_join: false, mic_approval: false };

/** Reads the admission record; servers that predate the two microphone switches leave them out. */
export function readPolicy(record: unknown): VoicePolicy {
  const r = (record ?? {}) as Partial<Record<keyof VoicePolicy, unknown>>;
  return {
    enabled: r.enabled === true,
    exempt: Array.isArray(r.exempt) ? r.exempt.filter((x): x is Id => typeof x === "string") : [],
    mute_on_join: r.mute_on_join === true,
    mic_approval: r.mic_approval === true,
  };
}

export function VoicePolicyEditor({ value, onChange, department, restrict }: { value: VoicePolicy; onChange: (v: VoicePolicy) => void; department?: boolean; restrict?: ReadonlySet<Id> | null }) {
  const members = useSession((s) => s.members);
  const meId = useSession((s) => s.me?.user.id);
  const set = (patch: Partial<VoicePolicy>) => onChange({ ...value, ...patch });
  return (
    <div className="voice-policy">
      <label>
        <input type="checkbox" checked={value.enabled} onChange={(e) => set({ enabled: e.target.checked })} /> {T.voice.approval}
      </label>
      {value.enabled && (
        <>
          <p className="hint">{T.voice.approvalHint}</p>
          {department && <p className="hint">{T.voice.deptHint}</p>}
          <details>
            <summary>{T.voice.exempt(value.exempt.length)}</summary>
            <p className="hint">{T.voice.exemptHint}</p>
            <div className="chips">
              {value.exempt.map((id) => (
                <button type="button" key={id} className="chip" onClick={() => set({ exempt: value.exempt.filter((x) => x !== id) })}>
                  {members[id]?.user.display_name ?? T.voice.unregistered} ✕
                </button>
              ))}
            </div>
            <PeoplePicker picked={value.exempt} locked={meId ? [meId] : []} restrict={restrict} onChange={(ids) => set({ exempt: ids.filter((id) => id !== meId) })} />
          </details>
        </>
      )}
      <label>
        <input type="checkbox" checked={value.mute_on_join} onChange={(e) => set({ mute_on_join: e.target.checked })} /> {T.voice.mute}
      </label>
      <p className="hint">{T.voice.muteHint}</p>
      <label>
        <input type="checkbox" checked={value.mic_approval} onChange={(e) => set({ mic_approval: e.target.checked })} /> {T.voice.mic}
      </label>
      <p className="hint">{T.voice.micHint}</p>
    </div>
  );
}

export function AdmissionTab({ channelId }: { channelId: Id }) {
  const department = useSession((s) => !!s.channels[channelId]?.org_unit_id);
  const [policy, setPolicy] = useState<VoicePolicy | null>(null);
  const [busy, setBusy] = useState(false);
  const [note, setNote] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    restRequest("GET", idPath`/channels/${channelId}/voice/admission`).then(
      (r) => live && setPolicy(readPolicy(r)),
      (e: unknown) => live && setError(errorText(e)),
    );
    return () => {
      live = false;
    };
  }, [channelId]);
  const save = async () => {
    if (!policy) return;
    setBusy(true);
    setError(null);
    try {
      applyModeration(await restRequest("PUT", idPath`/channels/${channelId}/voice/admission`, { body: policy }));
      setNote(T.voice.saved);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="admission">
      {policy ? (
        <VoicePolicyEditor
          value={policy}
          department={department}
          onChange={(v) => {
            setPolicy(v);
            setNote(null);
          }}
        />
      ) : (
        !error && <p className="hint">{T.common.loading}</p>
      )}
      <div className="actions">
        <button type="button" className="primary" disabled={!policy || busy} onClick={() => void save()}>
          {T.common.save}
        </button>
      </div>
      {note && <p className="ok-text">{note}</p>}
      <ErrorLine text={error} />
    </div>
  );
}

/** The "채널 관리" section of a voice participant's menu. */
export function ParticipantModeration({ channelId, userId, onClose }: { channelId: Id; userId: Id; onClose: () => void }) {
  // Re-rendered by what the abilities read; computed from the state as it is then.
  useSession((s) => s.channelMod[channelId]);
  useSession((s) => s.channels[channelId]);
  useSession((s) => s.roles);
  useSession((s) => s.members[userId]);
  const abilities = moderationAbilities(getState(), channelId, userId);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    void ensureModeration(channelId);
  }, [channelId]);
  const { canModerateVoice, canAppoint, block, role } = abilities;
  if (!canModerateVoice && !canAppoint) return null;
  const run = async (work: () => Promise<void>, removing = false) => {
    setBusy(true);
    setError(null);
    try {
      await work();
      if (removing) onClose();
    } catch (e) {
      setError(voiceErrorText(rawMessage(e), removing, errorText(e)));
    } finally {
      setBusy(false);
    }
  };
  const flip = (flag: "mic" | "camera") =>
    run(async () => applyModeration(await restRequest("PUT", idPath`/channels/${channelId}/voice/blocks/${userId}`, { body: { [flag]: !block?.[flag] } })));
  return (
    <div className="voice-moderation" role="group" aria-label={T.voice.heading}>
      <h4>{T.voice.heading}</h4>
      {canModerateVoice && (
        <>
          <label>
            <input type="checkbox" disabled={busy} checked={!!block?.mic} onChange={() => void flip("mic")} /> {T.voice.forceMic} <span className="hint">{T.voice.toEveryone}</span>
          </label>
          <label>
            <input type="checkbox" disabled={busy} checked={!!block?.camera} onChange={() => void flip("camera")} /> {T.voice.forceCamera} <span className="hint">{T.voice.toEveryone}</span>
          </label>
          {(block?.mic || block?.camera) && <p className="hint">{T.voice.blockedHint}</p>}
        </>
      )}
      {canAppoint && (
        <label>
          <input type="checkbox" disabled={busy} checked={role === "moderator"} onChange={() => void run(() => setModerator(channelId, userId, role !== "moderator"))} /> {T.voice.moderator}{" "}
          <span className="hint">{T.voice.moderatorHint}</span>
        </label>
      )}
      {canModerateVoice &&
        (busy ? (
          <button type="button" disabled>
            {T.voice.kicking}
          </button>
        ) : (
          <ConfirmButton
            className="danger"
            label={T.voice.kick}
            confirmLabel={T.voice.kickArmed}
            onConfirm={() => void run(async () => void (await restRequest("DELETE", idPath`/channels/${channelId}/voice/participants/${userId}`)), true)}
          />
        ))}
      <ErrorLine text={error} />
    </div>
  );
}
