// The photo editor (own profile and app avatars) and its square cropper.
import { useEffect, useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import { profilePicture } from "../../state";
import { Avatar } from "../../ui";
import { clampCrop, cropScale, initialCrop, kArrowStep, kCanvas, kHalf, moveCrop, resetCrop, rotateCrop, zoomCrop, type CropState } from "./crop";

export const kPhotoTypes = ["image/jpeg", "image/png", "image/webp"];
export const kPhotoMaxBytes = 15 * 1024 * 1024;

export interface Cropping {
  image: CanvasImageSource;
  crop: CropState;
}

/** Absent: unchanged; "": remove; a text: an address; a crop: a new picture. */
export type PhotoValue = undefined | string | Cropping;

/** The failure text for a chosen file, checked before anything is read. */
export function photoFileError(file: { type: string; size: number }): string | null {
  if (!kPhotoTypes.includes(file.type)) return "JPG, PNG 또는 WebP 사진을 선택해 주세요.";
  if (file.size > kPhotoMaxBytes) return "15MB 이하의 사진을 선택해 주세요.";
  return null;
}

function decode(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error("decode"));
    img.src = src;
  });
}

function draw(canvas: HTMLCanvasElement, c: Cropping) {
  const ctx = canvas.getContext("2d");
  if (!ctx) return;
  const s = cropScale(c.crop);
  ctx.fillStyle = "#fff";
  ctx.fillRect(0, 0, kCanvas, kCanvas);
  ctx.save();
  ctx.translate(kHalf + c.crop.x, kHalf + c.crop.y);
  ctx.rotate((c.crop.turns * Math.PI) / 2);
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = "high";
  const w = c.crop.width * s;
  const h = c.crop.height * s;
  ctx.drawImage(c.image, -w / 2, -h / 2, w, h);
  ctx.restore();
}

/** The crop as the JPEG data address that is sent as the picture. */
export function renderCrop(c: Cropping): string {
  const canvas = document.createElement("canvas");
  canvas.width = kCanvas;
  canvas.height = kCanvas;
  draw(canvas, c);
  return canvas.toDataURL("image/jpeg", 0.91);
}

function Cropper({ value, onChange }: { value: Cropping; onChange: (c: Cropping) => void }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const last = useRef<{ x: number; y: number } | null>(null);
  useEffect(() => {
    if (canvas.current) draw(canvas.current, value);
  }, [value]);
  const set = (crop: CropState) => onChange({ ...value, crop });
  const onKey = (e: KeyboardEvent) => {
    const d = { ArrowLeft: [-kArrowStep, 0], ArrowRight: [kArrowStep, 0], ArrowUp: [0, -kArrowStep], ArrowDown: [0, kArrowStep] }[e.key];
    if (!d) return;
    e.preventDefault();
    set(moveCrop(value.crop, d[0] ?? 0, d[1] ?? 0));
  };
  const onMove = (e: PointerEvent) => {
    if (!last.current) return;
    const dx = e.clientX - last.current.x;
    const dy = e.clientY - last.current.y;
    last.current = { x: e.clientX, y: e.clientY };
    set(moveCrop(value.crop, dx, dy));
  };
  return (
    <div className="photo-crop">
      <canvas
        ref={canvas}
        width={kCanvas}
        height={kCanvas}
        tabIndex={0}
        aria-label="사진 위치 조정"
        onKeyDown={onKey}
        onPointerDown={(e) => {
          e.currentTarget.setPointerCapture(e.pointerId);
          last.current = { x: e.clientX, y: e.clientY };
        }}
        onPointerMove={onMove}
        onPointerUp={() => (last.current = null)}
      />
      <p className="hint">사진을 드래그하거나 방향키로 위치를 조정하세요.</p>
      <label>
        확대
        <input type="range" min={1} max={4} step={0.01} value={value.crop.zoom} onChange={(e) => set(zoomCrop(value.crop, Number(e.target.value)))} />
        {Math.round(value.crop.zoom * 100)}%
      </label>
      <button type="button" onClick={() => set(rotateCrop(value.crop))}>
        90° 회전
      </button>
      <button type="button" onClick={() => set(resetCrop(value.crop))}>
        위치 초기화
      </button>
    </div>
  );
}

export interface PhotoEditorProps {
  userId: string;
  name: string;
  /** The stored picture (an address or a server path), or null. */
  current: string | null;
  value: PhotoValue;
  onChange: (v: PhotoValue) => void;
  onLoading?: (loading: boolean) => void;
}

export function PhotoEditor({ userId, name, current, value, onChange, onLoading }: PhotoEditorProps) {
  const input = useRef<HTMLInputElement>(null);
  const [loading, setLoadingRaw] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const setLoading = (v: boolean) => {
    setLoadingRaw(v);
    onLoading?.(v);
  };
  const cropping = typeof value === "object" ? value : null;
  const load = async (src: string, revoke: boolean) => {
    setLoading(true);
    try {
      const img = await decode(src);
      onChange({ image: img, crop: clampCrop(initialCrop(img.naturalWidth || img.width, img.naturalHeight || img.height)) });
      setError(null);
    } catch {
      setError("사진을 열 수 없습니다. 다른 사진을 선택해 주세요.");
    } finally {
      if (revoke) URL.revokeObjectURL(src);
      setLoading(false);
    }
  };
  const shown = typeof value === "string" ? value || null : current;
  const stored = current !== null && !/^(https?:|data:)/.test(current);
  return (
    <div className="photo-editor">
      <input
        ref={input}
        type="file"
        hidden
        accept="image/jpeg,image/png,image/webp"
        aria-label="프로필 사진 파일"
        onChange={(e) => {
          const file = e.target.files?.[0];
          e.target.value = "";
          if (!file) return;
          const refusal = photoFileError(file);
          if (refusal) return setError(refusal);
          void load(URL.createObjectURL(file), true);
        }}
      />
      {cropping ? <Cropper value={cropping} onChange={onChange} /> : <Avatar userId={userId} name={name} picture={shown} size={76} />}
      <div className="photo-actions">
        <button type="button" disabled={loading} onClick={() => input.current?.click()}>
          {loading ? "불러오는 중…" : shown || cropping ? "사진 변경" : "사진 선택"}
        </button>
        {stored && !cropping && value === undefined && (
          <button type="button" disabled={loading} onClick={() =>
              void profilePicture(current).then(
                (src) => load(src, false),
                () => setError("사진을 열 수 없습니다. 다른 사진을 선택해 주세요."),
              )
            }>
            사진 편집
          </button>
        )}
        {value !== undefined ? (
          <button type="button" onClick={() => (setError(null), onChange(undefined))}>
            변경 취소
          </button>
        ) : (
          current && (
            <button type="button" onClick={() => onChange("")}>
              사진 삭제
            </button>
          )
        )}
      </div>
      <p className="hint">{value === "" ? "저장하면 사진이 삭제됩니다." : "JPG, PNG, WebP · 최대 15MB"}</p>
      {error && <p className="error-text">{error}</p>}
    </div>
  );
}
