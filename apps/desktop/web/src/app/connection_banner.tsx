// The state of the live connection at the top of the main area, with a details dialog once
// an outage lasts.
import { useEffect, useReducer } from "react";
import { CommandBridge } from "../bridge";
import { errorText, getState, hooks, sessionStore, useSession } from "../state";
import { bannerView, initialMemory, onConn, onTick, type BannerMemory } from "./conn_banner";
import { T } from "./texts";

const kRedrawMs = 500;

type Action = { type: "conn"; now: number } | { type: "tick"; now: number } | { type: "online"; online: boolean } | { type: "close" } | { type: "reopen" };

function reduce(m: BannerMemory & { now: number }, a: Action): BannerMemory & { now: number } {
  const s = getState();
  switch (a.type) {
    case "conn":
      return { ...onTick(onConn(m, s.conn, a.now), s, a.now), now: a.now };
    case "tick":
      return { ...onTick(m, s, a.now), now: a.now };
    case "online":
      return { ...m, online: a.online };
    case "close":
      return { ...m, dialogClosed: true };
    case "reopen":
      return { ...m, dialogClosed: false };
  }
}

const reconnect = () => {
  CommandBridge.reconnectNow().catch((e: unknown) => console.warn("reconnect failed", errorText(e)));
};

export function ConnectionBanner() {
  const conn = useSession((s) => s.conn);
  const connRetry = useSession((s) => s.connRetry);
  const [m, dispatch] = useReducer(reduce, undefined, () => {
    const now = Date.now();
    return { ...initialMemory(getState(), now, navigator.onLine), now };
  });

  useEffect(
    () =>
      sessionStore.subscribe((s, prev) => {
        if (s.conn !== prev.conn) dispatch({ type: "conn", now: Date.now() });
      }),
    [],
  );
  const ticking = conn !== "connected" || m.reconnectedUntil !== null;
  useEffect(() => {
    if (!ticking) return;
    const timer = setInterval(() => dispatch({ type: "tick", now: Date.now() }), kRedrawMs);
    return () => clearInterval(timer);
  }, [ticking]);
  useEffect(() => {
    const wake = () => {
      if (getState().conn !== "connected") reconnect();
    };
    const online = () => {
      dispatch({ type: "online", online: true });
      wake();
    };
    const offline = () => dispatch({ type: "online", online: false });
    const visible = () => document.visibilityState === "visible" && wake();
    window.addEventListener("online", online);
    window.addEventListener("offline", offline);
    document.addEventListener("visibilitychange", visible);
    return () => {
      window.removeEventListener("online", online);
      window.removeEventListener("offline", offline);
      document.removeEventListener("visibilitychange", visible);
    };
  }, []);

  const view = bannerView(m, { conn, connRetry }, m.now);
  if (view.kind === "none") return null;
  if (view.kind === "ok") {
    return (
      <div className="conn-banner ok" role="status">
        <span aria-hidden="true">✓</span> {view.text}
      </div>
    );
  }
  return (
    <>
      <div className="conn-banner" role="status">
        <span className="conn-banner-text">{view.text}</span>
        {view.reconnectButton && (
          <button type="button" onClick={reconnect}>
            {T.banner.reconnectNow}
          </button>
        )}
        {view.detailsButton && (
          <button type="button" onClick={() => dispatch({ type: "reopen" })}>
            {T.banner.details}
          </button>
        )}
      </div>
      {view.dialog && <ReconnectDialog view={view} connecting={conn === "connecting"} online={m.online} attempt={connRetry?.attempt ?? null} onClose={() => dispatch({ type: "close" })} />}
    </>
  );
}

function ReconnectDialog({ view, connecting, online, attempt, onClose }: { view: ReturnType<typeof bannerView>; connecting: boolean; online: boolean; attempt: number | null; onClose: () => void }) {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && onClose();
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);
  return (
    <div className="modal-backdrop reconnect-backdrop">
      <div className="modal reconnect" role="alertdialog" aria-label={view.title}>
        <h2>{view.title}</h2>
        <p>{online ? T.banner.explainOnline : T.banner.explainOffline}</p>
        <p className="reconnect-status">
          {connecting && <span className="spinner" aria-hidden="true" />}
          {view.status}
        </p>
        <dl className="reconnect-facts">
          <dt>{T.banner.outage}</dt>
          <dd>{view.outage}</dd>
          {attempt !== null && (
            <>
              <dt>{T.banner.attempts}</dt>
              <dd>{T.banner.failed(attempt)}</dd>
            </>
          )}
        </dl>
        {hooks.inVoiceCall() && <p className="reconnect-voice">{T.banner.voiceHint}</p>}
        <div className="modal-actions">
          <button type="button" onClick={onClose}>
            {T.banner.close}
          </button>
          <button type="button" disabled={connecting} onClick={reconnect}>
            {connecting ? T.banner.connecting : T.banner.reconnectNow}
          </button>
        </div>
      </div>
    </div>
  );
}
