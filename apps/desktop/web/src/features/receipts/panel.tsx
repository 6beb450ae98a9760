// Receipts of an expense document: photos added (or scanned), each amount read in turn,
// duplicates flagged, the total handed to the document, and the evidence PDF made on submit.
import { useEffect, useMemo, useRef, useState } from "react";
import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";
import { invoke, toBase64 } from "../../bridge";
import {
  acceptPhotos, addedLine, amountInWords, captureReady, fingerprint, receiptTotal, suspects, withCommas,
  type Receipt, type Total,
} from "./logic";
import { evidencePdf } from "./evidence";
import { readAmount } from "./reader";
import { T } from "./texts";

export interface ReceiptResult {
  count: number;
  busy: boolean;
  total: Total;
  rows: { 적요: string; "금액(원)": string; 비고: string }[];
  evidence: boolean;
  makeEvidence: () => Promise<string | null>;
}

async function decode(bytes: Uint8Array): Promise<ImageBitmap> {
  return createImageBitmap(new Blob([bytes as BlobPart]));
}

function canvasOf(w: number, h: number): HTMLCanvasElement {
  const c = document.createElement("canvas");
  c.width = w;
  c.height = h;
  return c;
}

const toJpeg = (c: HTMLCanvasElement, quality: number) =>
  new Promise<Uint8Array>((resolve, reject) =>
    c.toBlob((b) => (b ? b.arrayBuffer().then((a) => resolve(new Uint8Array(a)), reject) : reject(new Error("encode"))), "image/jpeg", quality),
  );

/** Re-encodes a photo as JPEG, optionally turned a quarter and bounded in size. */
async function redraw(bytes: Uint8Array, options: { rotate?: boolean; maxSide?: number; quality?: number } = {}): Promise<Uint8Array> {
  const img = await decode(bytes);
  const scale = options.maxSide ? Math.min(1, options.maxSide / Math.max(img.width, img.height)) : 1;
  const w = Math.round(img.width * scale);
  const h = Math.round(img.height * scale);
  const c = options.rotate ? canvasOf(h, w) : canvasOf(w, h);
  const g = c.getContext("2d");
  if (!g) throw new Error("canvas");
  if (options.rotate) {
    g.translate(h, 0);
    g.rotate(Math.PI / 2);
  }
  g.drawImage(img, 0, 0, w, h);
  img.close();
  return toJpeg(c, options.quality ?? 0.9);
}

async function fingerprintOf(jpeg: Uint8Array): Promise<Uint8Array> {
  const img = await decode(jpeg);
  const c = canvasOf(16, 32);
  const g = c.getContext("2d");
  if (!g) throw new Error("canvas");
  g.drawImage(img, 0, 0, 16, 32);
  img.close();
  return fingerprint(g.getImageData(0, 0, 16, 32).data);
}

const newId = () => crypto.randomUUID();

interface PanelState {
  list: Receipt[];
  originals: Uint8Array[];
  reading: string | null;
  line: string | null;
}

/** The receipts of one document; the reading runs outside React, one entry at a time. */
function createReceipts() {
  const store = createStore<PanelState>(() => ({ list: [], originals: [], reading: null, line: null }));
  const set = (id: string, change: Partial<Receipt>) => store.setState((s) => ({ list: s.list.map((x) => (x.id === id ? { ...x, ...change } : x)) }));
  const pump = () => {
    const s = store.getState();
    if (s.reading) return;
    const next = s.list.find((r) => r.status === "pending");
    if (!next) return;
    store.setState({ reading: next.id });
    const finish = (change: Partial<Receipt>) => {
      set(next.id, change);
      store.setState({ reading: null });
      pump();
    };
    readAmount(next.bytes, next.useAi).then(
      (r) => finish({ status: r.status, amount: store.getState().list.find((x) => x.id === next.id)?.amount || r.amount }),
      () => finish({ status: "unavailable" }),
    );
  };
  const add = async (files: Uint8Array[], useAi: boolean) => {
    const before = store.getState();
    const accepted = acceptPhotos(before.originals, files);
    if ("refused" in accepted) return store.setState({ line: accepted.refused });
    const added: Receipt[] = [];
    let unreadable = false;
    for (const bytes of accepted.keep) {
      try {
        const jpeg = await redraw(bytes);
        added.push({ id: newId(), bytes: jpeg, fingerprint: await fingerprintOf(jpeg), useAi, description: "", note: "", amount: "", status: "pending", different: [] });
      } catch {
        unreadable = true;
      }
    }
    store.setState((s) => ({
      originals: [...s.originals, ...accepted.keep],
      list: [...s.list, ...added],
      line: unreadable ? T.unreadable : addedLine(added.length, accepted.skipped, s.list.length + added.length),
    }));
    pump();
  };
  const remove = (id: string) => store.setState((s) => ({ list: s.list.filter((x) => x.id !== id) }));
  return { store, set, add, remove, say: (line: string) => store.setState({ line }) };
}

export function ReceiptPanel({ allowAi, onChange }: { allowAi: boolean; onChange: (r: ReceiptResult) => void }) {
  const [receipts] = useState(createReceipts);
  const { list, reading, line } = useStore(receipts.store);
  const [useAi, setUseAi] = useState(allowAi);
  const [camera, setCamera] = useState(false);

  const total = receiptTotal(list);
  useEffect(() => {
    onChange({
      count: list.length,
      busy: reading !== null || list.some((r) => r.status === "pending"),
      // A receipt without its description is not complete either.
      total: { ...total, complete: total.complete && list.every((r) => r.description.trim() !== "") },
      rows: list.map((r) => ({ 적요: r.description, "금액(원)": r.amount, 비고: r.note })),
      evidence: list.length > 0,
      makeEvidence: async () => {
        const pdf = await evidencePdf(list.map((r) => ({ jpeg: r.bytes, amount: r.amount })), (j, side, q) => redraw(j, { maxSide: side, quality: q }));
        if (!pdf) throw new Error(T.pdfTooLarge);
        return toBase64(pdf);
      },
    });
    // The total is derived from the list.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [list, reading, onChange]);

  const add = (files: Uint8Array[]) => receipts.add(files, useAi && allowAi);
  const pick = async (input: HTMLInputElement) => {
    const files = [...(input.files ?? [])];
    input.value = "";
    await add(await Promise.all(files.map(async (f) => new Uint8Array(await f.arrayBuffer()))));
  };

  const scan = async () => {
    try {
      const answer = await invoke<unknown>("mobile_document_scan", { limit: 50 - list.length });
      const images = Array.isArray(answer) ? answer.filter((x): x is string => typeof x === "string") : [];
      await add(images.map((b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))));
    } catch {
      // Desktop builds have no document scanner: the camera view takes its place.
      setCamera(true);
    }
  };

  const update = receipts.set;
  const suspect = suspects(list);
  return (
    <fieldset className="receipts">
      <legend>영수증</legend>
      {allowAi && (
        <label>
          <input type="checkbox" checked={useAi} onChange={(e) => setUseAi(e.target.checked)} />
          {T.aiToggle} <small>{useAi ? T.aiOn : T.aiOff}</small>
        </label>
      )}
      {!allowAi && <small>{T.aiOff}</small>}
      <div className="receipt-buttons">
        <label className="button">
          {T.addPhotos}
          <input type="file" accept="image/*" multiple hidden onChange={(e) => void pick(e.currentTarget)} />
        </label>
        <button type="button" onClick={() => void scan()}>{T.scan}</button>
      </div>
      {line && <p className="receipt-line" role="status">{line}</p>}
      <ol className="receipt-list">
        {list.map((r, i) => {
          const like = suspect.get(r.id);
          return (
            <li key={r.id} className={like ? "suspect" : ""} data-status={r.status}>
              <ReceiptThumb bytes={r.bytes} />
              <span>#{i + 1}</span>
              <input aria-label={T.description} placeholder={T.description} value={r.description} onChange={(e) => update(r.id, { description: e.target.value })} />
              <input aria-label={T.amount} placeholder={T.amount} inputMode="numeric" value={r.amount} onChange={(e) => update(r.id, { amount: e.target.value.replace(/\D/g, "") })} />
              <input aria-label={T.note} placeholder={T.note} value={r.note} onChange={(e) => update(r.id, { note: e.target.value })} />
              <small className="receipt-status">
                {r.id === reading ? (r.useAi ? T.readingAi : T.reading) : r.status === "ai" ? T.statusAi : r.status === "read" ? T.statusRead : r.status === "unknown" ? T.statusUnknown : r.status === "unavailable" ? T.statusUnavailable : ""}
                {r.amount !== "" && Number(r.amount) < 1 ? ` ${T.minAmount}` : ""}
              </small>
              <button
                type="button"
                onClick={() =>
                  redraw(r.bytes, { rotate: true }).then(
                    async (jpeg) => update(r.id, { bytes: jpeg, fingerprint: await fingerprintOf(jpeg) }),
                    () => receipts.say(T.rotateFailed),
                  )
                }
              >
                {T.rotate}
              </button>
              <button type="button" onClick={() => receipts.remove(r.id)}>{T.remove}</button>
              {like && (
                <p className="receipt-suspect">
                  {T.similar(like)} {T.excluded}
                  <button type="button" onClick={() => receipts.remove(r.id)}>{T.deleteDuplicate}</button>
                  <button type="button" onClick={() => { const other = list[like - 1]; if (other) update(r.id, { different: [...r.different, other.id] }); }}>{T.different}</button>
                </p>
              )}
            </li>
          );
        })}
      </ol>
      {list.length > 0 && (
        <p className="receipt-total">
          {T.total} {withCommas(total.sum)}원 ({amountInWords(total.sum)}원){total.problem ? ` · ${total.problem}` : ""}
        </p>
      )}
      {camera && <CameraScan onClose={() => setCamera(false)} onCapture={(jpeg) => void add([jpeg])} />}
    </fieldset>
  );
}

function ReceiptThumb({ bytes }: { bytes: Uint8Array }) {
  const url = useMemo(() => URL.createObjectURL(new Blob([bytes as BlobPart], { type: "image/jpeg" })), [bytes]);
  useEffect(() => () => URL.revokeObjectURL(url), [url]);
  return <img className="receipt-thumb" src={url} alt="" />;
}

/** The largest bright region of a frame, relative to its size. */
function brightRegion(data: Uint8ClampedArray, w: number, h: number) {
  let minX = w, minY = h, maxX = -1, maxY = -1;
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const i = (y * w + x) * 4;
      if ((data[i] ?? 0) + (data[i + 1] ?? 0) + (data[i + 2] ?? 0) > 540) {
        if (x < minX) minX = x;
        if (x > maxX) maxX = x;
        if (y < minY) minY = y;
        if (y > maxY) maxY = y;
      }
    }
  }
  return maxX < 0 ? null : { x: minX / w, y: minY / h, w: (maxX - minX + 1) / w, h: (maxY - minY + 1) / h };
}

function CameraScan({ onClose, onCapture }: { onClose: () => void; onCapture: (jpeg: Uint8Array) => void }) {
  const video = useRef<HTMLVideoElement>(null);
  const [prompt, setPrompt] = useState<string>(T.promptPlace);
  const [auto, setAuto] = useState(true);
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    let stream: MediaStream | null = null;
    let timer: ReturnType<typeof setInterval> | null = null;
    let previous: ReturnType<typeof brightRegion> = null;
    let waitingClear = false;
    navigator.mediaDevices?.getUserMedia({ video: true }).then((s) => {
      stream = s;
      if (video.current) {
        video.current.srcObject = s;
        void video.current.play();
      }
      timer = setInterval(() => {
        const v = video.current;
        if (!v || !v.videoWidth || !auto) return;
        const c = canvasOf(64, 48);
        const g = c.getContext("2d");
        if (!g) return;
        g.drawImage(v, 0, 0, 64, 48);
        const region = brightRegion(g.getImageData(0, 0, 64, 48).data, 64, 48);
        if (waitingClear) {
          if (!region || region.w < 0.22 || region.h < 0.42) { waitingClear = false; setPrompt(T.promptPlace); }
          return;
        }
        if (captureReady(region, previous)) {
          const full = canvasOf(v.videoWidth, v.videoHeight);
          full.getContext("2d")?.drawImage(v, 0, 0);
          void toJpeg(full, 0.9).then(onCapture);
          waitingClear = true;
          setPrompt(T.promptNext);
        } else setPrompt(region && region.w >= 0.22 && region.h >= 0.42 ? T.promptHold : T.promptPlace);
        previous = region;
      }, 500);
    }, () => setFailed(true));
    return () => {
      if (timer) clearInterval(timer);
      stream?.getTracks().forEach((t) => t.stop());
    };
  }, [auto, onCapture]);
  const manual = () => {
    const v = video.current;
    if (!v?.videoWidth) return;
    const full = canvasOf(v.videoWidth, v.videoHeight);
    full.getContext("2d")?.drawImage(v, 0, 0);
    void toJpeg(full, 0.9).then(onCapture);
  };
  return (
    <div className="receipt-camera" role="dialog" aria-label={T.scan}>
      {failed ? <p role="alert">{T.cameraFailed}</p> : <video ref={video} muted playsInline />}
      <p>{auto ? prompt : T.promptManual}</p>
      <label><input type="checkbox" checked={auto} onChange={(e) => setAuto(e.target.checked)} />{T.autoCapture}</label>
      <button type="button" onClick={manual}>{T.capture}</button>
      <button type="button" onClick={onClose}>{T.close}</button>
    </div>
  );
}
