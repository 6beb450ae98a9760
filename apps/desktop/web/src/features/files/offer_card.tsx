// The card of a file offered peer to peer: its status line and the sender's or receiver's actions.
import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { CommandBridge } from "../../bridge";
import { errorText, hasPermission, useSession, type Message } from "../../state";
import { refreshShared, setNotice, transferStore } from "../transfers";
import { kResponseWaitMs, offerStatus, percent, sizeText, type OfferRecord } from "./logic";
import { DownloadActions, useTransferOf } from "./downloads";
import { T } from "./texts";

const receiveRecord = (o: OfferRecord) => ({ offer_id: o.offer_id, filename: o.filename, content_type: o.content_type, size: o.size, withdrawn: !!o.withdrawn });

/** Whether `at` has passed; re-renders once when it does. */
function useAfter(at: number): boolean {
  const [passed, setPassed] = useState<number | null>(null);
  useEffect(() => {
    const timer = setTimeout(() => setPassed(at), Math.max(0, at - Date.now()));
    return () => clearTimeout(timer);
  }, [at]);
  return passed === at;
}

const restarting = new Set<string>();

export function OfferCard({ offer: o, message: m, mine }: { offer: OfferRecord; message: Message; mine: boolean }) {
  const meId = useSession((s) => s.me?.user.id ?? null);
  const sender = useSession((s) => (m.author.user_id ? s.members[m.author.user_id]?.user.display_name : undefined)) ?? m.author.name;
  const channel = useSession((s) => s.channels[m.channel_id]);
  const shared = useStore(transferStore, (s) => s.shared.has(o.offer_id));
  const delivered = useStore(transferStore, (s) => s.delivered.has(o.offer_id));
  const cloud = useStore(transferStore, (s) => s.cloud[o.offer_id]);
  const maxUpload = useStore(transferStore, (s) => s.maxUpload);
  const t = useTransferOf(o.offer_id);
  const cloudTransfer = useTransferOf(cloud?.attachmentId);
  const [since, setSince] = useState(() => Date.parse(m.created_at ?? "") || Date.now());
  const [starting, setStarting] = useState(false);
  const [busy, setBusy] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const unanswered = useAfter(since + kResponseWaitMs);
  const withdrawn = !!o.withdrawn;
  const withinLimit = maxUpload === null || o.size <= maxUpload;
  const fail = (e: unknown) => setError(errorText(e));

  const status = offerStatus({
    withdrawn,
    shared,
    delivered,
    cloud: cloud ?? null,
    sending: t?.direction === "send" && t.state === "active",
    lastSend: t?.direction === "send" ? t.state : null,
    waitedMs: unanswered ? kResponseWaitMs : 0,
    cloudDownload: cloudTransfer ? { state: cloudTransfer.state === "active" ? "active" : cloudTransfer.state === "done" ? "done" : "other", percent: percent(cloudTransfer.bytes, cloudTransfer.total) } : null,
    receiving: starting || (t?.direction === "receive" && t.state === "active"),
    senderName: sender || T.sender,
  });

  const act = async (name: string, work: () => Promise<unknown>) => {
    setBusy(name);
    setError(null);
    try {
      await work();
    } catch (e) {
      fail(e);
    } finally {
      setBusy(null);
    }
  };

  const restart = () => {
    if (restarting.has(o.offer_id) || !meId) return;
    restarting.add(o.offer_id);
    void act("restart", async () => {
      try {
        await CommandBridge.p2pRestart({ file: receiveRecord(o), owner_id: meId, message_id: m.id, channel_id: m.channel_id, thread_id: m.thread_id ?? null, also_in_channel: !!m.also_in_channel });
        setNotice(T.restarted);
        setSince(Date.now());
        await refreshShared();
      } finally {
        restarting.delete(o.offer_id);
      }
    });
  };

  const receive = () => {
    if (!m.author.user_id) return;
    const owner = m.author.user_id;
    setStarting(true);
    CommandBridge.p2pReceive(owner, receiveRecord(o))
      .catch(fail)
      .finally(() => setStarting(false));
  };

  const perms = channel?.my_permissions;
  const canAttach = hasPermission(perms, "SEND_MESSAGES") && hasPermission(perms, "ATTACH_FILES");
  const cloudRunning = cloud?.state === "waiting" || cloud?.state === "uploading";
  const receivedOrBusy = !!t && (t.state === "active" || t.state === "done");
  const running = t && t.state === "active" ? t : null;
  return (
    <div className="offer-card" data-offer={o.offer_id}>
      <span className="tag">{T.p2pTag}</span>
      <span className="file-name">{o.filename}</span>
      <span className="file-size">{sizeText(o.size)}</span>
      <p className="offer-status">{status}</p>
      <div className="file-actions">
        {mine && withdrawn && (
          <button type="button" className="btn small" disabled={busy === "restart"} onClick={restart}>
            {busy === "restart" ? T.restarting : T.restart}
          </button>
        )}
        {mine && shared && !withdrawn && (
          <button type="button" className="btn small" onClick={() => void act("unshare", () => CommandBridge.p2pUnshare(o.offer_id).then(refreshShared))}>
            {T.unshare}
          </button>
        )}
        {mine && shared && !withdrawn && (
          <button
            type="button"
            className="btn small"
            disabled={!unanswered || delivered || !canAttach || !withinLimit || busy === "upload" || cloudRunning}
            onClick={() => void act("upload", () => CommandBridge.p2pUpload(o.offer_id))}
          >
            {busy === "upload" ? T.cloudUploadBusy : T.cloudUpload}
          </button>
        )}
        {!mine && !withdrawn && (
          <>
            <button type="button" className="btn small" disabled={starting || t?.state === "active"} onClick={receive}>
              {T.receive}
            </button>
            {cloudRunning ? (
              <button type="button" className="btn small" onClick={() => void act("cancel", () => CommandBridge.p2pCloudCancel(o.offer_id))}>
                {T.cloudReceiveCancel}
              </button>
            ) : (
              withinLimit &&
              !receivedOrBusy &&
              cloud?.state !== "ready" && (
                <button type="button" className="btn small" title={T.cloudReceiveTitle} onClick={() => m.author.user_id && void act("cloud", () => CommandBridge.p2pCloudReceive(m.author.user_id as string, receiveRecord(o)))}>
                  {T.cloudReceive}
                </button>
              )
            )}
            {cloud?.state === "ready" && cloud.attachmentId && (
              <DownloadActions attachment={{ id: cloud.attachmentId, filename: o.filename, content_type: o.content_type, size: o.size }} />
            )}
          </>
        )}
      </div>
      {running && <progress max={100} value={percent(running.bytes, running.total)} />}
      {cloud?.state === "uploading" && <progress max={100} value={percent(cloud.bytes, cloud.total)} />}
      {t?.state === "failed" && t.error && <p className="error-line">{t.error}</p>}
      {cloud?.state === "failed" && cloud.error && cloud.error !== "cancelled" && <p className="error-line">{cloud.error}</p>}
      {error && <p className="error-line" role="alert">{error}</p>}
    </div>
  );
}
