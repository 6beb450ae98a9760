// The message input of a conversation or thread: sending, slash commands, formatting, table
// paste, completion, scheduling, the reply bar and the typing line.
import { Suspense, useEffect, useMemo, useRef, useState, type ClipboardEvent, type KeyboardEvent } from "react";
import { useStore } from "zustand";
import { CommandBridge } from "../../bridge";
import {
  addEphemeral,
  errorText,
  getState,
  hasPermission,
  path,
  restRequest,
  select,
  sessionStore,
  useSession,
  type Channel,
  type Message,
} from "../../state";
import { conversationName, dayLabel, Menu, type MenuItem } from "../../ui";
import { AiComposeAssistant, aiStore, loadStatus } from "../ai";
import { CreateSheet, kToolButtonTitle } from "../chattools";
import { EmojiPicker, presetTimes } from "../conversation";
import { attachTitle, carriedFiles, InlineImages, useComposerFiles } from "../files";
import { convertPaste, insertTable } from "../markup";
import { argumentHelp, type ArgumentCommand } from "./arguments";
import { insertCandidate, queryAt, rank, type Candidate } from "./autocomplete";
import { applyFormat, kMaxChars, type FormatKey } from "./format";
import { kFormats, kTexts } from "./texts";
import "./composer.css";

const kTypingEveryMs = 4_000;
const kCompositionWaitMs = 300;
const kListPage = 40;
const kCommandCap = 8;
const kSlash = /^\/([\w-]+)(?:\s|$)/;

interface SlashCommand extends ArgumentCommand {
  description?: string;
  bot_id?: string | null;
  channel_ids?: string[];
}

/** Drops the reply target of a room. */
function clearReply(roomKey: string) {
  const targets = getState().replyTargets;
  if (roomKey in targets) sessionStore.setState({ replyTargets: Object.fromEntries(Object.entries(targets).filter(([k]) => k !== roomKey)) });
}

/** At most one typing signal per interval, never for a command. */
function typingDue(last: { current: number }, text: string): boolean {
  const now = Date.now();
  if (!text || text.startsWith("/") || now - last.current <= kTypingEveryMs) return false;
  last.current = now;
  return true;
}

const sameText = (a: string, b: string) => a.normalize("NFC").trimEnd() === b.normalize("NFC").trimEnd();
const bare = (name: string) => name.replace(/^\//, "");

function placeholder(channel: Channel | undefined, threadId: string | null, canSend: boolean, meId: string | undefined): string {
  if (channel?.kind === "text" && !channel.membership) return kTexts.notJoined;
  if (!canSend) return threadId ? kTexts.noThreadPermission : kTexts.noPermission;
  if (threadId) return kTexts.threadPlaceholder;
  if (!channel) return "";
  const room = channel.kind === "dm" ? conversationName(channel, meId) : channel.kind === "voice" ? channel.name + kTexts.voiceChat : `#${channel.name}`;
  return room + kTexts.toRoom;
}

function TypingLine({ channelId }: { channelId: string }) {
  const typing = useSession((s) => s.typing[channelId]);
  const members = useSession((s) => s.members);
  const meId = useSession((s) => s.me?.user.id);
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 1_000);
    return () => clearInterval(timer);
  }, []);
  const ids = Object.entries(typing ?? {})
    .filter(([id, until]) => id !== meId && until > now)
    .map(([id]) => id);
  if (!ids.length) return null;
  const who = ids.length > 3 ? kTexts.typingMany : ids.map((id) => members[id]?.user.display_name ?? kTexts.someone).join(", ") + kTexts.typingSuffix;
  return (
    <span className="typing-line">
      <span className="typing-dots" aria-hidden>
        <i />
        <i />
        <i />
      </span>
      {who + kTexts.typing}
    </span>
  );
}

export interface ComposerProps {
  channelId: string;
  /** Offers "@ai" in the mention list; the AI features pass it while they are enabled. */
  aiEnabled?: boolean;
  /** Set in the thread panel: the thread's root message id. */
  threadId?: string | null;
  hidden?: boolean;
}

export function Composer({ channelId, threadId = null, hidden = false, aiEnabled = false }: ComposerProps) {
  const roomKey = threadId ?? channelId;
  const channel = useSession((s) => s.channels[channelId]);
  const meId = useSession((s) => s.me?.user.id);
  const replyId = useSession((s) => s.replyTargets[roomKey] ?? null);
  const replyTo = useSession((s): Message | undefined => {
    if (!replyId) return undefined;
    const list = threadId ? (s.threads[threadId]?.messages ?? []) : (s.messages[channelId] ?? []);
    return list.find((m) => m.id === replyId);
  });
  const members = useSession((s) => s.members);
  const groups = useSession((s) => s.groups);
  const commands = useSession((s) => s.commands) as SlashCommand[];
  const myPerms = useSession((s) => s.me?.permissions ?? 0);

  const [text, setText] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [also, setAlso] = useState(false);
  const [formatOpen, setFormatOpen] = useState(false);
  const [sending, setSending] = useState(false);
  const [caret, setCaret] = useState(0);
  const [picked, setPicked] = useState(0);
  const [shown, setShown] = useState(kListPage);
  const [closedFor, setClosedFor] = useState<string | null>(null);
  const [scheduleAt, setScheduleAt] = useState<{ x: number; y: number } | null>(null);
  const [toolsOpen, setToolsOpen] = useState(false);
  const [assistantOpen, setAssistantOpen] = useState(false);
  const [emojiAt, setEmojiAt] = useState<{ x: number; y: number } | null>(null);
  const field = useRef<HTMLTextAreaElement>(null);
  const lastTyping = useRef(0);
  const room = useRef(roomKey);
  const composing = useRef(false);
  const compositionEnded = useRef<(() => void) | null>(null);

  const member = channel?.kind !== "text" || !!channel?.membership;
  const perms = channel?.my_permissions ?? 0;
  const canSend = member && hasPermission(perms, threadId ? "SEND_IN_THREADS" : "SEND_MESSAGES");
  const canAlso = !!threadId && hasPermission(perms, "SEND_MESSAGES");
  const canAttach = canSend && (hasPermission(perms, "ATTACH_FILES") || (channel?.kind === "dm" && hasPermission(perms, "SHARE_P2P")));
  const files = useComposerFiles({ channel, threadId, text, alsoInChannel: !!threadId && also, onSent: () => afterSent(text, roomKey) }, setError);

  // Each room has its own composer instance (keyed by room); leaving the room drops its reply.
  useEffect(() => {
    room.current = roomKey;
    field.current?.focus();
    return () => clearReply(roomKey);
  }, [roomKey]);
  useEffect(() => {
    if (replyId) field.current?.focus();
  }, [replyId]);
  // The field grows with its content.
  useEffect(() => {
    const el = field.current;
    if (!el) return;
    el.style.height = "auto";
    el.style.height = `${el.scrollHeight + el.offsetHeight - el.clientHeight}px`; // with its borders
  }, [text]);

  const query = useMemo(() => queryAt(text, caret, !!replyId), [text, caret, replyId]);
  const candidates = useMemo((): Candidate[] => {
    if (!query) return [];
    if (query.mode === "command") {
      const useApps = hasPermission(myPerms, "USE_APPS");
      return commands
        .filter((c) => typeof c?.name === "string" && (c.bot_id == null || useApps) && (!c.channel_ids?.length || c.channel_ids.includes(channelId)))
        .filter((c) => bare(c.name).startsWith(query.query) || (c.description ?? "").includes(query.query))
        .slice(0, kCommandCap)
        .map((c) => ({ label: `/${bare(c.name)}`, detail: c.description, insert: `/${bare(c.name)} `, hint: c.usage_hint ?? undefined }));
    }
    const items: { item: Candidate; names: string[] }[] = [];
    const q = query.query;
    const hasAiUser = Object.values(members).some((m) => m.user.username === "ai");
    if (aiEnabled && !hasAiUser && "ai".startsWith(q)) items.push({ item: { label: "@ai", detail: kTexts.ai, insert: "@ai " }, names: ["ai"] });
    for (const m of Object.values(members)) {
      if (m.is_disabled || m.user.id === meId) continue;
      const title = m.profile && typeof (m.profile as { title?: unknown }).title === "string" ? ` · ${(m.profile as { title: string }).title}` : "";
      items.push({ item: { label: m.user.display_name, detail: `@${m.user.username}${title}`, insert: `@${m.user.username} ` }, names: [m.user.display_name, m.user.username] });
    }
    for (const g of Object.values(groups)) items.push({ item: { label: `@${g.handle}`, detail: `${g.name} · ${g.member_ids.length}${kTexts.people}`, insert: `@${g.handle}` }, names: [g.name, g.handle] });
    if (hasPermission(perms, "MENTION_EVERYONE")) {
      if ("here".startsWith(q)) items.push({ item: { label: "@here", detail: kTexts.here, insert: "@here " }, names: ["here"] });
      if ("channel".startsWith(q)) items.push({ item: { label: "@channel", detail: kTexts.channel, insert: "@channel " }, names: ["channel"] });
    }
    return rank(items, q);
  }, [query, commands, members, groups, meId, myPerms, perms, channelId, aiEnabled]);
  const args = useMemo(() => {
    if (replyId || query) return null;
    const head = text.slice(0, caret);
    const command = commands.find((c) => typeof c?.name === "string" && head.startsWith(`/${bare(c.name)} `));
    return command ? argumentHelp(head, command) : null;
  }, [replyId, query, text, caret, commands]);
  const entries = args ? args.candidates : candidates;
  const listKey = query ? `${query.mode}:${query.from}` : args ? `args:${text.slice(0, caret).split(" ").length}` : null;
  const hint = query?.mode === "command" ? candidates[picked]?.hint : args ? (entries[picked]?.hint ?? args.hint) : undefined;
  const listOpen = listKey !== null && listKey !== closedFor && (entries.length > 0 || !!hint);

  const update = (next: string, nextCaret?: number) => {
    setText(next);
    setPicked(0);
    setShown(kListPage);
    if (typingDue(lastTyping, next)) void CommandBridge.sendTyping(channelId).catch(() => undefined);
    if (nextCaret !== undefined)
      requestAnimationFrame(() => {
        field.current?.setSelectionRange(nextCaret, nextCaret);
        setCaret(nextCaret);
      });
  };

  const pick = (c: Candidate) => {
    if (!query && !args) return;
    const out = insertCandidate(text, caret, query ? query.from : 0, c.insert);
    update(out.text, out.caret);
  };

  const format = (key: FormatKey) => {
    const el = field.current;
    const out = applyFormat(text, el?.selectionStart ?? text.length, el?.selectionEnd ?? text.length, key);
    if (!out) return setError(kTexts.tooLong);
    setError(null);
    setText(out.text);
    requestAnimationFrame(() => {
      field.current?.focus();
      field.current?.setSelectionRange(out.start, out.end);
    });
  };

  // Clears what was sent, but keeps anything typed meanwhile; waits for an open composition.
  const afterSent = (sent: string, forRoom: string) => {
    if (room.current !== forRoom) return;
    clearReply(forRoom);
    if (!threadId && getState().detached[channelId]) select(channelId);
    setAlso(false);
    const clear = () => {
      if (room.current === forRoom) setText((now) => (sameText(now, sent) ? "" : now));
    };
    if (!composing.current) return clear();
    // Blurring makes the input method commit; the field keeps the focus for the next message.
    // The clear runs when the composition ends, or after a short wait if it never reports so.
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      compositionEnded.current = null;
      clear();
    };
    compositionEnded.current = finish;
    field.current?.blur();
    field.current?.focus();
    setTimeout(finish, kCompositionWaitMs);
  };

  const send = async () => {
    const content = text.trim();
    const withImages = files.images.length > 0;
    if (!canSend || (!content && !withImages) || sending) return;
    if (replyId && !replyTo) return setError(kTexts.replyDeleted);
    const forRoom = roomKey;
    setSending(true);
    setError(null);
    try {
      const slash = kSlash.exec(content);
      if (withImages) {
        await files.send(channelId, content, { threadId, alsoInChannel: !!threadId && also, replyTo: replyId });
      } else if (!replyId && slash) {
        const space = content.search(/\s/);
        const answer = await restRequest<{ ephemeral?: Message | null } | null>("POST", path`/channels/${channelId}/commands`, {
          body: {
            command: space < 0 ? content : content.slice(0, space),
            text: space < 0 ? "" : content.slice(space + 1).trim(),
            thread_id: threadId,
            tz_offset_minutes: new Date().getTimezoneOffset(),
          },
        });
        if (answer?.ephemeral) addEphemeral(answer.ephemeral);
      } else {
        await CommandBridge.sendMessage(channelId, content, { replyTo: replyId, threadId, alsoInChannel: !!threadId && also });
      }
      afterSent(text, forRoom);
    } catch (e) {
      if (room.current === forRoom) setError(errorText(e));
    } finally {
      setSending(false);
    }
  };

  const schedule = async (at: Date) => {
    setScheduleAt(null);
    const content = text.trim();
    if (!content) return setError(kTexts.emptySchedule);
    try {
      await restRequest("POST", path`/channels/${channelId}/scheduled`, { body: { content, send_at: at.toISOString(), thread_id: threadId } });
      setText("");
      setError(null);
      setNotice(kTexts.scheduled(dayLabel(at)));
    } catch (e) {
      setError(errorText(e));
    }
  };

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.nativeEvent.isComposing || e.keyCode === 229) return;
    if (listOpen) {
      const n = Math.min(shown, entries.length);
      if (n > 0 && (e.key === "ArrowDown" || e.key === "ArrowUp")) {
        e.preventDefault();
        setPicked((p) => (p + (e.key === "ArrowDown" ? 1 : n - 1)) % n);
        return;
      }
      const c = entries[picked];
      if (c && (e.key === "Enter" || e.key === "Tab")) {
        e.preventDefault();
        pick(c);
        return;
      }
      if (e.key === "Escape") {
        e.preventDefault();
        setClosedFor(listKey);
        return;
      }
    }
    if (e.key === "Escape" && replyId) {
      e.preventDefault();
      clearReply(roomKey);
      return;
    }
    const mod = e.metaKey || e.ctrlKey;
    if (mod && !e.shiftKey && e.key.toLowerCase() === "b") return (e.preventDefault(), format("bold"));
    if (mod && !e.shiftKey && e.key.toLowerCase() === "i") return (e.preventDefault(), format("italic"));
    if (mod && e.shiftKey && e.key.toLowerCase() === "x") return (e.preventDefault(), format("strike"));
    if (e.key === "Enter" && !e.shiftKey) {
      e.preventDefault();
      void send();
    }
  };

  const onPaste = (e: ClipboardEvent<HTMLTextAreaElement>) => {
    const result = convertPaste(e.clipboardData, kMaxChars);
    if (!result) {
      const list = carriedFiles(e.clipboardData);
      if (list.length === 0) return;
      e.preventDefault();
      if (!canAttach) return setError(kTexts.noAttach);
      files.takePage(list);
      return;
    }
    e.preventDefault();
    if ("error" in result) return setError(result.error);
    const el = e.currentTarget;
    const out = insertTable(text, el.selectionStart, el.selectionEnd, result.table, kMaxChars);
    if ("error" in out) return setError(out.error);
    setError(null);
    update(out.text, out.caret);
  };

  /** Inserts at the caret, replacing the selection. */
  const insertAtCaret = (piece: string) => {
    const el = field.current;
    const start = el?.selectionStart ?? text.length;
    const end = el?.selectionEnd ?? text.length;
    update(text.slice(0, start) + piece + text.slice(end), start + piece.length);
    requestAnimationFrame(() => field.current?.focus());
  };
  const insertMention = () => {
    const start = field.current?.selectionStart ?? text.length;
    insertAtCaret(/[\p{L}\p{N}_@]$/u.test(text.slice(0, start)) ? " @" : "@");
  };

  const scheduleOff = !!replyId || !canSend || !text.trim() || text.startsWith("/") || files.images.length > 0;
  const scheduleItems: MenuItem[] = [
    { heading: kTexts.schedule },
    ...presetTimes(["in30", "in60", "tomorrow", "nextMonday"], new Date()).map((p) => ({ label: p.label, hint: dayLabel(p.at), onClick: () => void schedule(p.at) })),
    "sep",
    { label: kTexts.customTime, onClick: () => sessionStore.setState({ modal: { kind: "scheduleAt", title: kTexts.customTitle, channelId, threadId, content: text.trim(), onPick: schedule } }) },
  ];
  const footer = error ? <span className="error-line" role="alert">{error}</span> : notice ? <span className="notice-line">{notice}</span> : <span className="hint-line">{kTexts.hint}</span>;

  return (
    <div
      className="composer"
      hidden={hidden}
      onDragOver={(e) => e.dataTransfer.types.includes("Files") && e.preventDefault()}
      onDrop={(e) => {
        const dropped = carriedFiles(e.dataTransfer);
        if (dropped.length === 0) return;
        e.preventDefault();
        if (!canAttach) return setError(kTexts.noAttach);
        files.takePage(dropped);
      }}
    >
      {replyId && (
        <div className="reply-bar">
          <span>
            <b>{(replyTo ? (members[replyTo.author.user_id ?? ""]?.user.display_name ?? replyTo.author.name) : "") + kTexts.replyTo}</b>{" "}
            {replyTo?.content.replace(/\s+/g, " ").slice(0, 160)}
          </span>
          <button type="button" onClick={() => clearReply(roomKey)} aria-label={kTexts.cancelReply}>
            ×
          </button>
        </div>
      )}
      {aiEnabled && assistantOpen && <AiComposeAssistant text={text} onReplace={(t) => { update(t, t.length); setAssistantOpen(false); }} />}
      {formatOpen && (
        <div className="format-bar" role="group" aria-label={kTexts.formatGroup}>
          {kFormats.map((f) => (
            <button key={f.key} type="button" title={f.title} disabled={!canSend} onMouseDown={(e) => e.preventDefault()} onClick={() => format(f.key)}>
              {f.label}
            </button>
          ))}
        </div>
      )}
      {listOpen && (
        <div className="mention-popup" role="listbox" aria-label={kTexts.autocomplete} onScroll={(e) => {
          const el = e.currentTarget;
          if (el.scrollHeight - el.scrollTop - el.clientHeight < 100) setShown((n) => n + kListPage);
        }}>
          {entries.slice(0, shown).map((c, i) => (
            <div key={c.label + i} role="option" aria-selected={i === picked} className={i === picked ? "selected" : undefined} onMouseDown={(e) => (e.preventDefault(), pick(c))}>
              <b>{c.label}</b> {c.detail && <span className="detail">{c.detail}</span>}
            </div>
          ))}
          {hint && <p className="usage-hint">{kTexts.usage + hint}</p>}
        </div>
      )}
      <InlineImages images={files.images} onRemove={files.remove} />
      <div className="composer-row">
        <button type="button" className="format-toggle" title={kTexts.formatToggle} aria-pressed={formatOpen} onClick={() => setFormatOpen((v) => !v)}>
          Aa
        </button>
        <button
          type="button"
          className="emoji-button"
          title={kTexts.emoji}
          disabled={!canSend}
          onClick={(e) => {
            const r = e.currentTarget.getBoundingClientRect();
            setEmojiAt({ x: r.left, y: r.top });
          }}
        >
          ☺
        </button>
        <button type="button" title={kTexts.mention} disabled={!canSend} onMouseDown={(e) => e.preventDefault()} onClick={insertMention}>
          @
        </button>
        <button type="button" title={kTexts.slash} disabled={!canSend || text !== ""} onClick={() => insertAtCaret("/")}>
          /
        </button>
        <button type="button" className="attach" title={attachTitle(channel)} disabled={!canAttach} onClick={() => files.pick().catch((err: unknown) => setError(errorText(err)))}>
          📎
        </button>
        <button type="button" className="chat-tools" title={kToolButtonTitle} disabled={!canSend} onClick={() => setToolsOpen(true)}>
          📊
        </button>
        {aiEnabled && (
          <button type="button" className="ai-writer" title={kTexts.aiWriter} aria-label={kTexts.aiWriter} aria-pressed={assistantOpen} disabled={!canSend} onClick={() => setAssistantOpen(!assistantOpen)}>
            ✦
          </button>
        )}
        <textarea
          ref={field}
          rows={1}
          value={text}
          disabled={!canSend}
          placeholder={replyId ? kTexts.replyPlaceholder : placeholder(channel, threadId, canSend, meId)}
          onChange={(e) => {
            update(e.target.value);
            setCaret(e.target.selectionStart);
          }}
          onSelect={(e) => setCaret(e.currentTarget.selectionStart)}
          onKeyDown={onKeyDown}
          onPaste={onPaste}
          onCompositionStart={() => {
            composing.current = true;
          }}
          onCompositionEnd={() => {
            composing.current = false;
            // The committed text arrives with the input event around this one.
            const ended = compositionEnded.current;
            if (ended) setTimeout(ended, 0);
          }}
        />
        <button type="button" className="send" title={kTexts.sendTitle} disabled={!canSend || sending || (!text.trim() && files.images.length === 0)} onClick={() => void send()}>
          {kTexts.send}
        </button>
        <button
          type="button"
          className="schedule"
          title={replyId ? kTexts.noScheduleReply : kTexts.schedule}
          disabled={scheduleOff}
          onClick={(e) => {
            const r = e.currentTarget.getBoundingClientRect();
            setScheduleAt({ x: r.left, y: r.top });
          }}
        >
          ⏱
        </button>
      </div>
      {canAlso && (
        <label className="also-in-channel" title={kTexts.alsoTitle}>
          <input type="checkbox" checked={also} onChange={(e) => setAlso(e.target.checked)} />
          {channel?.kind === "dm" ? kTexts.alsoDm : kTexts.alsoChannel(channel?.name ?? "")}
        </label>
      )}
      <div className="composer-footer">
        {!threadId && <TypingLine channelId={channelId} />}
        {footer}
      </div>
      {emojiAt && (
        <Suspense>
          <EmojiPicker at={emojiAt} onClose={() => setEmojiAt(null)} onPick={insertAtCaret} />
        </Suspense>
      )}
      {toolsOpen && channel && (
        <Suspense>
          <CreateSheet ctx={{ channel, threadId, replyTo: replyId, alsoInChannel: !!threadId && also, posted: () => clearReply(roomKey) }} onClose={() => setToolsOpen(false)} />
        </Suspense>
      )}
      {scheduleAt && <Menu anchor={scheduleAt} placement="avoid" onClose={() => setScheduleAt(null)} items={scheduleItems} />}
    </div>
  );
}

/** The composer of a room; another room gets a fresh one (empty text, no images, no notice). */
export function RoomComposer(props: ComposerProps) {
  const aiEnabled = useStore(aiStore, (s) => s.status?.enabled === true);
  useEffect(() => void loadStatus(), []);
  return <Composer key={props.threadId ?? props.channelId} {...props} aiEnabled={props.aiEnabled ?? aiEnabled} />;
}
