// One file hit: badge, marked name, where and when, the content snippet and its actions.
import { CommandBridge } from "../../bridge";
import { errorText, isObject, jumpTo, useSession, type Id } from "../../state";
import { conversationName, shortStamp } from "../../ui";
import { AiAskFile } from "../ai";
import { DocumentPreviewButton } from "../viewer";
import { Marked } from "./marked";
import { fileBadge, sizeText } from "./terms";
import { kSearchTexts as T } from "./texts";

export interface FileHit {
  id: Id;
  source: string;
  filename: string;
  content_type?: string | null;
  size?: number;
  author_id?: Id | null;
  author_name?: string | null;
  channel_id: Id;
  message_id: Id;
  thread_id?: Id | null;
  created_at?: string | null;
  withdrawn?: boolean;
  snippet?: string | null;
}

export const isFileHit = (x: unknown): x is FileHit =>
  isObject(x) && typeof x.id === "string" && typeof x.filename === "string" && typeof x.channel_id === "string" && typeof x.message_id === "string";

interface Props {
  hit: FileHit;
  terms: string[];
  onOpen: () => void;
  onToast: (text: string) => void;
}

export function FileHitRow({ hit, terms, onOpen, onToast }: Props) {
  const channel = useSession((s) => s.channels[hit.channel_id]);
  const meId = useSession((s) => s.me?.user.id);
  const senderOnline = useSession((s) => (hit.author_id ? !!s.members[hit.author_id]?.online : false));
  const author = useSession((s) => (hit.author_id ? s.members[hit.author_id]?.user.display_name : undefined)) ?? hit.author_name ?? T.unknownAuthor;
  const p2p = hit.source === "p2p";
  const size = typeof hit.size === "number" ? hit.size : 0;
  const created = hit.created_at ? new Date(hit.created_at) : null;
  const fail = (e: unknown) => onToast(errorText(e));
  const file = { id: hit.id, filename: hit.filename, content_type: hit.content_type ?? "", size };
  const go = () => {
    onOpen();
    void jumpTo(hit.channel_id, hit.message_id, hit.thread_id ?? undefined);
  };
  return (
    <div className="search-row file-hit">
      <span className="file-badge">{fileBadge(hit.filename, hit.content_type)}</span>
      <button type="button" className="file-main" title={T.goToMessage} onClick={go}>
        <span className="row-name">
          <Marked text={hit.filename} terms={terms} />
          {p2p && <span className="p2p-tag"> P2P</span>}
        </span>
        <span className="row-detail">
          {[author, channel ? conversationName(channel, meId) : "", created && !Number.isNaN(created.getTime()) ? shortStamp(created) : "", sizeText(size)].filter((x) => x).join(" · ")}
          {hit.thread_id && ` ${T.inThread}`}
        </span>
      </button>
      {hit.snippet && (
        <p className="file-snippet">
          <span className="label">{T.fileContent}</span> <Marked text={hit.snippet} terms={terms} />
        </p>
      )}
      <span className="file-actions">
        {p2p ? (
          hit.withdrawn ? (
            <span className="withdrawn">{T.withdrawn}</span>
          ) : hit.author_id && hit.author_id !== meId ? (
            <button
              type="button"
              disabled={!senderOnline}
              title={senderOnline ? undefined : T.senderOffline}
              onClick={() => CommandBridge.p2pReceive(hit.author_id as string, { offer_id: hit.id, filename: hit.filename, size }).catch(fail)}
            >
              {T.receive}
            </button>
          ) : null
        ) : (
          <>
            <DocumentPreviewButton file={file} />
            <AiAskFile attachmentId={hit.id} filename={hit.filename} />
            <button type="button" onClick={() => CommandBridge.downloadAttachment(file).catch(fail)}>
              {T.download}
            </button>
          </>
        )}
      </span>
    </div>
  );
}
