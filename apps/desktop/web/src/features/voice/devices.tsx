// The dialog of voice and video devices, with the microphone test and the camera preview.
import { useEffect, useRef, useState } from "react";
import { Modal } from "../../ui";
import { canChooseOutput, sharedAudio } from "./audio";
import { kLargeRoom, voice, type MediaPrefs } from "./store";
import { D, T } from "./texts";
import { useRoom, useVoice } from "./ui";

type Kind = "audioinput" | "audiooutput" | "videoinput";
const kWord: Record<Kind, string> = { audioinput: T.word.mic, audiooutput: T.word.speaker, videoinput: T.word.camera };

/** The level of a 1,024-sample window, 0 to 1. */
export function micLevel(samples: Float32Array): number {
  let sum = 0;
  for (const x of samples) sum += x * x;
  const rms = Math.sqrt(sum / Math.max(1, samples.length));
  return Math.min(1, Math.max(0, (20 * Math.log10(rms || 1e-12) + 60) / 60));
}

export function openErrorText(word: string, error: unknown): string {
  const name = typeof error === "object" && error !== null && "name" in error ? String((error as { name: unknown }).name) : "";
  const message = typeof error === "object" && error !== null && "message" in error ? String((error as { message: unknown }).message) : String(error);
  if (/NotAllowed|permission/i.test(`${name} ${message}`)) return D.denied(word);
  if (/NotFound|Overconstrained/i.test(`${name} ${message}`)) return D.missing(word);
  return D.failed(word, message);
}

/** Device entries: "default" left out, unnamed ones numbered. */
export function deviceOptions(devices: MediaDeviceInfo[], kind: Kind): { id: string; label: string }[] {
  return devices
    .filter((d) => d.kind === kind && d.deviceId !== "default")
    .map((d, i) => ({ id: d.deviceId, label: d.label || `${kWord[kind]} ${i + 1}` }));
}

function DeviceSelect({ kind, devices, value, onChange }: { kind: Kind; devices: MediaDeviceInfo[]; value: string; onChange: (id: string) => void }) {
  const options = deviceOptions(devices, kind);
  const current = options.some((o) => o.id === value) ? value : "";
  return (
    <select aria-label={kWord[kind]} value={current} onChange={(e) => onChange(e.target.value)}>
      <option value="">{D.systemDefault}</option>
      {options.map((o) => (
        <option key={o.id} value={o.id}>
          {o.label}
        </option>
      ))}
    </select>
  );
}

function captureAudio(media: MediaPrefs): Promise<MediaStream> {
  return navigator.mediaDevices.getUserMedia({
    audio: { deviceId: media.audioinput || undefined, noiseSuppression: media.noiseSuppression, echoCancellation: media.echoCancellation, autoGainControl: media.autoGainControl },
  });
}

function MicTest({ media, onError }: { media: MediaPrefs; onError: (text: string | null) => void }) {
  const room = useRoom();
  const [on, setOn] = useState(false);
  const [listen, setListen] = useState(false);
  const [level, setLevel] = useState(0);
  const [noAudio, setNoAudio] = useState(false);
  useEffect(() => {
    if (!on) return;
    const ctx = sharedAudio();
    if (!ctx) return;
    let stop = false;
    let frame = 0;
    let own: MediaStream | null = null;
    const nodes: AudioNode[] = [];
    const live = room?.local.track("microphone");
    (live ? Promise.resolve(new MediaStream([live])) : captureAudio(media).then((s) => (own = s))).then(
      (stream) => {
        if (stop) return;
        const source = ctx.createMediaStreamSource(stream);
        const analyser = ctx.createAnalyser();
        analyser.fftSize = 1_024;
        source.connect(analyser);
        nodes.push(source, analyser);
        if (listen) source.connect(ctx.destination);
        const buf = new Float32Array(1_024);
        const tick = () => {
          analyser.getFloatTimeDomainData(buf);
          setLevel(micLevel(buf));
          frame = requestAnimationFrame(tick);
        };
        tick();
      },
      (e: unknown) => {
        onError(openErrorText(T.word.mic, e));
        setOn(false);
      },
    );
    return () => {
      stop = true;
      cancelAnimationFrame(frame);
      for (const n of nodes) n.disconnect();
      for (const t of (own as MediaStream | null)?.getTracks() ?? []) t.stop();
      setLevel(0);
    };
  }, [on, listen, room, media, onError]);
  return (
    <div className="voice-mic-test">
      <button type="button" onClick={() => (sharedAudio() ? setOn(!on) : setNoAudio(true))}>
        {on ? D.stopTest : D.micTest}
      </button>
      <meter className="voice-level" min={0} max={1} value={level} aria-label={D.micTest} data-level={level.toFixed(2)} />
      <label>
        <input type="checkbox" checked={listen} onChange={(e) => setListen(e.target.checked)} /> {D.listen}
      </label>
      <p className="hint">{noAudio ? D.noAudio : !on ? D.idle : level > 0.15 ? D.hearing : D.speak}</p>
    </div>
  );
}

function CameraPreview({ deviceId, onError }: { deviceId: string; onError: (text: string | null) => void }) {
  const room = useRoom();
  const [on, setOn] = useState(false);
  const ref = useRef<HTMLVideoElement>(null);
  useEffect(() => {
    if (!on) return;
    let own: MediaStream | null = null;
    let stop = false;
    const live = room?.local.track("camera");
    (live ? Promise.resolve(new MediaStream([live])) : navigator.mediaDevices.getUserMedia({ video: { deviceId: deviceId || undefined } }).then((s) => (own = s))).then(
      (stream) => {
        if (!stop && ref.current) ref.current.srcObject = stream;
      },
      (e: unknown) => {
        onError(openErrorText(T.word.camera, e));
        setOn(false);
      },
    );
    return () => {
      stop = true;
      for (const t of (own as MediaStream | null)?.getTracks() ?? []) t.stop();
    };
  }, [on, deviceId, room, onError]);
  return (
    <div className="voice-camera-preview">
      <button type="button" onClick={() => setOn(!on)}>
        {on ? D.stopPreview : D.preview}
      </button>
      {on && <video ref={ref} autoPlay playsInline muted className="mirrored" />}
    </div>
  );
}

export default function DevicesDialog({ onClose }: { modal: Record<string, unknown>; onClose: () => void }) {
  const media = useVoice((s) => s.media);
  const [devices, setDevices] = useState<MediaDeviceInfo[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const md = typeof navigator !== "undefined" ? navigator.mediaDevices : undefined;
  useEffect(() => {
    if (!md?.enumerateDevices) return;
    let asked = false;
    const refresh = () =>
      md.enumerateDevices().then((list) => {
        setDevices(list);
        // Names appear only after access was granted once; ask, and let go at once.
        if (!asked && !list.some((d) => d.kind === "audioinput" && d.label)) {
          asked = true;
          md.getUserMedia({ audio: true }).then(
            (s) => {
              for (const t of s.getTracks()) t.stop();
              void refresh();
            },
            (e: unknown) => setError(openErrorText(T.word.mic, e)),
          );
        }
      }, () => setDevices([]));
    void refresh();
    md.addEventListener?.("devicechange", refresh);
    return () => md.removeEventListener?.("devicechange", refresh);
  }, [md]);
  const set = (change: Partial<MediaPrefs>) => void voice.setMedia(change);
  const check = (key: "muteLargeRooms" | "noiseSuppression" | "echoCancellation" | "autoGainControl", label: string, hint: string) => (
    <label className="voice-check">
      <input type="checkbox" checked={media[key]} onChange={(e) => set({ [key]: e.target.checked })} /> {label}
      <small>{hint}</small>
    </label>
  );
  return (
    <Modal title={D.title} onClose={onClose} className="voice-devices">
      {!md?.enumerateDevices ? (
        <p>{D.noDevices}</p>
      ) : (
        <>
          <h4>{D.mic}</h4>
          <DeviceSelect kind="audioinput" devices={devices ?? []} value={media.audioinput} onChange={(id) => set({ audioinput: id })} />
          <MicTest media={media} onError={setError} />
          {check("muteLargeRooms", D.largeRooms, D.largeHint(kLargeRoom))}
          {check("noiseSuppression", D.noise, D.noiseHint)}
          {check("echoCancellation", D.echo, D.echoHint)}
          {check("autoGainControl", D.agc, D.agcHint)}
          <h4>{D.speaker}</h4>
          {canChooseOutput() ? (
            <DeviceSelect kind="audiooutput" devices={devices ?? []} value={media.audiooutput} onChange={(id) => set({ audiooutput: id })} />
          ) : (
            <p className="hint">{D.outputFallback}</p>
          )}
          <h4>{D.camera}</h4>
          <DeviceSelect kind="videoinput" devices={devices ?? []} value={media.videoinput} onChange={(id) => set({ videoinput: id })} />
          <CameraPreview deviceId={media.videoinput} onError={setError} />
          {(devices ?? []).some((d) => d.kind === "videoinput") && !(devices ?? []).some((d) => d.kind === "videoinput" && d.label) && <p className="hint">{D.cameraNames}</p>}
        </>
      )}
      {error && <p className="voice-error" role="alert">{error}</p>}
      <footer>
        <p className="hint">{D.footer}</p>
        <button type="button" className="primary" onClick={onClose}>
          {D.done}
        </button>
      </footer>
    </Modal>
  );
}
