// The files of one message: the album, the attachment cards (retention, thumbnail, downloads,
// preview) and the cards of peer-to-peer offers.
import { useCallback, useEffect, useState } from "react";
import { CommandBridge, fileSource } from "../../bridge";
import { errorText, path, restRequest, useSession, type Attachment, type Message } from "../../state";
import { fullStamp, longDate } from "../../ui";
import { AiAskFile } from "../ai";
import { AttachmentPreview, previewKind, type Album } from "../viewer";
import { kMaxExtensions, messageFiles, previewableImage, retentionView, sizeText, type OfferRecord } from "./logic";
import { DownloadActions } from "./downloads";
import { OfferCard } from "./offer_card";
import { T } from "./texts";
import "./files.css";

/** Re-renders at the retention's expiry (at most a day ahead) and when the page shows again. */
function useRetention(retention: unknown, local: number) {
  const [now, setNow] = useState(() => Date.now());
  const view = retentionView(retention, now, local);
  const recheck = view?.recheckMs ?? null;
  useEffect(() => {
    if (recheck === null) return;
    const timer = setTimeout(() => setNow(Date.now()), recheck);
    return () => clearTimeout(timer);
  }, [recheck, now]);
  useEffect(() => {
    const onShow = () => document.visibilityState === "visible" && setNow(Date.now());
    document.addEventListener("visibilitychange", onShow);
    return () => document.removeEventListener("visibilitychange", onShow);
  }, []);
  return view;
}

function Viewer({ file, close, album }: { file: Attachment; close: () => void; album?: Album }) {
  const load = useCallback(() => CommandBridge.previewDocument(file.id), [file.id]);
  const image = previewableImage(file);
  return <AttachmentPreview file={file} load={load} close={close} album={album} imageSrc={image ? fileSource(file.id) : undefined} />;
}

export function AttachmentCard({ attachment: a, mine }: { attachment: Attachment; mine: boolean }) {
  const [extended, setRetention] = useState<unknown>(null);
  const retention = extended ?? a.retention;
  const [local, setLocal] = useState(0);
  const [extending, setExtending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [viewing, setViewing] = useState(false);
  const [imageState, setImageState] = useState<"loading" | "shown" | "failed">("loading");
  const view = useRetention(retention, local);
  if (view?.expired) {
    return (
      <div className="attachment-card expired">
        <span className="file-name">{a.filename}</span>
        <span className="retention-line">{T.expired(longDate(view.expiresAt))}</span>
      </div>
    );
  }
  const kind = previewKind(a);
  const overLimit = !kind && !!previewKind({ ...a, size: 0 });
  const extend = async () => {
    if (!view) return;
    setExtending(true);
    setError(null);
    try {
      const next = await restRequest<{ expires_at?: unknown; extensions?: unknown }>("POST", path`/attachments/${a.id}/extend`, { body: { extensions: view.extensions } });
      if (next && typeof next === "object") {
        setRetention(next);
        if (typeof next.extensions === "number") setLocal(next.extensions);
      }
    } catch (e) {
      setError(errorText(e));
    } finally {
      setExtending(false);
    }
  };
  return (
    <div className="attachment-card" data-attachment={a.id}>
      {view && (
        <p className="retention-line">
          {T.expiresLine(fullStamp(view.expiresAt), view.extensions)}
          {mine && view.extensions < kMaxExtensions && (
            <button type="button" className="btn small" disabled={extending} onClick={() => void extend()}>
              {extending ? T.extending : T.extend}
            </button>
          )}
        </p>
      )}
      {kind === "image" && previewableImage(a) && imageState !== "failed" ? (
        <button type="button" className="attachment-image" title={T.enlarge} aria-label={T.enlarge} onClick={() => setViewing(true)}>
          {imageState === "loading" && <span className="image-loading">{T.imageLoading}</span>}
          <img src={fileSource(a.id)} alt={a.filename} loading="lazy" onLoad={() => setImageState("shown")} onError={() => setImageState("failed")} />
        </button>
      ) : (
        <button type="button" className="file-row" disabled={!kind} aria-label={kind ? T.previewLabel(a.filename) : undefined} onClick={() => kind && setViewing(true)}>
          <span className="file-name">{a.filename}</span>
          <span className="file-size">{sizeText(a.size) + (kind ? T.previewable : overLimit ? T.previewTooBig : "")}</span>
        </button>
      )}
      <DownloadActions attachment={a} />
      <AiAskFile attachmentId={a.id} filename={a.filename} />
      {error && <p className="error-line" role="alert">{error}</p>}
      {viewing && <Viewer file={a} close={() => setViewing(false)} />}
    </div>
  );
}

function AlbumGrid({ images }: { images: Attachment[] }) {
  const [open, setOpen] = useState<number | null>(null);
  const current = open === null ? undefined : images[open];
  return (
    <div className="attachment-album">
      {images.map((a, i) => (
        <button key={a.id} type="button" className="album-cell" title={T.enlarge} onClick={() => setOpen(i)}>
          <img src={fileSource(a.id)} alt={a.filename} loading="lazy" />
        </button>
      ))}
      {current && open !== null && (
        <Viewer file={current} close={() => setOpen(null)} album={{ index: open, count: images.length, close: () => setOpen(null), move: setOpen }} />
      )}
    </div>
  );
}

export function MessageFiles({ message }: { message: Message }) {
  const meId = useSession((s) => s.me?.user.id ?? null);
  const { album, cards, offers } = messageFiles(message);
  if (album.length === 0 && cards.length === 0 && offers.length === 0) return null;
  const mine = !!meId && message.author.user_id === meId;
  return (
    <div className="message-files">
      {album.length > 0 && <AlbumGrid images={album} />}
      {cards.map((a) => (
        <AttachmentCard key={a.id} attachment={a} mine={mine} />
      ))}
      {offers.map((o: OfferRecord) => (
        <OfferCard key={o.offer_id} offer={o} message={message} mine={mine} />
      ))}
    </div>
  );
}
