// The banner above the main view and the notification settings dialog: the device's
// permission, the test notification and the per-conversation modes.
import { useEffect, useMemo, useState } from "react";
import { useStore } from "zustand";
import { Modal } from "../../ui";
import { applyEvent, getState, hiddenDmStore, isObject, path, restRequest, setModal, useSession, type Channel } from "../../state";
import { bannerShown, dismissBanner, guidance, kTestable, mainAction, mainActionLabel, readPermission, statusStore, testNotification } from "./status";
import { modeBody, modeOf, modeRows, type Mode, type Tab } from "./modes";
import { kPermissionText, T } from "./texts";
import "./notifications.css";

const Bell = ({ off }: { off: boolean }) => (
  <span className={off ? "pc-alert-icon off" : "pc-alert-icon"} aria-hidden="true">
    {off ? "🔕" : "🔔"}
  </span>
);

const openDialog = () => setModal({ kind: "desktopNotifications" });
const closeDialog = () => setModal(null);

export function NotificationBanner() {
  const s = useStore(statusStore);
  const dialogOpen = useSession((x) => x.modal?.kind === "desktopNotifications");
  useEffect(() => {
    void readPermission();
    const onFocus = () => void readPermission();
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, []);
  const permission = s.status?.permission ?? "unknown";
  const details = permission === "policy" || permission === "manifest";
  return (
    <>
      {bannerShown(s) && (
        <div className="conn-banner pc-alert-banner" role="status">
          <Bell off />
          <span className="pc-alert-text">{!dialogOpen && s.error ? s.error : kPermissionText[permission]}</span>
          <button type="button" disabled={!details && s.acting} onClick={details ? openDialog : () => void mainAction()}>
            {details ? T.details : mainActionLabel(permission)}
          </button>
          <button type="button" className="pc-alert-close" aria-label={T.closeBanner} onClick={dismissBanner}>
            ×
          </button>
        </div>
      )}
      {dialogOpen && <NotificationDialog onClose={closeDialog} />}
    </>
  );
}

export function DeviceSection() {
  const s = useStore(statusStore);
  const status = s.status;
  const permission = status?.permission ?? null;
  const platformAction = (status?.platform === "macos" || status?.platform === "windows") && permission !== "policy" && permission !== "manifest";
  return (
    <section className="pc-alert-device">
      <p className="pc-alert-status">
        <Bell off={permission !== "enabled"} />
        {permission ? kPermissionText[permission] : T.checking}
      </p>
      <p className="pc-alert-guidance">{guidance(status)}</p>
      <div className="pc-alert-actions">
        {platformAction && permission && (
          <button type="button" className="primary" disabled={s.acting} onClick={() => void mainAction()}>
            {mainActionLabel(permission)}
          </button>
        )}
        <button type="button" onClick={() => void readPermission()}>
          {T.recheck}
        </button>
        {permission && kTestable.has(permission) && (
          <button type="button" disabled={s.acting} onClick={() => void testNotification()}>
            {T.test}
          </button>
        )}
      </div>
      {s.error ? (
        <p className="error-text" role="alert">
          {s.error}
        </p>
      ) : (
        s.message && (
          <p className="pc-alert-message" role="status">
            {s.message}
          </p>
        )
      )}
    </section>
  );
}

type RowState = { saving: true } | { saving: false; result: "saved" | "failed" };

async function changeMode(channel: Channel, mode: Mode): Promise<boolean> {
  const userId = getState().me?.user.id;
  const body = modeBody(channel, mode);
  const answer = await restRequest<unknown>("PATCH", path`/channels/${channel.id}/members/@me`, { body });
  if (isObject(answer) && typeof answer.id === "string" && getState().me?.user.id === userId) applyEvent({ t: "channel_upsert", d: answer });
  if (channel.kind !== "dm" && mode === "all") {
    const membership = isObject(answer) && isObject(answer.membership) ? answer.membership : null;
    if (membership?.notify_all !== true) return false;
  }
  return true;
}

export function ConversationModes({ embedded = false, onClose }: { embedded?: boolean; onClose?: () => void }) {
  const [tab, setTab] = useState<Tab>("text");
  const [search, setSearch] = useState("");
  const [rows, setRows] = useState<Record<string, RowState>>({});
  const channels = useSession((s) => s.channels);
  const reads = useSession((s) => s.reads);
  const meId = useSession((s) => s.me?.user.id ?? "");
  const hidden = useStore(hiddenDmStore, (s) => s.hidden);
  const list = useMemo(() => modeRows(channels, tab, search, hidden, (id) => reads[id]?.last_message_id ?? null, meId), [channels, tab, search, hidden, reads, meId]);
  const direct = tab === "dm";

  const change = async (channel: Channel, mode: Mode) => {
    if (rows[channel.id]?.saving) return;
    setRows((r) => ({ ...r, [channel.id]: { saving: true } }));
    let ok: boolean;
    try {
      ok = await changeMode(channel, mode);
    } catch {
      ok = false;
    }
    setRows((r) => ({ ...r, [channel.id]: { saving: false, result: ok ? "saved" : "failed" } }));
  };

  const body = (
    <>
      <div className="qv-prefs-tabs" role="tablist">
        {(
          [
            ["text", T.tabChannels],
            ["dm", T.tabDirect],
          ] as const
        ).map(([key, label]) => (
          <button key={key} type="button" role="tab" aria-selected={tab === key} className={tab === key ? "active" : ""} onClick={() => setTab(key)}>
            {label}
          </button>
        ))}
      </div>
      <p className="qv-prefs-hint">
        {direct ? T.hintDirect : T.hintChannels}
        {T.hintTail}
      </p>
      <input type="search" className="qv-prefs-search" placeholder={direct ? T.searchDirect : T.searchChannels} aria-label={direct ? T.searchDirect : T.searchChannels} value={search} onChange={(e) => setSearch(e.target.value)} />
      {list.length === 0 ? (
        <p className="qv-prefs-empty">{search.trim() ? T.noResults : direct ? T.noDirect : T.noChannels}</p>
      ) : (
        <ul className="qv-prefs-rows">
          {list.map(({ channel, name }) => {
            const mode = modeOf(channel);
            const row = rows[channel.id];
            const icon = mode === "off" ? "🔕" : channel.kind === "dm" ? "👥" : channel.is_private ? "🔒" : "#";
            return (
              <li key={channel.id} className="qv-prefs-row">
                <span className="qv-prefs-icon" aria-hidden="true">
                  {icon}
                </span>
                <span className="qv-prefs-name">{name}</span>
                <select aria-label={T.choiceName(name)} value={mode} disabled={row?.saving === true} onChange={(e) => void change(channel, e.target.value as Mode)}>
                  <option value="all">{direct ? T.modeAllDirect : T.modeAllChannel}</option>
                  {!direct && <option value="mentions">{T.modeMentions}</option>}
                  <option value="off">{T.modeOff}</option>
                </select>
                {row?.saving ? (
                  <span className="qv-prefs-state">{T.saving}</span>
                ) : row?.result === "saved" ? (
                  <span className="qv-prefs-state">{T.saved}</span>
                ) : row?.result === "failed" ? (
                  <span className="qv-prefs-state error-text" role="alert">
                    {T.saveFailed}
                  </span>
                ) : null}
              </li>
            );
          })}
        </ul>
      )}
    </>
  );
  if (embedded) {
    return (
      <section className="qv-prefs" aria-label={T.title}>
        {body}
      </section>
    );
  }
  return (
    <div className="qv-prefs">
      <header className="qv-prefs-header">
        {onClose && (
          <button type="button" className="qv-prefs-back" aria-label={T.back} onClick={onClose}>
            ←
          </button>
        )}
        <h2>{T.title}</h2>
      </header>
      {body}
    </div>
  );
}

export function NotificationDialog({ onClose }: { onClose: () => void }) {
  useEffect(() => {
    void readPermission();
  }, []);
  return (
    <Modal title={T.title} onClose={onClose} wide className="desktop-notifications">
      <DeviceSection />
      <ConversationModes embedded />
    </Modal>
  );
}

export default NotificationBanner;

export const EmbeddedModes = () => <ConversationModes embedded />;
