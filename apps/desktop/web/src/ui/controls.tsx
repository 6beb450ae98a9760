// Small shared controls: the two-step confirm button, the copy box for secrets shown once,
// the error line.
import { useEffect, useRef, useState } from "react";

const kDisarmMs = 3_000;
const kCopiedMs = 1_500;

export function ConfirmButton({ label, confirmLabel = "정말요?", onConfirm, className }: { label: string; confirmLabel?: string; onConfirm: () => void; className?: string }) {
  const [armed, setArmed] = useState(false);
  useEffect(() => {
    if (!armed) return;
    const t = setTimeout(() => setArmed(false), kDisarmMs);
    return () => clearTimeout(t);
  }, [armed]);
  return (
    <button
      type="button"
      className={[className ?? "", armed ? "armed" : ""].join(" ").trim()}
      onClick={() => {
        if (!armed) return setArmed(true);
        setArmed(false);
        onConfirm();
      }}
    >
      {armed ? confirmLabel : label}
    </button>
  );
}

export function ShowOnceBox({ value, hint }: { value: string; hint: string }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);
  return (
    <div className="show-once">
      <p className="show-once-hint">{hint}</p>
      <input readOnly value={value} onFocus={(e) => e.currentTarget.select()} />
      <button
        type="button"
        onClick={() => {
          navigator.clipboard?.writeText(value).then(
            () => {
              setCopied(true);
              if (timer.current) clearTimeout(timer.current);
              timer.current = setTimeout(() => setCopied(false), kCopiedMs);
            },
            () => undefined,
          );
        }}
      >
        {copied ? "복사됨" : "복사"}
      </button>
    </div>
  );
}

export function ErrorLine({ text }: { text: string | null | undefined }) {
  return text ? <p className="error-text">{text}</p> : null;
}
