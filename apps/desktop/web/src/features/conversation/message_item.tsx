// One message as the lists draw it: gutter, header, reply quote, content, thread summary.
import { lazy, memo, Suspense, useState } from "react";
import { createPortal } from "react-dom";
import { useStore } from "zustand";
import { useShallow } from "zustand/react/shallow";
import { slots } from "../../app/slots";
import { blocks, blockStore, dismissEphemeral, errorText, getState, jumpTo, openPanel, openThread, sessionStore, useSession, type Channel, type Message } from "../../state";
import { Avatar, dayLabel, fullStamp, presenceOf, roleColor, shortStamp, timeText } from "../../ui";
import { AiSuggestionCard, AiTranslation } from "../ai";
import { ChatToolCard } from "../chattools";
import { MessageMarkup } from "../markup";
import { abilities as abilitiesOf, type MenuFacts } from "./actions";
import { CommandLine, Embeds, ForwardedFrom } from "./embeds";
import { ActionMenu, DeleteConfirm, EditBox, MessageButtons, ReactionRow, Toolbar } from "./message_actions";
import { isAiAuthor, mentionsMe, quoteExcerpt } from "./rules";
import { selectionStore, toggleSelected } from "./selection";
import { kActionTexts, kTexts } from "./texts";

export type ItemContext = "channel" | "thread" | "list";

export interface MessageItemProps {
  message: Message;
  channel: Channel | undefined;
  compact: boolean;
  compactActions?: boolean;
  context: ItemContext;
  ephemeral?: boolean;
  /** Set while a jump brings this message into view. */
  flash?: boolean;
}

const ReceiptsDialog = lazy(() => import("./receipts").then((x) => ({ default: x.ReceiptsDialog })));

const dateOf = (iso: string | null | undefined) => new Date(Date.parse(iso ?? "") || 0);

function ReplyQuote({ message, context }: { message: Message; context: ItemContext }) {
  const preview = message.reply_preview;
  const author = useSession((s) => (preview?.author_id ? s.members[preview.author_id]?.user.display_name : undefined));
  const blocked = useStore(blockStore, (b) => !!preview?.author_id && !!b.blocked[preview.author_id]);
  if (!message.reply_to) return null;
  const go = () => {
    const target = message.reply_to;
    if (!target) return;
    if (context === "thread") sessionStore.setState({ highlight: target });
    else void jumpTo(message.channel_id, target, preview?.thread_id ?? undefined);
  };
  return (
    <button type="button" className="reply-quote" title={kTexts.toOriginal} disabled={blocked || !preview} onClick={go}>
      {!preview ? kTexts.replyGone : blocked ? kTexts.replyBlocked : (
        <>
          <b>{(author ?? preview.author_name) + kTexts.replyTo}</b> <span>{quoteExcerpt(preview.excerpt)}</span>
        </>
      )}
    </button>
  );
}

function ThreadSummary({ message }: { message: Message }) {
  const unread = useSession((s) => !!s.unreadThreads[message.id]);
  const members = useSession((s) => s.members);
  const t = message.thread;
  if (!t || t.reply_count <= 0) return null;
  return (
    <button type="button" className={`thread-summary${unread ? " unread" : ""}`} onClick={() => openThread(message.channel_id, message.id)}>
      <span className="thread-avatars">
        {t.participant_ids.slice(0, 4).map((id) => (
          <Avatar key={id} userId={id} name={members[id]?.user.display_name ?? ""} picture={members[id]?.user.avatar_url} size={20} />
        ))}
      </span>
      <span>{`${kTexts.threadCount}${t.reply_count}${kTexts.countUnit}`}</span>
      {t.last_reply_at && <span className="thread-last">{kTexts.lastReply + shortStamp(dateOf(t.last_reply_at))}</span>}
      <span className="thread-open">{kTexts.openThread}</span>
    </button>
  );
}

function Ticks({ message: m, channel }: { message: Message; channel: Channel }) {
  const read = useSession((s) => (s.dmReceipts[channel.id] ?? "") >= m.id);
  const meId = useSession((s) => s.me?.user.id);
  if (!(channel.recipients ?? []).some((u) => u.id !== meId && !u.is_bot)) return null;
  return <span className={read ? "ticks read" : "ticks"} title={read ? kActionTexts.read : kActionTexts.sent}>{read ? "✓✓" : "✓"}</span>;
}

const isFormTarget = (t: EventTarget | null) => t instanceof Element && !!t.closest("a, input, textarea");

function MessageItemImpl({ message: m, channel, compact, compactActions = false, context, ephemeral = false, flash = false }: MessageItemProps) {
  const meId = useSession((s) => s.me?.user.id ?? null);
  const author = useSession((s) => (m.author.user_id ? s.members[m.author.user_id] : undefined));
  const color = useSession((s) => (author ? roleColor(author, s.roles) : null));
  const blocked = useStore(blockStore, (b) => !!m.author.user_id && !!b.blocked[m.author.user_id]);
  const [revealed, setRevealed] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [editing, setEditing] = useState(false);
  const [menuAt, setMenuAt] = useState<{ x: number; y: number } | null>(null);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const [receipts, setReceipts] = useState(false);
  const a = useSession(useShallow((s) => abilitiesOf(s, m, channel, context, ephemeral)));
  const savedItem = useSession((s) => Object.values(s.saved).find((x) => x.message_id === m.id && !x.completed_at));
  const saved = !!savedItem;
  const remindAt = savedItem && typeof savedItem.remind_at === "string" && !savedItem.reminded_at ? savedItem.remind_at : null;
  const selecting = useStore(selectionStore, (s) => s.channelId === m.channel_id) && context === "channel" && a.allowed;
  const selected = useStore(selectionStore, (s) => s.ids.includes(m.id));
  const at = dateOf(m.created_at);
  if (blocked && m.author.user_id !== meId && !revealed)
    return (
      <div className="message blocked-message" data-id={m.id}>
        <span>{kTexts.blockedMessage}</span>
        <button type="button" onClick={() => setRevealed(true)}>{kTexts.reveal}</button>
        <button type="button" onClick={() => m.author.user_id && blocks.set(m.author.user_id, false).catch((e: unknown) => setError(errorText(e)))}>
          {kTexts.unblock}
        </button>
        {error && <span className="error-line" role="alert">{error}</span>}
      </div>
    );
  if (m.deleted) return context === "channel" && !m.thread_id ? <div className="message deleted-root"><ThreadSummary message={m} /></div> : null;
  const own = !!meId && m.author.user_id === meId;
  const ai = isAiAuthor(m);
  const name = author?.user.display_name ?? m.author.name;
  const mark = mentionsMe(m, channel, meId) && channel?.kind !== "dm";
  const classes = ["message", compact && "compact", own && "outgoing", mark && "highlighted", ephemeral && "ephemeral", flash && "flash", saved && "saved", menuAt && "menu-open", selecting && "selectable", selecting && selected && "selected"]
    .filter(Boolean)
    .join(" ");
  const fail = (e: unknown) => setError(errorText(e));
  const facts: MenuFacts = {
    context,
    dm: channel?.kind === "dm",
    threadReply: !!m.thread_id,
    shownInChannel: !m.thread_id || !!m.also_in_channel,
    authorIsUser: !!m.author.user_id,
    authorIsBot: !!m.author.is_bot,
    blocked,
    saved,
  };
  const actionProps = {
    message: m,
    channel,
    context,
    abilities: a,
    facts,
    fail,
    onEdit: () => setEditing(true),
    onDelete: () => setConfirmDelete(true),
  };
  const onContextMenu = (e: React.MouseEvent) => {
    if (selecting || !a.allowed || editing || isFormTarget(e.target) || String(globalThis.getSelection?.() ?? "")) return;
    e.preventDefault();
    setMenuAt({ x: e.clientX, y: e.clientY });
  };
  const openAuthor = () => m.author.user_id && openPanel({ kind: "profile", userId: m.author.user_id, back: getState().panel });
  return (
    <div
      className={classes}
      data-id={m.id}
      onContextMenu={onContextMenu}
      {...(selecting
        ? {
            role: "checkbox",
            "aria-checked": selected,
            tabIndex: 0,
            onClick: () => toggleSelected(m.id),
            onKeyDown: (e: React.KeyboardEvent) => {
              if (e.key !== " " && e.key !== "Enter") return;
              e.preventDefault();
              toggleSelected(m.id);
            },
          }
        : {})}
    >
      {saved && !compact && (
        <p className="saved-banner">{kTexts.savedBanner + (remindAt ? ` · ${dayLabel(dateOf(remindAt))}${kTexts.remindSuffix}` : "")}</p>
      )}
      <div className="message-gutter">
        {compact ? (
          <>
            {own && a.allowed && channel?.kind === "text" && !!channel.membership && (
              <button type="button" className="receipts-icon" title={`${fullStamp(at)} · ${kActionTexts.receipts}`} aria-label={kActionTexts.receipts} onClick={() => setReceipts(true)}>
                ✓
              </button>
            )}
            <time className="hover-time" title={fullStamp(at)}>{timeText(at)}</time>
          </>
        ) : ai ? (
          <span className="ai-mark" aria-hidden>✦</span>
        ) : (
          <button type="button" className="avatar-button" onClick={openAuthor}>
            <Avatar userId={m.author.user_id ?? m.author.webhook_id ?? m.author.name} name={name} picture={author?.user.avatar_url ?? m.author.avatar_url} presence={presenceOf(author)} />
          </button>
        )}
      </div>
      <div className="message-body">
        {!compact && (
          <div className="message-head">
            <span className="author" style={color ? { color } : undefined}>{name}</span>
            {m.author.webhook_id && <span className="tag">{kTexts.webhook}</span>}
            {m.author.is_bot && !m.author.webhook_id && <span className="tag">{kTexts.app}</span>}
            {ai && <span className="tag">{kTexts.ai}</span>}
            <time title={fullStamp(at)}>{timeText(at)}</time>
            {own && a.allowed && channel?.kind === "dm" && context === "channel" && <Ticks message={m} channel={channel} />}
            {own && a.allowed && channel?.kind === "text" && !!channel.membership && (
              <button type="button" className="receipts-button" onClick={() => setReceipts(true)}>
                {kActionTexts.receipts}
              </button>
            )}
            {ephemeral && <span className="tag only-me">{kTexts.onlyMe}</span>}
          </div>
        )}
        {context === "channel" && m.thread_id && m.also_in_channel && (
          <button type="button" className="thread-origin" onClick={() => m.thread_id && openThread(m.channel_id, m.thread_id, m.id)}>
            {kTexts.alsoInThread}
          </button>
        )}
        <ForwardedFrom message={m} />
        <CommandLine message={m} />
        {(m.content || m.reply_to || m.chat_tool) && (
          <div className="message-content">
            <ReplyQuote message={m} context={context} />
            {m.chat_tool ? (
              <Suspense>
                <ChatToolCard message={m} channel={channel} />
              </Suspense>
            ) : editing ? (
              <EditBox message={m} onClose={() => setEditing(false)} fail={fail} />
            ) : (
              m.content && <MessageMarkup text={m.content} />
            )}
            {m.edited_at && <span className="edited" title={fullStamp(dateOf(m.edited_at))}>{kTexts.edited}</span>}
          </div>
        )}
        <slots.messageFiles message={m} />
        {context !== "list" && !ephemeral && !editing && !m.chat_tool && m.content && <AiTranslation messageId={m.id} text={m.content} />}
        <Embeds message={m} />
        <MessageButtons message={m} inert={ephemeral || context === "list"} />
        {context !== "list" && !ephemeral && <AiSuggestionCard messageId={m.id} />}
        {context !== "list" && <ReactionRow message={m} canReact={a.canReact} fail={fail} />}
        {context === "thread" && m.also_in_channel && <p className="also-posted">{kTexts.alsoPosted}</p>}
        {context === "channel" && !m.thread_id && <ThreadSummary message={m} />}
        {confirmDelete && <DeleteConfirm message={m} abilities={a} dm={facts.dm} onClose={() => setConfirmDelete(false)} fail={fail} />}
        {error && <p className="error-line" role="alert">{error}</p>}
      </div>
      {a.allowed && !editing && !selecting && <Toolbar {...actionProps} compactActions={compactActions} onMenu={setMenuAt} />}
      {/* Outside the timeline too: its containment would place and clip the dialog. */}
      {receipts &&
        createPortal(
          <Suspense>
            <ReceiptsDialog message={m} onClose={() => setReceipts(false)} />
          </Suspense>,
          document.body,
        )}
      {/* Outside the moved timeline window, so the menu sits where it was opened. */}
      {menuAt && createPortal(<ActionMenu {...actionProps} at={menuAt} onClose={() => setMenuAt(null)} />, document.body)}
      {ephemeral && (
        <button type="button" className="ephemeral-close" title={kTexts.close} onClick={() => dismissEphemeral(m.channel_id, m.id)}>
          ×
        </button>
      )}
    </div>
  );
}

export const MessageItem = memo(MessageItemImpl);
