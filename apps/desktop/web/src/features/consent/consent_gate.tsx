// Keeps the application behind the service terms and the two overseas-transfer answers, and
// lets a complete user change the answers later ("qv-transfer-settings").
import { useEffect, useState, type FormEvent, type ReactNode } from "react";
import { useStore } from "zustand";
import { integrations } from "../../app/integrations";
import { logout, useSession } from "../../state";
import { openWithFallback, StartupScreen, useEscape } from "../../ui";
import { createConsentGate, type GateState } from "./gate";
import { isComplete, isSavable, termsRefused, unanswered, type ConsentRecord } from "./record";
import { kScopes, T } from "./texts";
import "./consent.css";

export function ConsentGate({ children }: { children: ReactNode }) {
  const userId = useSession((s) => s.me?.user.id ?? "");
  const serverUrl = useSession((s) => s.serverUrl);
  // The application root re-creates the gate for another user.
  const [gate] = useState(() => createConsentGate(userId, (ai) => integrations.consentAnswered.forEach((f) => f(ai))));
  useEffect(() => gate.start(), [gate]);
  const state = useStore(gate.store);
  if (!state.loaded) return <StartupScreen />;
  const complete = isComplete(state.record);
  const form = state.draft !== null || state.error !== null;
  return (
    <>
      {complete && children}
      {form && (
        <ConsentDialog
          state={state}
          complete={complete}
          serverUrl={serverUrl}
          onDraft={gate.setDraft}
          onSave={() => void gate.save()}
          onCancel={gate.cancel}
          onReload={gate.reload}
        />
      )}
    </>
  );
}

interface DialogProps {
  state: GateState;
  complete: boolean;
  serverUrl: string;
  onDraft: (draft: ConsentRecord) => void;
  onSave: () => void;
  onCancel: () => void;
  onReload: () => void;
}

function ConsentDialog({ state, complete, serverUrl, onDraft, onSave, onCancel, onReload }: DialogProps) {
  const { draft, error, saving } = state;
  // What the form asks follows the record as last read, not the ticks being made.
  const record = state.record;
  const refused = record ? termsRefused(record) : false;
  const missing = record ? unanswered(record) : true;
  const title = refused ? T.titleTerms : T.titleTransfer;
  useEscape(onCancel);
  const link = (path: string) => new URL(path, serverUrl || location.origin).href;
  const submit = (e: FormEvent) => {
    e.preventDefault();
    onSave();
  };
  return (
    <div className="modal-backdrop">
      <form className="modal transfer-consent" role="dialog" aria-modal="true" aria-label={title} onSubmit={submit}>
        <header className="modal-header">
          <h2>{title}</h2>
        </header>
        <div className="modal-body">
          {draft && refused && (
            <section className="consent-terms">
              <h3>{T.termsSection}</h3>
              <p>{T.termsText}</p>
              <p className="consent-links">
                {[
                  [T.termsLink, "/terms"],
                  [T.privacyLink, "/privacy"],
                ].map(([label, path]) => (
                  <a
                    key={path}
                    href={link(path ?? "")}
                    onClick={(e) => {
                      e.preventDefault();
                      openWithFallback(link(path ?? ""));
                    }}
                  >
                    {label}
                  </a>
                ))}
              </p>
              <label className="consent-check">
                <input type="checkbox" required checked={draft.terms_accepted} onChange={(e) => onDraft({ ...draft, terms_accepted: e.target.checked })} />
                {T.termsCheck}
              </label>
            </section>
          )}
          {draft && (!refused || missing) && (
            <section className="consent-transfer">
              {refused && <h3>{T.transferSection}</h3>}
              <p>{T.transferIntro}</p>
              {kScopes.map((scope) => (
                <fieldset key={scope.key} className="consent-scope">
                  <legend>{scope.title}</legend>
                  <p className="consent-recipients">
                    {scope.recipients} · {scope.country}
                  </p>
                  <details>
                    <summary>{T.details}</summary>
                    <dl>
                      {scope.details.map(([label, text]) => (
                        <div key={label}>
                          <dt>{label}</dt>
                          <dd>{text}</dd>
                        </div>
                      ))}
                    </dl>
                  </details>
                  <p className="consent-refusal">{scope.refusal}</p>
                  <div className="consent-choices">
                    {(
                      [
                        [true, T.agree],
                        [false, T.refuse],
                      ] as const
                    ).map(([value, label]) => (
                      <label key={label}>
                        <input
                          type="radio"
                          name={`consent-${scope.key}`}
                          required
                          checked={draft[scope.key] === value}
                          onChange={() => onDraft({ ...draft, [scope.key]: value })}
                        />
                        {label}
                      </label>
                    ))}
                  </div>
                </fieldset>
              ))}
              <p className="consent-note">{T.note}</p>
            </section>
          )}
          {error && (
            <p className="error-text" role="alert">
              {error}
            </p>
          )}
        </div>
        <footer className="modal-footer">
          {complete ? (
            <button type="button" disabled={saving} onClick={onCancel}>
              {T.cancel}
            </button>
          ) : (
            <button type="button" disabled={saving} onClick={() => void logout()}>
              {T.logout}
            </button>
          )}
          {error ? (
            <button type="button" onClick={onReload}>
              {T.reload}
            </button>
          ) : (
            draft && (
              <button type="submit" className="primary" disabled={!isSavable(draft, saving)}>
                {saving ? T.saving : complete ? T.saveChanges : T.saveContinue}
              </button>
            )
          )}
        </footer>
      </form>
    </div>
  );
}

export default ConsentGate;
