// The interactive parts of a message item: toolbar, menu, reactions, editing, deleting and
// message buttons.
import { useState, type KeyboardEvent } from "react";
import { createPortal } from "react-dom";
import { CommandBridge, openUrl } from "../../bridge";
import {
  addEphemeral,
  blocks,
  errorText,
  getState,
  openThread,
  path,
  restRequest,
  sessionStore,
  setModal,
  toggleReaction,
  useSession,
  type Channel,
  type Message,
} from "../../state";
import { Menu, type MenuItem } from "../../ui";
import { openerTarget } from "../markup";
import { EmojiPicker } from "./emoji_picker";
import { deleteQuestion, menuLabels, remindPresets, type Abilities, type MenuFacts } from "./actions";
import type { ItemContext } from "./message_item";
import { startSelection } from "./selection";
import { kActionTexts as A } from "./texts";

type Fail = (error: unknown) => void;

export function savedItemOf(messageId: string) {
  return Object.values(getState().saved).find((s) => s.message_id === messageId && !s.completed_at);
}

function startReply(m: Message, context: ItemContext) {
  const key = context === "thread" && m.thread_id ? m.thread_id : m.channel_id;
  sessionStore.setState({ replyTargets: { ...getState().replyTargets, [key]: m.id } });
}

const save = (m: Message, remindAt?: Date) =>
  restRequest("POST", "/users/@me/saved", { body: remindAt ? { message_id: m.id, remind_at: remindAt.toISOString() } : { message_id: m.id } });

function toggleSave(m: Message) {
  const saved = savedItemOf(m.id);
  return saved ? restRequest("DELETE", path`/users/@me/saved/${saved.id}`) : save(m);
}

export interface ActionsProps {
  message: Message;
  channel: Channel | undefined;
  context: ItemContext;
  abilities: Abilities;
  facts: MenuFacts;
  onEdit: () => void;
  onDelete: () => void;
  fail: Fail;
}

/** The menu's entries with their actions; entries without an action here are left out. */
export function menuItems({ message: m, context, abilities, facts, onEdit, onDelete, fail }: ActionsProps): MenuItem[] {
  const run = (work: () => Promise<unknown>) => () => void work().catch(fail);
  const authorId = m.author.user_id ?? null;
  const handlers: Record<string, MenuItem> = {
    [A.forward]: { label: A.forward, onClick: () => setModal({ kind: "forward", message: m }) },
    [A.reply]: { label: A.reply, onClick: () => startReply(m, context) },
    [A.openThread]: { label: A.openThread, onClick: () => openThread(m.channel_id, m.id) },
    [A.remind]: {
      label: A.remind,
      submenu: [
        ...remindPresets(new Date()).map((p) => ({ label: p.label, onClick: run(() => save(m, p.at)) })),
        "sep",
        { label: A.custom, onClick: () => setModal({ kind: "remindAt", title: A.customTitle, messageId: m.id, channelId: m.channel_id }) },
      ],
    },
    [A.save]: { label: A.save, onClick: run(() => toggleSave(m)) },
    [A.unsave]: { label: A.unsave, onClick: run(() => toggleSave(m)) },
    [A.addTask]: { label: A.addTask, onClick: run(() => restRequest("POST", "/gtd/tasks", { body: { title: "", contexts: [], message_id: m.id } })) },
    [A.markUnread]: { label: A.markUnread, onClick: run(() => restRequest("POST", path`/channels/${m.channel_id}/read`, { body: { message_id: m.id, force: true } })) },
    [A.copyText]: { label: A.copyText, onClick: run(() => navigator.clipboard.writeText(m.content)) },
    [A.report]: { label: A.report, onClick: () => setModal({ kind: "report", message: m }) },
    [A.block]: { label: A.block, onClick: run(() => (authorId ? blocks.set(authorId, true) : Promise.resolve())) },
    [A.unblock]: { label: A.unblock, onClick: run(() => (authorId ? blocks.set(authorId, false) : Promise.resolve())) },
    [A.edit]: { label: A.edit, onClick: onEdit },
    [A.select]: { label: A.select, onClick: () => startSelection(m.channel_id, m.id) },
    [A.delete]: { label: A.delete, danger: true, onClick: onDelete },
  };
  return menuLabels(abilities, facts).flatMap((label): MenuItem[] => (label === "sep" ? ["sep"] : handlers[label] ? [handlers[label]] : []));
}

function AddReaction({ message: m, fail, className }: { message: Message; fail: Fail; className?: string }) {
  const [at, setAt] = useState<{ x: number; y: number } | null>(null);
  return (
    <>
      <button
        type="button"
        className={className}
        title={A.addReaction}
        aria-label={A.addReaction}
        onClick={(e) => {
          const r = e.currentTarget.getBoundingClientRect();
          setAt({ x: r.left, y: r.bottom });
        }}
      >
        ☺
      </button>
      {/* Outside the row: the rows sit in a moved, clipped window and the toolbar hides off hover. */}
      {at && createPortal(<EmojiPicker at={at} onClose={() => setAt(null)} onPick={(emoji) => void toggleReaction(m.channel_id, m, emoji).catch(fail)} />, document.body)}
    </>
  );
}

export function Toolbar(props: ActionsProps & { compactActions: boolean; onMenu: (at: { x: number; y: number }) => void }) {
  const { message: m, context, abilities: a, facts, compactActions, onMenu, fail } = props;
  const quick = useSession((s) => s.quickReactions);
  const openMenu = (e: React.MouseEvent<HTMLElement>) => {
    const r = e.currentTarget.getBoundingClientRect();
    onMenu({ x: r.left, y: r.bottom });
  };
  const menuButton = (
    <button type="button" className="message-menu-button" title={A.more} aria-label={A.menu} onClick={openMenu}>
      ⋯
    </button>
  );
  if (compactActions) return <div className="message-toolbar">{menuButton}</div>;
  return (
    <div className="message-toolbar">
      {a.canReact &&
        quick.map((emoji) => (
          <button key={emoji} type="button" className="quick-reaction" onClick={() => void toggleReaction(m.channel_id, m, emoji).catch(fail)}>
            {emoji}
          </button>
        ))}
      {a.canReact && <AddReaction message={m} fail={fail} />}
      {a.canReply && <button type="button" onClick={() => startReply(m, context)}>{A.reply}</button>}
      {context === "channel" && !facts.threadReply && (
        <button type="button" title={A.threadTitle} onClick={() => openThread(m.channel_id, m.id)}>
          {A.thread}
        </button>
      )}
      <button type="button" title={facts.saved ? A.unsave : A.save} aria-pressed={facts.saved} onClick={() => void toggleSave(m).catch(fail)}>
        {facts.saved ? "★" : "☆"}
      </button>
      {menuButton}
    </div>
  );
}

export function ActionMenu(props: ActionsProps & { at: { x: number; y: number }; onClose: () => void }) {
  const quick = useSession((s) => s.quickReactions);
  const { message: m, abilities: a, at, onClose, fail } = props;
  const reactions: MenuItem[] = a.canReact ? [...quick.map((emoji) => ({ label: emoji, onClick: () => void toggleReaction(m.channel_id, m, emoji).catch(fail) })), "sep"] : [];
  return <Menu anchor={at} placement="avoid" onClose={onClose} items={[...reactions, ...menuItems(props)]} />;
}

export function ReactionRow({ message: m, canReact, fail }: { message: Message; canReact: boolean; fail: Fail }) {
  const meId = useSession((s) => s.me?.user.id ?? null);
  const members = useSession((s) => s.members);
  if (!m.reactions?.length) return null;
  return (
    <div className="reactions">
      {m.reactions.map((r) => {
        const mine = !!meId && r.user_ids.includes(meId);
        const names = r.user_ids.map((id) => (id === meId ? A.me : (members[id]?.user.display_name ?? A.unknown))).join(", ");
        return (
          <button key={r.emoji} type="button" className={mine ? "reaction mine" : "reaction"} title={A.reactedBy(names, r.emoji)} disabled={!canReact} onClick={() => void toggleReaction(m.channel_id, m, r.emoji).catch(fail)}>
            {r.emoji} {r.count}
          </button>
        );
      })}
      {canReact && <AddReaction message={m} fail={fail} className="reaction add" />}
    </div>
  );
}

export function EditBox({ message: m, onClose, fail }: { message: Message; onClose: () => void; fail: Fail }) {
  const [text, setText] = useState(m.content);
  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key === "Escape") {
      e.preventDefault();
      setText(m.content);
      onClose();
      return;
    }
    if (e.key !== "Enter" || e.shiftKey || e.nativeEvent.isComposing) return;
    e.preventDefault();
    if (!text.trim() || text === m.content) return onClose();
    CommandBridge.editMessage(m.channel_id, m.id, text).then(onClose, fail);
  };
  return (
    <div className="message-edit">
      <textarea autoFocus value={text} onChange={(e) => setText(e.target.value)} onKeyDown={onKeyDown} />
      <p className="edit-hint">{A.editHint}</p>
    </div>
  );
}

export function DeleteConfirm({ message: m, abilities: a, dm, onClose, fail }: { message: Message; abilities: Abilities; dm: boolean; onClose: () => void; fail: Fail }) {
  const [busy, setBusy] = useState(false);
  const run = (work: () => Promise<unknown>) => {
    setBusy(true);
    work().then(onClose, (e: unknown) => {
      setBusy(false);
      fail(e);
    });
  };
  return (
    <div className="delete-confirm" role="alertdialog">
      <p>{deleteQuestion(a, dm, m.thread?.reply_count ?? 0)}</p>
      {dm && a.deleteForSelf && (
        <button type="button" disabled={busy} onClick={() => run(() => restRequest("POST", path`/channels/${m.channel_id}/messages/hide`, { body: { message_ids: [m.id] } }))}>
          {A.deleteSelf}
        </button>
      )}
      {a.deleteForEveryone && (
        <button type="button" className="danger" disabled={busy} onClick={() => run(() => CommandBridge.deleteMessage(m.channel_id, m.id))}>
          {dm ? A.deleteEveryoneDm : A.deleteEveryone}
        </button>
      )}
      <button type="button" onClick={onClose}>{A.cancel}</button>
    </div>
  );
}

interface MessageButton {
  action_id: string;
  label: string;
  style?: string;
  url?: string | null;
  confirm?: string | null;
}

export function MessageButtons({ message: m, inert }: { message: Message; inert: boolean }) {
  const [pressing, setPressing] = useState<string | null>(null);
  const [armed, setArmed] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const buttons = (Array.isArray(m.buttons) ? m.buttons : []) as MessageButton[];
  if (!buttons.length) return null;
  const press = async (b: MessageButton) => {
    setArmed(null);
    setPressing(b.action_id);
    setError(null);
    try {
      const answer = await restRequest<{ ephemeral?: Message | null } | null>("POST", "/interactions", { body: { message_id: m.id, action_id: b.action_id } });
      if (answer?.ephemeral) addEphemeral(answer.ephemeral);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setPressing(null);
    }
  };
  return (
    <div className="message-buttons">
      {buttons.map((b) => {
        const style = b.style === "primary" || b.style === "danger" ? b.style : "default";
        if (b.url) {
          const target = openerTarget(b.url);
          return (
            <button key={b.action_id} type="button" className={`message-button ${style}`} onClick={() => target && void openUrl(target).catch(() => undefined)}>
              {b.label} ↗
            </button>
          );
        }
        return (
          <span key={b.action_id} className="message-button-wrap">
            <button
              type="button"
              className={`message-button ${style}${armed === b.action_id ? " armed" : ""}`}
              disabled={inert || pressing !== null}
              onClick={() => (b.confirm ? setArmed(b.action_id) : void press(b))}
            >
              {pressing === b.action_id ? A.working : b.label}
            </button>
            {armed === b.action_id && (
              <span className="button-confirm">
                {b.confirm}
                <button type="button" onClick={() => void press(b)}>{A.confirm}</button>
                <button type="button" onClick={() => setArmed(null)}>{A.cancel}</button>
              </span>
            )}
          </span>
        );
      })}
      {error && <p className="error-line" role="alert">{error}</p>}
    </div>
  );
}
