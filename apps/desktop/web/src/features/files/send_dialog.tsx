// The file send dialog: the files, the mode cards, the message, and the send (photo batches by
// server, everything else through the native send).
import { useEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import { CommandBridge, sendFiles, uploadPicked } from "../../bridge";
import { errorText, getState, path, restRequest, select, sessionStore, useSession, type Channel } from "../../state";
import { conversationName, Modal } from "../../ui";
import { aiStore } from "../ai";
import { addPending, isImageType, nativeTokens, pageFile, refreshShared, setPending, transferStore, type PendingDialog, type PendingFile } from "../transfers";
import { PREVIEW_IMAGE_TYPES, PREVIEW_MAX_BYTES } from "../viewer";
import { batches, modeTexts, sendMode, sizeText } from "./logic";
import { carriedFiles } from "./composer_files";
import { PhotoSendError, sendPhotos, type PhotoRun } from "./photo_send";
import { T } from "./texts";
import "./files.css";

function dialogTitle(channel: Channel | undefined, threadId: string | null | undefined, meId: string | undefined): string {
  if (!channel) return "";
  const name = conversationName(channel, meId);
  if (threadId) return T.dialogTitleThread(channel.kind === "dm" ? `@${name}` : `#${name}`);
  return channel.kind === "dm" ? T.dialogTitleDm(name) : T.dialogTitleChannel(name);
}

/** A picture of a file in the list: the page's own file, or a picked image's bytes once seen. */
function Thumbnail({ file }: { file: PendingFile }) {
  const [src, setSrc] = useState<string | null>(null);
  const box = useRef<HTMLSpanElement>(null);
  useEffect(() => {
    let url: string | null = null;
    let live = true;
    const show = (blob: Blob) => {
      if (!live) return;
      url = URL.createObjectURL(blob);
      setSrc(url);
    };
    if (file.source) {
      if (isImageType(file.content_type)) show(file.source);
      return () => {
        live = false;
        if (url) URL.revokeObjectURL(url);
      };
    }
    if (!PREVIEW_IMAGE_TYPES.includes(file.content_type.toLowerCase()) || file.size > PREVIEW_MAX_BYTES) return;
    const load = () =>
      CommandBridge.previewPicked(file.token).then(
        (bytes) => show(new Blob([bytes], { type: file.content_type })),
        () => undefined,
      );
    const el = box.current;
    let observer: IntersectionObserver | null = null;
    if (el && typeof IntersectionObserver !== "undefined") {
      observer = new IntersectionObserver((entries) => {
        if (!entries.some((e) => e.isIntersecting)) return;
        observer?.disconnect();
        void load();
      });
      observer.observe(el);
    } else void load();
    return () => {
      live = false;
      observer?.disconnect();
      if (url) URL.revokeObjectURL(url);
    };
  }, [file]);
  return <span ref={box} className="file-thumb">{src ? <img src={src} alt="" /> : <span aria-hidden>📄</span>}</span>;
}

function removeFile(token: string): void {
  const p = transferStore.getState().pending;
  if (!p || p.sending) return;
  const file = p.files.find((f) => f.token === token);
  transferStore.setState({ pending: { ...p, files: p.files.filter((f) => f.token !== token), warning: null } });
  if (file) forget([file]);
}

function forget(files: PendingFile[]): void {
  const tokens = nativeTokens(files);
  if (tokens.length) CommandBridge.forgetFiles(tokens).catch(() => undefined);
}

const patch = (change: Partial<PendingDialog>) => {
  const p = transferStore.getState().pending;
  if (p) transferStore.setState({ pending: { ...p, ...change } });
};

/** What a first posted batch or a finished send does to the room the files came from. */
function clearRoom(p: PendingDialog): void {
  const room = p.threadId ?? p.channelId;
  const targets = getState().replyTargets;
  if (room in targets) sessionStore.setState({ replyTargets: Object.fromEntries(Object.entries(targets).filter(([k]) => k !== room)) });
  if (!p.threadId && getState().detached[p.channelId]) select(p.channelId);
  p.onSent?.();
}

function Dialog({ pending }: { pending: PendingDialog }) {
  const channel = useSession((s) => s.channels[pending.channelId]);
  const meId = useSession((s) => s.me?.user.id);
  const room = pending.threadId ?? pending.channelId;
  const replyId = useSession((s) => s.replyTargets[room] ?? null);
  const replyGone = useSession((s) => {
    if (!replyId) return false;
    const list = pending.threadId ? (s.threads[pending.threadId]?.messages ?? []) : (s.messages[pending.channelId] ?? []);
    const m = list.find((x) => x.id === replyId);
    return !m || !!m.deleted;
  });
  const replyText = useSession((s) => {
    const list = pending.threadId ? (s.threads[pending.threadId]?.messages ?? []) : (s.messages[pending.channelId] ?? []);
    return list.find((x) => x.id === replyId)?.content ?? "";
  });
  const maxUpload = useStore(transferStore, (s) => s.maxUpload);
  const aiEnabled = useStore(aiStore, (s) => !!s.status?.enabled);
  const [picked, setPicked] = useState<"server" | "p2p" | null>(null);
  const [text, setText] = useState(pending.draft ?? "");
  const [error, setError] = useState<string | null>(null);
  const [progress, setProgress] = useState<string | null>(null);
  const [photoFailed, setPhotoFailed] = useState(false);
  const run = useRef<PhotoRun>({ uploads: new Map(), sent: 0 });
  const stop = useRef(false);

  const r = sendMode({ files: pending.files, channel, threadId: pending.threadId, maxUpload, picked, aiEnabled });
  const limit = maxUpload === null ? "" : sizeText(maxUpload);
  const hints = modeTexts(r, limit, aiEnabled);
  const photosOnly = r.files.length > 0 && r.files.every((f) => isImageType(f.content_type));
  const total = r.files.reduce((n, f) => n + f.size, 0);
  const sending = !!pending.sending;
  const allowed = r.canUpload || r.canOffer;
  const close = () => !sending && setPending(null);

  // Files pasted anywhere while the dialog is open join it.
  useEffect(() => {
    const onPaste = (e: ClipboardEvent) => {
      const list = carriedFiles(e.clipboardData);
      if (list.length === 0) return;
      // The dialog takes the files; the composer behind it must not see them too.
      e.preventDefault();
      e.stopPropagation();
      if (transferStore.getState().pending?.sending || !allowed) return;
      addPending(list.map((f) => pageFile(f)));
    };
    window.addEventListener("paste", onPaste, true);
    return () => window.removeEventListener("paste", onPaste, true);
  }, [allowed]);

  const pickMore = async () => {
    try {
      const files = await CommandBridge.pickFiles();
      if (Array.isArray(files) && files.length > 0) addPending(files as PendingFile[]);
    } catch (e) {
      setError(errorText(e));
    }
  };

  const send = async () => {
    if (sending || !r.mode) return;
    if (replyId && replyGone) return setError(T.replyDeleted);
    const mode = r.files.length > 10 ? "server" : r.mode;
    setError(null);
    patch({ sending: true });
    stop.current = false;
    try {
      if (mode === "server" && photosOnly) {
        await sendPhotos(r.files, run.current, {
          upload: (f) => uploadPicked(pending.channelId, f),
          post: async (ids, first) => {
            await restRequest("POST", path`/channels/${pending.channelId}/messages`, {
              body: {
                content: first ? text.trim() : "",
                attachment_ids: ids,
                reply_to: first ? replyId : null,
                thread_id: pending.threadId ?? null,
                also_in_channel: !!pending.alsoInChannel,
              },
            });
          },
          progress: setProgress,
          stopped: () => stop.current,
          posted: (files, first) => {
            const gone = new Set(files.map((f) => f.token));
            const p = transferStore.getState().pending;
            if (p) transferStore.setState({ pending: { ...p, files: p.files.filter((f) => !gone.has(f.token)) } });
            forget(files);
            if (first) {
              setText("");
              clearRoom(pending);
            }
          },
        });
        transferStore.setState({ pending: null });
        return;
      }
      await sendFiles({ channelId: pending.channelId, files: r.files, mode, content: text.trim(), threadId: pending.threadId, alsoInChannel: pending.alsoInChannel, replyTo: replyId });
      clearRoom(pending);
      if (mode === "p2p") void refreshShared();
      transferStore.setState({ pending: null });
    } catch (e) {
      if (e instanceof PhotoSendError) setPhotoFailed(true);
      setError(errorText(e));
      patch({ sending: false });
    } finally {
      setProgress(null);
    }
  };

  const label = sending ? T.sendingButton : r.mode === "p2p" ? T.sendDirect : photoFailed ? T.resendPhotos : T.sendServer;
  const photoCount = photosOnly && r.files.length > 10 ? r.files.length : 0;
  return (
    <Modal title={dialogTitle(channel, pending.threadId, meId)} onClose={close} className="file-send-dialog">
      {replyId && <p className="file-reply">{replyGone ? T.replyDeleted : replyText.replace(/\s+/g, " ").slice(0, 160)}</p>}
      <ul className="file-list">
        {r.files.map((f) => (
          <li key={f.token}>
            <Thumbnail file={f} />
            <span className="file-name">{f.name}</span>
            <span className={maxUpload !== null && f.size > maxUpload && r.mode !== "p2p" ? "file-size over" : "file-size"}>{sizeText(f.size)}</span>
            <button type="button" className="btn small" disabled={sending} onClick={() => removeFile(f.token)}>
              {T.remove}
            </button>
          </li>
        ))}
      </ul>
      {pending.warning && <p className="warning-line">{pending.warning}</p>}
      <button type="button" className="btn" disabled={sending} onClick={() => void pickMore()}>
        {T.addFiles}
      </button>
      {pending.alsoInChannel && channel && <p className="file-also">{T.alsoInChannel(conversationName(channel, meId))}</p>}
      {!allowed && <p className="error-line">{T.nothingAllowed}</p>}
      {photoCount > 0 && <p className="file-batches">{T.photoBatches(photoCount, batches(r.files).length)}</p>}
      {r.offered && (
        <div role="radiogroup" aria-label={T.modeGroup} className="mode-cards">
          <button type="button" role="radio" aria-checked={r.mode === "p2p"} disabled={!r.directPossible || sending} className="mode-card" onClick={() => setPicked("p2p")}>
            <b>{T.directCard}</b>
            <span>{hints.direct}</span>
          </button>
          <button type="button" role="radio" aria-checked={r.mode === "server"} disabled={!r.uploadPossible || sending} className="mode-card" onClick={() => setPicked("server")}>
            <b>{T.serverCard}</b>
            <span>{hints.server}</span>
          </button>
        </div>
      )}
      {hints.mixed && <p className="file-hint">{hints.mixed}</p>}
      {hints.none && allowed && r.files.length > 0 && <p className="error-line">{hints.none}</p>}
      <label className="file-message">
        {T.messageLabel}
        <textarea value={text} placeholder={T.messagePlaceholder} disabled={sending} onChange={(e) => setText(e.target.value)} />
      </label>
      {progress && <p className="file-progress" role="status">{progress}</p>}
      {error && <p className="error-line" role="alert">{error}</p>}
      <footer className="modal-actions">
        {sending && photosOnly && (
          <button type="button" className="btn" onClick={() => (stop.current = true)}>
            {T.stop}
          </button>
        )}
        <button type="button" className="btn" disabled={sending} onClick={close}>
          {T.cancel}
        </button>
        <button type="button" className="btn primary" disabled={sending || !r.mode} onClick={() => void send()}>
          {label + T.sendSuffix(r.files.length, sizeText(total))}
        </button>
      </footer>
    </Modal>
  );
}

export function FileSendDialog() {
  const pending = useStore(transferStore, (s) => s.pending);
  if (!pending) return null;
  return <Dialog key={pending.seq} pending={pending} />;
}
