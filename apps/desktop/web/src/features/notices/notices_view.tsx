// The notice board: list with search, filter and pages; one notice with its read mark; the
// editor with its two modes and attachments.
import { lazy, Suspense, useEffect, useMemo, useRef, useState } from "react";
import { CommandBridge, toBase64 } from "../../bridge";
import { useStore } from "zustand";
import { errorText, hasPermission, navBadgeStore, path, restRequest, useSession } from "../../state";
import { ConfirmButton } from "../../ui";
import { DocumentPreviewButton } from "../viewer";
import { reloadNoticeBadge } from "./badge";
import { markdownHtml } from "./markdown_html";
import { attachProblem, noticeProblem, referencedIn, withImage, withoutImage, type NoticeFile } from "./limits";
import { T } from "./texts";
import "./notices.css";

const RichEditor = lazy(() => import("./rich_editor"));
const kSearchSettleMs = 200;

interface Notice {
  id: string;
  version: number;
  title: string;
  body: string;
  pinned: boolean;
  files: NoticeFile[];
  is_read: boolean;
  author: string;
  created_at: string;
  updated_at: string | null;
}

const isObj = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

function readNotice(v: unknown): Notice | null {
  if (!isObj(v) || typeof v.id !== "string") return null;
  const author = isObj(v.author) ? String(v.author.display_name ?? v.author.username ?? "") : typeof v.author === "string" ? v.author : "";
  return {
    id: v.id,
    version: typeof v.version === "number" ? v.version : 0,
    title: typeof v.title === "string" ? v.title : "",
    body: typeof v.body === "string" ? v.body : "",
    pinned: v.pinned === true,
    files: (Array.isArray(v.files) ? v.files : []).filter(isObj).filter((f) => typeof f.id === "string").map((f) => ({ id: String(f.id), filename: String(f.filename ?? ""), size: Number(f.size) || 0 })),
    is_read: v.is_read === true,
    author,
    created_at: typeof v.created_at === "string" ? v.created_at : "",
    updated_at: typeof v.updated_at === "string" ? v.updated_at : null,
  };
}

const reloadBadge = () => void reloadNoticeBadge();

function useBadge() {
  const count = useStore(navBadgeStore, (s) => s.notices ?? 0);
  useEffect(reloadBadge, []);
  return { count, reload: reloadBadge };
}

type Screen = { kind: "list" } | { kind: "read"; id: string } | { kind: "edit"; notice: Notice | null };

export default function NoticesView() {
  const [screen, setScreen] = useState<Screen>({ kind: "list" });
  const badge = useBadge();
  const canManage = useSession((s) => hasPermission(s.me?.permissions ?? 0, "MANAGE_NOTICES"));
  return (
    <div className="notices">
      <header className="notices-header">
        <h2>{T.notices}{badge.count > 0 && <span className="badge">{badge.count > 99 ? "99+" : badge.count}</span>}</h2>
        {canManage && screen.kind === "list" && <button type="button" className="primary" onClick={() => setScreen({ kind: "edit", notice: null })}>{T.create}</button>}
      </header>
      {screen.kind === "list" && <NoticeList onOpen={(id) => setScreen({ kind: "read", id })} />}
      {screen.kind === "read" && <NoticeRead id={screen.id} canManage={canManage} onRead={badge.reload} onBack={() => setScreen({ kind: "list" })} onEdit={(n) => setScreen({ kind: "edit", notice: n })} />}
      {screen.kind === "edit" && <NoticeEditor notice={screen.notice} onDone={(id) => setScreen(id ? { kind: "read", id } : { kind: "list" })} />}
    </div>
  );
}

function NoticeList({ onOpen }: { onOpen: (id: string) => void }) {
  const revision = useSession((s) => s.noticeRevision);
  const [q, setQ] = useState("");
  const [unread, setUnread] = useState(false);
  const [offset, setOffset] = useState(0);
  const [items, setItems] = useState<Notice[] | null>(null);
  const [more, setMore] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const ticket = useRef(0);
  useEffect(() => {
    const mine = ++ticket.current;
    const timer = setTimeout(() => {
      restRequest<unknown>("GET", "/notices", { query: { q: q.trim() || null, unread: unread || null, offset } }).then((v) => {
        if (mine !== ticket.current) return;
        const list = (isObj(v) && Array.isArray(v.items) ? v.items : []).map(readNotice).filter((n): n is Notice => n !== null);
        // An empty page past the first goes back to the first.
        if (list.length === 0 && offset > 0) return setOffset(0);
        setItems(list);
        setMore(isObj(v) && (v.has_more === true || (typeof v.total === "number" && offset + list.length < v.total)));
        setError(null);
      }, (e: unknown) => mine === ticket.current && setError(errorText(e)));
    }, q ? kSearchSettleMs : 0);
    return () => clearTimeout(timer);
  }, [q, unread, offset, revision]);
  const empty = q.trim() ? T.emptySearch : unread ? T.allRead : T.none;
  return (
    <section className="notice-list">
      <div className="notice-filters">
        <input placeholder={T.search} value={q} onChange={(e) => { setQ(e.target.value); setOffset(0); }} />
        <button type="button" aria-pressed={unread} onClick={() => { setUnread(true); setOffset(0); }}>{T.unread}</button>
        <button type="button" aria-pressed={!unread} onClick={() => { setUnread(false); setOffset(0); }}>{T.all}</button>
      </div>
      {error && <p role="alert">{error}</p>}
      {items?.length === 0 && <p className="notice-empty">{empty}</p>}
      <ul>
        {items?.map((n) => (
          <li key={n.id}>
            <button type="button" className="link" onClick={() => onOpen(n.id)}>
              {n.pinned && <span className="tag pinned">{T.pinned}</span>}
              {!n.is_read && <span className="tag unread">{T.unread}</span>}
              {n.title}
            </button>
            <small>{n.author} · {n.created_at.slice(0, 10)}{n.updated_at && n.updated_at !== n.created_at ? T.edited : ""}</small>
          </li>
        ))}
      </ul>
      <footer>
        <button type="button" disabled={offset === 0} onClick={() => setOffset(Math.max(0, offset - (items?.length || 20)))}>{T.prev}</button>
        <button type="button" disabled={!more} onClick={() => setOffset(offset + (items?.length ?? 0))}>{T.next}</button>
      </footer>
    </section>
  );
}

/** Local addresses for a notice's body images, loaded through the native preview. */
function useNoticeImages(noticeId: string | null, files: NoticeFile[], local: Record<string, string> = {}) {
  const [urls, setUrls] = useState<Record<string, string | null>>({});
  useEffect(() => {
    if (!noticeId) return;
    let live = true;
    const made: string[] = [];
    for (const f of files) {
      if (!/\.(png|jpe?g|gif|webp)$/i.test(f.filename)) continue;
      CommandBridge.previewDocument(f.id, false, noticeId).then((bytes) => {
        const url = URL.createObjectURL(new Blob([bytes]));
        made.push(url);
        if (live) setUrls((u) => ({ ...u, [f.id]: url }));
      }, () => live && setUrls((u) => ({ ...u, [f.id]: null })));
    }
    return () => {
      live = false;
      made.forEach((u) => URL.revokeObjectURL(u));
    };
  }, [noticeId, files]);
  return useMemo(() => ({ ...urls, ...local }), [urls, local]);
}

function NoticeBody({ body, images }: { body: string; images: Record<string, string | null> }) {
  // Images are placed by the renderer after sanitising, from our own attachment map only.
  const html = useMemo(() => {
    const marked = markdownHtml(body.replace(/!\[([^\]]*)\]\(notice:([^)\s]+)(?: "(\d+%)")?\)/g, (_m, _alt: string, id: string, w?: string) => `[[notice-image:${id}:${w ?? ""}]]`));
    return marked.replace(/\[\[notice-image:([^:\]]+):(\d*%?)\]\]/g, (_m, id: string, w: string) => {
      const url = images[id];
      if (url === undefined) return `<span class="notice-image-wait">${T.imageLoading}</span>`;
      if (url === null) return `<span class="notice-image-fail">${T.imageFailed}${T.imageMissing}</span>`;
      return `<img src="${url}" alt="이미지"${w ? ` style="width:${w}"` : ""}>`;
    });
  }, [body, images]);
  return <div className="notice-body md-file" dangerouslySetInnerHTML={{ __html: html }} />;
}

function NoticeRead({ id, canManage, onRead, onBack, onEdit }: { id: string; canManage: boolean; onRead: () => void; onBack: () => void; onEdit: (n: Notice) => void }) {
  const [notice, setNotice] = useState<Notice | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    restRequest<unknown>("GET", path`/notices/${id}`).then((v) => {
      const n = readNotice(v);
      if (!n) return setError("공지를 불러오지 못했습니다.");
      setNotice(n);
      if (!n.is_read) restRequest("PUT", path`/notices/${id}/read`, { body: { version: n.version } }).then(onRead, () => undefined);
    }, (e: unknown) => setError(errorText(e)));
  }, [id, onRead]);
  const images = useNoticeImages(notice?.id ?? null, notice?.files ?? []);
  if (!notice) return <section><button type="button" onClick={onBack}>{T.prev}</button>{error && <p role="alert">{error}</p>}</section>;
  return (
    <article className="notice-read">
      <button type="button" onClick={onBack}>{T.prev}</button>
      <h3>{notice.pinned && <span className="tag pinned">{T.pinned}</span>}{notice.title}</h3>
      <p className="notice-meta">{notice.author} · {notice.created_at.slice(0, 10)}{notice.updated_at && notice.updated_at !== notice.created_at ? T.edited : ""}</p>
      <NoticeBody body={notice.body} images={images} />
      <ul className="notice-files">
        {notice.files.map((f) => (
          <li key={f.id}>
            {f.filename}
            <DocumentPreviewButton file={{ id: f.id, filename: f.filename, size: f.size, content_type: null }} />
            <button type="button" onClick={() => void CommandBridge.downloadAttachment({ id: f.id, filename: f.filename, size: f.size }, false, notice.id).catch((e: unknown) => setError(errorText(e)))}>내려받기</button>
          </li>
        ))}
      </ul>
      {error && <p role="alert">{error}</p>}
      {canManage && (
        <footer>
          <button type="button" onClick={() => onEdit(notice)}>{T.edit}</button>
          <ConfirmButton label={T.remove} confirmLabel={T.removeAsk} onConfirm={() => void restRequest("DELETE", path`/notices/${notice.id}`, { query: { version: notice.version } }).then(onBack, (e: unknown) => setError(errorText(e)))} />
        </footer>
      )}
    </article>
  );
}

interface Draft extends NoticeFile {
  base64?: string;
  localUrl?: string;
}

const readBase64 = (f: File) => f.arrayBuffer().then((a) => toBase64(new Uint8Array(a)));

function NoticeEditor({ notice, onDone }: { notice: Notice | null; onDone: (id: string | null) => void }) {
  const [title, setTitle] = useState(notice?.title ?? "");
  const [body, setBody] = useState(notice?.body ?? "");
  const [pinned, setPinned] = useState(notice?.pinned ?? false);
  const [files, setFiles] = useState<Draft[]>(notice?.files ?? []);
  const [mode, setMode] = useState<"rich" | "source">("rich");
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const local = useMemo(() => Object.fromEntries(files.filter((f) => f.localUrl).map((f) => [f.id, f.localUrl ?? ""])), [files]);
  const kept = useMemo(() => files.filter((f) => !f.base64), [files]);
  const images = useNoticeImages(notice?.id ?? null, kept, local);

  const attach = async (list: File[], asImages: boolean) => {
    const problem = attachProblem(files, list.map((f) => ({ name: f.name, size: f.size })), asImages);
    if (problem) return setError(problem);
    const added: Draft[] = await Promise.all(list.map(async (f) => ({ id: crypto.randomUUID(), filename: f.name, size: f.size, base64: await readBase64(f), localUrl: /^image\//.test(f.type) ? URL.createObjectURL(f) : undefined })));
    setFiles((fs) => [...fs, ...added]);
    if (asImages) setBody((b) => added.reduce((acc, f) => withImage(acc, f.id), b));
    setError(null);
  };
  const save = async () => {
    const problem = noticeProblem(title, body);
    if (problem) return setError(problem);
    setSaving(true);
    try {
      const payload = { title: title.trim(), body: body.trim(), pinned, files: files.map((f) => (f.base64 ? { id: f.id, filename: f.filename, base64: f.base64 } : { id: f.id })) };
      const v = notice
        ? await restRequest<unknown>("PATCH", path`/notices/${notice.id}`, { query: { version: notice.version }, body: payload })
        : await restRequest<unknown>("POST", "/notices", { body: payload });
      onDone(readNotice(v)?.id ?? notice?.id ?? null);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setSaving(false);
    }
  };
  return (
    <section className="notice-editor">
      <h3>{notice ? T.editorEdit : T.editorNew}</h3>
      <p className="notice-hint">{T.editorHint}</p>
      <label>{T.titleLabel}<input value={title} onChange={(e) => setTitle(e.target.value)} /></label>
      <label className="check-row"><input type="checkbox" checked={pinned} onChange={(e) => setPinned(e.target.checked)} />{T.pin}</label>
      <div role="tablist">
        <button type="button" role="tab" aria-selected={mode === "rich"} onClick={() => setMode("rich")}>{T.richMode}</button>
        <button type="button" role="tab" aria-selected={mode === "source"} onClick={() => setMode("source")}>{T.sourceMode}</button>
      </div>
      {mode === "rich" ? (
        <Suspense fallback={<p>{T.opening}</p>}>
          <RichEditor markdown={body} onChange={setBody} editable={!saving} onPasteImages={(fs) => void attach(fs, true)} imageUrl={(id) => images[id] ?? null} />
        </Suspense>
      ) : (
        <textarea className="notice-source" placeholder={T.sourceHint} value={body} onChange={(e) => setBody(e.target.value)} />
      )}
      <details>
        <summary>미리보기</summary>
        <NoticeBody body={body} images={images} />
      </details>
      <div className="notice-attach">
        <label className="button">{T.attach}<input type="file" multiple hidden onChange={(e) => { const l = [...(e.currentTarget.files ?? [])]; e.currentTarget.value = ""; void attach(l, false); }} /></label>
        <label className="button">{T.insertImage}<input type="file" accept="image/png,image/jpeg,image/gif,image/webp" multiple hidden onChange={(e) => { const l = [...(e.currentTarget.files ?? [])]; e.currentTarget.value = ""; void attach(l, true); }} /></label>
      </div>
      <ul className="notice-files">
        {files.map((f) => {
          const inBody = referencedIn(body, f.id);
          return (
            <li key={f.id}>
              {f.filename}
              {/\.(png|jpe?g|gif|webp)$/i.test(f.filename) && (inBody
                ? <button type="button" onClick={() => setBody(withoutImage(body, f.id))}>{T.fromBody}</button>
                : <button type="button" onClick={() => setBody(withImage(body, f.id))}>{T.toBody}</button>)}
              <button type="button" onClick={() => { setFiles(files.filter((x) => x.id !== f.id)); setBody(withoutImage(body, f.id)); }}>{inBody ? T.deleteBoth : T.remove}</button>
            </li>
          );
        })}
      </ul>
      {error && <p role="alert" className="notice-error">{error}</p>}
      <footer>
        <button type="button" onClick={() => onDone(notice?.id ?? null)}>{T.cancel}</button>
        <button type="button" className="primary" disabled={saving} onClick={() => void save()}>{T.save}</button>
      </footer>
    </section>
  );
}
