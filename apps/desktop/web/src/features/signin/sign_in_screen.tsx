// The sign-in screen: password, the one-time code and new-password steps, automatic login,
// and the switch to the QR sign-in. Passwords and codes live only in this screen's state.
import { useEffect, useRef, useState, type FormEvent } from "react";
import { useStore } from "zustand";
import { CommandBridge, dragRegion } from "../../bridge";
import { errorText, isObject, startSession, type Me } from "../../state";
import { ServiceLinks } from "../../ui";
import { buildInfo, updateStore } from "../updates";
import { newPasswordCheck } from "./new_password";
import { QrSignInPanel } from "./qr_panel";
import { T } from "./texts";
import { visibilityChannel } from "./visibility";
import "./signin.css";

interface SessionInfo {
  server_url: string;
  me: Me;
}

function readSession(answer: unknown): SessionInfo | null {
  if (!isObject(answer) || typeof answer.server_url !== "string" || !isObject(answer.me)) return null;
  const user = answer.me.user;
  if (!isObject(user) || typeof user.id !== "string") return null;
  return { server_url: answer.server_url, me: answer.me as unknown as Me };
}

const codeOf = (error: unknown): string | null =>
  isObject(error) && typeof error.code === "string" ? error.code : null;

function Bubbles() {
  return (
    <svg className="login-orbit" viewBox="0 0 120 120" aria-hidden="true" focusable="false">
      <circle cx="60" cy="60" r="44" fill="none" stroke="currentColor" strokeOpacity="0.25" strokeDasharray="4 6" />
      <path d="M28 30h34a8 8 0 0 1 8 8v14a8 8 0 0 1-8 8H44l-10 8v-8h-6a8 8 0 0 1-8-8V38a8 8 0 0 1 8-8z" fill="currentColor" fillOpacity="0.8" />
      <path d="M62 62h30a8 8 0 0 1 8 8v12a8 8 0 0 1-8 8h-4v8l-10-8H62a8 8 0 0 1-8-8V70a8 8 0 0 1 8-8z" fill="currentColor" fillOpacity="0.45" />
    </svg>
  );
}

export default function SignInScreen({ notice }: { notice: string | null }) {
  const [server, setServer] = useState("");
  const [login, setLogin] = useState("");
  const [password, setPassword] = useState("");
  const [changeStep, setChangeStep] = useState(false);
  const [qrMode, setQrMode] = useState(false);
  const [otp, setOtp] = useState<string | null>(null);
  const [autoLogin, setAutoLogin] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(notice);
  const [newPassword, setNewPassword] = useState("");
  const [confirmPassword, setConfirmPassword] = useState("");
  const version = useStore(updateStore, (s) => s.build?.version ?? null);
  const busyRef = useRef(false);
  const otpField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    let live = true;
    buildInfo().then(
      (build) => {
        if (!live) return;
        if (build.default_server) setServer(build.default_server);
        else setError(T.noServer);
      },
      () => live && setError(T.noServer),
    );
    return () => {
      live = false;
    };
  }, []);

  // The code field takes the focus whenever it appears.
  const otpShown = otp !== null;
  useEffect(() => {
    if (otpShown) otpField.current?.focus();
  }, [otpShown]);

  const setBusyBoth = (value: boolean) => {
    busyRef.current = value;
    setBusy(value);
  };

  const submit = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (qrMode || !server || busyRef.current) return;
    if (changeStep) {
      const refusal = newPasswordCheck({ newPassword, confirmPassword }, password);
      if (refusal) {
        setError(refusal);
        return;
      }
    }
    setBusyBoth(true);
    setError(null);
    try {
      const answer = await CommandBridge.login(server, login, password, autoLogin, visibilityChannel(), otp, changeStep ? newPassword : null);
      const info = readSession(answer);
      if (!info) throw new Error(String(answer));
      startSession(info.server_url, info.me);
    } catch (e) {
      const code = codeOf(e);
      if (code === "password_change_required") {
        setChangeStep(true);
        setOtp(null);
      } else if (code === "otp_required") {
        setOtp("");
      } else {
        if (otp !== null) setOtp("");
        setError(errorText(e));
      }
    } finally {
      setBusyBoth(false);
    }
  };

  const modeButton = () => {
    setError(null);
    setOtp(null);
    setPassword("");
    if (changeStep) {
      setChangeStep(false);
      setNewPassword("");
      setConfirmPassword("");
    } else setQrMode((on) => !on);
  };

  const qrPoll = async (pollKey: string) => {
    setBusyBoth(true);
    try {
      const answer = await CommandBridge.qrPoll(server, pollKey, visibilityChannel());
      return answer === null ? null : readSession(answer);
    } finally {
      // Cleared whatever the poll answered, so a failed poll never leaves the screen stuck.
      setBusyBoth(false);
    }
  };

  const unusable = busy || !server;
  return (
    <div className="login-screen" onMouseDown={dragRegion}>
      <div className="login-brand" onMouseDown={dragRegion} data-drag="deep">
        <img src="/app-icon.svg" width={34} height={34} alt="" draggable={false} />
        <p className="login-name">
          {T.brandName}
          <b>{T.brandBold}</b>
        </p>
        <Bubbles />
        <p className="login-tagline">{T.tagline}</p>
      </div>
      <div className="login-card">
        <h1 className="login-title">{changeStep ? T.titleNewPassword : T.titleLogin}</h1>
        {qrMode ? (
          <QrSignInPanel
            key={server}
            start={() => CommandBridge.qrStart(server)}
            poll={qrPoll}
            accept={(info) => startSession(info.server_url, info.me)}
          />
        ) : (
          <form className="login-form" onSubmit={(e) => void submit(e)}>
            {changeStep ? (
              <>
                <p className="login-change-hint">{T.changeHint}</p>
                <input type="text" name="username" autoComplete="username" value={login} readOnly hidden />
                <label>
                  {T.newPassword}
                  <input
                    type="password"
                    name="newPassword"
                    autoComplete="new-password"
                    autoFocus
                    required
                    minLength={8}
                    placeholder={T.newPasswordPlaceholder}
                    value={newPassword}
                    onChange={(e) => setNewPassword(e.target.value)}
                  />
                </label>
                <label>
                  {T.confirmPassword}
                  <input
                    type="password"
                    name="confirmPassword"
                    autoComplete="new-password"
                    required
                    minLength={8}
                    placeholder={T.confirmPlaceholder}
                    value={confirmPassword}
                    onChange={(e) => setConfirmPassword(e.target.value)}
                  />
                </label>
              </>
            ) : (
              <>
                <label>
                  {T.login}
                  <input
                    type="text"
                    name="login"
                    autoComplete="username"
                    autoFocus
                    required
                    value={login}
                    onChange={(e) => {
                      setLogin(e.target.value);
                      setOtp(null);
                    }}
                  />
                </label>
                <label>
                  {T.password}
                  <input type="password" name="password" autoComplete="current-password" required value={password} onChange={(e) => setPassword(e.target.value)} />
                </label>
              </>
            )}
            {otp !== null && (
              <label>
                {T.otp}
                <input
                  ref={otpField}
                  type="text"
                  name="otp"
                  autoComplete="one-time-code"
                  inputMode="numeric"
                  pattern="\d{6}"
                  maxLength={6}
                  required
                  value={otp}
                  onChange={(e) => setOtp(e.target.value)}
                />
              </label>
            )}
            <label className="login-auto">
              <input type="checkbox" checked={autoLogin} disabled={busy} aria-describedby="login-auto-warning" onChange={(e) => setAutoLogin(e.target.checked)} />
              {T.autoLogin}
            </label>
            <p id="login-auto-warning" className={["login-warning", autoLogin ? "enabled" : ""].join(" ").trim()} aria-live="polite">
              <span className="login-warning-icon" aria-hidden="true">
                ⓘ
              </span>
              {autoLogin ? (
                <>
                  <b>{T.warnOnBold}</b>
                  {T.warnOnRest}
                </>
              ) : (
                T.warnOff
              )}
              {" "}
              {T.warnTail}
            </p>
            {error && (
              <p className="error-text" role="alert">
                {error}
              </p>
            )}
            <button type="submit" className="login-submit primary" disabled={unusable}>
              {busy ? T.busy : changeStep ? T.submitChange : T.submit}
            </button>
          </form>
        )}
        {qrMode && error && (
          <p className="error-text" role="alert">
            {error}
          </p>
        )}
        <button type="button" className="login-mode" disabled={unusable} onClick={modeButton}>
          {changeStep ? T.backToLogin : qrMode ? T.passwordMode : T.qrMode}
        </button>
        <p className="login-hint">
          {T.accountHint}
          {version && T.versionHint(version)}
        </p>
        {server && <ServiceLinks serverUrl={server} />}
      </div>
    </div>
  );
}
