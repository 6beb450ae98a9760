// The transfer list at the bottom of the window, and the one-line transfer notice.
import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { CommandBridge } from "../../bridge";
import { errorText, isFileMissing, useSession } from "../../state";
import { dismiss, forgetDownload, setNotice, transferStore, type Transfer } from "../transfers";
import { isEncrypted, kNoticeMs, listedTransfers, percent, transferStatus } from "./logic";
import { T } from "./texts";
import "./files.css";

function Row({ t, serverUrl }: { t: Transfer; serverUrl: string }) {
  const peerName = useSession((s) => (t.peer ? (s.members[t.peer]?.user.display_name ?? null) : null));
  const encrypted = isEncrypted(t, serverUrl);
  const fail = (e: unknown) => (isFileMissing(e) ? forgetDownload(t.id) : setNotice(errorText(e)));
  return (
    <li className={`transfer-row ${t.state}`}>
      <span className="transfer-direction" aria-hidden>{t.direction === "send" ? T.sentArrow : T.receivedArrow}</span>
      <span className="file-name">{t.filename}</span>
      {t.mode === "p2p" && <span className="tag">{T.p2pTag}</span>}
      {t.route === "relay" && <span className="tag" title={T.relayTitle}>{T.relayTag}</span>}
      {encrypted && <span className="tag" title={t.mode === "p2p" ? T.e2eTitle : T.httpsTitle}>{T.encryptedTag}</span>}
      <span className="transfer-status">{transferStatus(t, encrypted, peerName)}</span>
      {t.state === "active" && <progress max={100} value={percent(t.bytes, t.total)} />}
      {t.state === "active" ? (
        <button type="button" className="btn small" onClick={() => CommandBridge.cancelTransfer(t.id).catch(fail)}>
          {T.cancel}
        </button>
      ) : t.state === "done" && t.direction === "receive" ? (
        <button type="button" className="btn small" onClick={() => CommandBridge.revealDownload(t.id).catch(fail)}>
          {T.reveal}
        </button>
      ) : (
        <button type="button" className="btn small" onClick={() => dismiss(t.id)}>
          {T.close}
        </button>
      )}
    </li>
  );
}

export function TransferList() {
  const transfers = useStore(transferStore, (s) => s.transfers);
  const notice = useStore(transferStore, (s) => s.notice);
  const serverUrl = useSession((s) => s.serverUrl);
  const [now, setNow] = useState(() => Date.now());
  const all = Object.values(transfers);
  const ended = all.some((t) => t.endedAt !== null && t.state !== "failed" && now - t.endedAt < 6_000);
  // Ended rows leave after a while; the list looks again every second while any is shown.
  useEffect(() => {
    if (!ended) return;
    const timer = setInterval(() => setNow(Date.now()), 1_000);
    return () => clearInterval(timer);
  }, [ended]);
  useEffect(() => {
    if (!notice) return;
    const timer = setTimeout(() => setNotice(null), kNoticeMs);
    return () => clearTimeout(timer);
  }, [notice]);
  const shown = listedTransfers(all, now);
  if (shown.length === 0 && !notice) return null;
  return (
    <section className="transfer-list">
      {notice && (
        <p className="transfer-notice" role="status">
          {notice}
          <button type="button" className="btn small" onClick={() => setNotice(null)}>
            {T.close}
          </button>
        </p>
      )}
      <ul>
        {shown.map((t) => (
          <Row key={t.id} t={t} serverUrl={serverUrl} />
        ))}
      </ul>
    </section>
  );
}
