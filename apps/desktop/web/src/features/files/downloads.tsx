// Download actions of a stored file: progress and cancel, open and reveal, download or retry.
import { useState } from "react";
import { useStore } from "zustand";
import { CommandBridge } from "../../bridge";
import { errorText, isFileMissing, type Attachment } from "../../state";
import { forgetDownload, setNotice, transferStore, type Transfer } from "../transfers";
import { percent } from "./logic";
import { T } from "./texts";

const downloadRecord = (a: Attachment) => ({ id: a.id, filename: a.filename, content_type: a.content_type, size: a.size });

/** The download transfer of a file or offer id, when one is known. */
export function useTransferOf(id: string | null | undefined): Transfer | undefined {
  return useStore(transferStore, (s) => (id ? s.transfers[s.byFile[id] ?? ""] : undefined));
}

function reportError(e: unknown, transferId: string) {
  if (isFileMissing(e)) forgetDownload(transferId);
  else setNotice(errorText(e));
}

export function DownloadActions({ attachment }: { attachment: Attachment }) {
  const t = useTransferOf(attachment.id);
  const [error, setError] = useState<string | null>(null);
  const start = () => {
    setError(null);
    CommandBridge.downloadAttachment(downloadRecord(attachment)).catch((e: unknown) => setError(errorText(e)));
  };
  const receiving = t?.direction === "receive" && t.state === "active";
  const done = t?.direction === "receive" && t.state === "done";
  return (
    <div className="file-actions">
      {receiving && t ? (
        <>
          <span>{percent(t.bytes, t.total)}%</span>
          <button type="button" className="btn small" onClick={() => CommandBridge.cancelTransfer(t.id).catch((e: unknown) => setNotice(errorText(e)))}>
            {T.cancel}
          </button>
        </>
      ) : done && t ? (
        <>
          <button type="button" className="btn small" onClick={() => CommandBridge.openDownload(t.id).catch((e: unknown) => reportError(e, t.id))}>
            {T.open}
          </button>
          <button type="button" className="btn small" onClick={() => CommandBridge.revealDownload(t.id).catch((e: unknown) => reportError(e, t.id))}>
            {T.reveal}
          </button>
        </>
      ) : (
        <button type="button" className="btn small" onClick={start}>
          {t?.state === "failed" ? T.retry : T.download}
        </button>
      )}
      {receiving && t && <progress max={100} value={percent(t.bytes, t.total)} />}
      {t?.state === "failed" && t.error && <p className="error-line">{t.error}</p>}
      {error && <p className="error-line" role="alert">{error}</p>}
    </div>
  );
}
