// The update card, the installing gate and the version gate, drawn above every phase.
import { useStore } from "zustand";
import { openWithFallback } from "../../ui";
import { useSession } from "../../state";
import { check, dismiss, install, updateStore } from "./store";
import { T } from "./texts";
import { progressView } from "./versions";
import "./updates.css";

function ProgressBar() {
  const progress = useStore(updateStore, (s) => s.progress);
  const { percent, text } = progressView(progress);
  return (
    <div className="update-progress">
      <div className={["update-bar", percent === null ? "indeterminate" : ""].join(" ").trim()}>
        <span style={{ width: `${percent ?? 30}%` }} />
      </div>
      <p className="update-progress-text">{text}</p>
    </div>
  );
}

const Notes = ({ notes }: { notes: unknown }) =>
  typeof notes === "string" && notes.trim() ? <p className="update-notes">{notes}</p> : null;

const ErrorText = ({ text }: { text: string | null }) =>
  text ? (
    <p className="update-error" role="alert">
      {text}
    </p>
  ) : null;

export default function UpdateScreen() {
  const phase = useSession((s) => s.phase);
  const serverUrl = useSession((s) => s.serverUrl);
  const s = useStore(updateStore);
  const version = s.available?.version ?? "";

  if (phase === "boot" && s.installing) {
    return (
      <div className="update-gate" role="status">
        <h1>{T.installingGate(version)}</h1>
        <p>{T.installingText}</p>
        <ProgressBar />
      </div>
    );
  }

  if (s.required) {
    const server = serverUrl || s.build?.update_server || s.build?.default_server || "";
    return (
      <div className="update-gate required" role="alertdialog" aria-label={T.requiredTitle}>
        <span className="update-icon" aria-hidden="true">
          ⬇
        </span>
        <h1>{T.requiredTitle}</h1>
        <p>{T.requiredText(s.build?.version ?? "", s.required)}</p>
        <Notes notes={s.available?.notes} />
        {s.installing ? (
          <ProgressBar />
        ) : s.available ? (
          <div className="update-actions">
            <button type="button" className="primary" onClick={() => void install()}>
              {T.updateTo(version)}
            </button>
          </div>
        ) : (
          <div className="update-actions">
            <button type="button" disabled={s.checking} onClick={() => void check(true)}>
              {T.checkAgain}
            </button>
            {server && (
              <button type="button" onClick={() => openWithFallback(`${server.replace(/\/+$/, "")}/download`)}>
                {T.openDownload}
              </button>
            )}
          </div>
        )}
        <ErrorText text={s.error} />
      </div>
    );
  }

  if (!s.available || (s.dismissed === version && !s.installing)) {
    if (!s.error) return null;
    return (
      <div className="update-card small" role="status">
        <ErrorText text={s.error} />
        <button type="button" onClick={dismiss}>
          {T.close}
        </button>
      </div>
    );
  }

  return (
    <div className="update-card" role="status">
      <h2>{T.cardTitle(version)}</h2>
      <p className="update-current">{T.current(s.available.current)}</p>
      {s.automatic && !s.installing && !s.error && <p className="update-hint">{T.autoHint}</p>}
      <Notes notes={s.available.notes} />
      {s.installing ? (
        <ProgressBar />
      ) : (
        <div className="update-actions">
          <button type="button" onClick={dismiss}>
            {T.later}
          </button>
          <button type="button" className="primary" onClick={() => void install()}>
            {T.updateNow}
          </button>
        </div>
      )}
      <ErrorText text={s.error} />
    </div>
  );
}
