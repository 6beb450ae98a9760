// The QR sign-in: a code and a confirmation number the phone app approves, polled until the
// approval arrives or the code expires.
import { useCallback, useEffect, useRef, useState } from "react";
import { isObject } from "../../state";
import { T } from "./texts";

export interface QrLogin {
  image: string;
  poll_key: string;
  number: string;
}

export const kQrValidMs = 90_000;
export const kQrPollMs = 2_000;
const kTickMs = 1_000;

export interface QrPanelProps<S> {
  start: () => Promise<unknown>;
  poll: (pollKey: string) => Promise<S | null>;
  accept: (info: S) => void;
}

const nonEmpty = (v: unknown): v is string => typeof v === "string" && v !== "";

function readQr(answer: unknown): QrLogin {
  if (!isObject(answer) || !nonEmpty(answer.image) || !nonEmpty(answer.poll_key) || !nonEmpty(answer.number)) {
    throw new Error(T.qr.incomplete);
  }
  return { image: answer.image, poll_key: answer.poll_key, number: answer.number };
}

function failureText(error: unknown): string {
  if (isObject(error) && "message" in error) return String(error.message);
  return String(error);
}

export function QrSignInPanel<S>({ start, poll, accept }: QrPanelProps<S>) {
  const [qr, setQr] = useState<QrLogin | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [left, setLeft] = useState(90);
  const [retry, setRetry] = useState(0);
  // The callbacks of the screen change with its state; a run reads the newest ones.
  const calls = useRef({ start, poll, accept });
  useEffect(() => {
    calls.current = { start, poll, accept };
  });

  useEffect(() => {
    let closed = false;
    let countdown: ReturnType<typeof setInterval> | null = null;
    let next: ReturnType<typeof setTimeout> | null = null;
    const stopCountdown = () => {
      if (countdown) clearInterval(countdown);
      countdown = null;
    };
    const fail = (e: unknown) => {
      if (closed) return;
      stopCountdown();
      setQr(null);
      setError(failureText(e));
    };
    const run = async () => {
      setError(null);
      setQr(null);
      setLeft(90);
      const code = readQr(await calls.current.start());
      if (closed) return;
      setQr(code);
      const deadline = Date.now() + kQrValidMs;
      countdown = setInterval(() => setLeft(Math.max(0, Math.ceil((deadline - Date.now()) / 1000))), kTickMs);
      const pollOnce = async () => {
        next = null;
        if (closed) return;
        try {
          if (Date.now() >= deadline) throw new Error(T.qr.expired);
          const info = await calls.current.poll(code.poll_key);
          if (closed) return;
          if (info) {
            stopCountdown();
            calls.current.accept(info);
          } else next = setTimeout(() => void pollOnce(), kQrPollMs);
        } catch (e) {
          fail(e);
        }
      };
      next = setTimeout(() => void pollOnce(), kQrPollMs);
    };
    run().catch(fail);
    return () => {
      closed = true;
      stopCountdown();
      if (next) clearTimeout(next);
    };
  }, [retry]);

  const renew = useCallback(() => setRetry((n) => n + 1), []);

  if (error) {
    return (
      <div className="qr-panel">
        <p className="error-text" role="alert">
          {error}
        </p>
        <button type="button" className="qr-renew" onClick={renew}>
          {T.qr.renew}
        </button>
      </div>
    );
  }
  if (!qr) {
    return (
      <div className="qr-panel">
        <p className="qr-preparing" role="status">
          {T.qr.preparing}
        </p>
      </div>
    );
  }
  return (
    <div className="qr-panel">
      <img className="qr-image" src={qr.image} width={192} height={192} alt={T.qr.alt} draggable={false} />
      <p className="qr-number">
        {T.qr.number}
        <b>{qr.number}</b>
        {" · "}
        {T.qr.seconds(left)}
      </p>
      <p className="qr-howto">
        {T.qr.howTo}
        <br />
        {T.qr.matchOnly}
      </p>
    </div>
  );
}
