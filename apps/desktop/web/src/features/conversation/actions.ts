// The pure side of message actions: who may do what, the menu's order, reminder times.
import { canDeleteMessage, hasPermission, type Channel, type Message, type SessionState } from "../../state";
import type { ItemContext } from "./message_item";
import { presetTimes } from "./presets";
import { kActionTexts as A } from "./texts";

export interface Abilities {
  allowed: boolean;
  own: boolean;
  canReply: boolean;
  canReact: boolean;
  deleteForEveryone: boolean;
  deleteForSelf: boolean;
  canEdit: boolean;
}

export function abilities(s: Pick<SessionState, "me" | "channels" | "channelMod" | "members" | "roles">, m: Message, channel: Channel | undefined, context: ItemContext, ephemeral: boolean): Abilities {
  const own = !!s.me && m.author.user_id === s.me.user.id;
  const allowed = context !== "list" && !ephemeral && !m.deleted;
  const member = channel?.kind !== "text" || !!channel.membership;
  const perms = channel?.my_permissions;
  return {
    allowed,
    own,
    canReply: allowed && !!channel && member && hasPermission(perms, context === "thread" ? "SEND_IN_THREADS" : "SEND_MESSAGES"),
    canReact: !ephemeral && hasPermission(perms, "ADD_REACTIONS"),
    deleteForEveryone: !ephemeral && !!channel && canDeleteMessage(s, channel.id, m.author.user_id ?? null),
    deleteForSelf: !ephemeral && channel?.kind === "dm",
    canEdit: own && !m.chat_tool && !m.forwarded_from && !(m.buttons as unknown[] | undefined)?.length,
  };
}

export interface MenuFacts {
  context: ItemContext;
  dm: boolean;
  threadReply: boolean;
  shownInChannel: boolean;
  authorIsUser: boolean;
  authorIsBot: boolean;
  blocked: boolean;
  saved: boolean;
}

/** Menu entries in their order, as labels ("sep" for separators). */
export function menuLabels(a: Abilities, f: MenuFacts): string[] {
  const out: string[] = [A.forward];
  if (a.canReply) out.push(A.reply);
  if (f.context === "channel" && !f.threadReply) out.push(A.openThread, "sep");
  out.push(A.remind, f.saved ? A.unsave : A.save, A.addTask);
  if (f.context === "channel" && f.shownInChannel && !a.own) out.push(A.markUnread);
  out.push(A.copyText);
  if (!a.own) out.push(A.report);
  if (!a.own && f.authorIsUser && !f.authorIsBot) out.push(f.blocked ? A.unblock : A.block);
  if (a.own || a.deleteForEveryone || f.dm) out.push("sep");
  if (a.canEdit) out.push(A.edit);
  if (f.dm && f.context === "channel") out.push(A.select);
  if (a.deleteForEveryone || a.deleteForSelf) out.push(A.delete);
  return out;
}

/** The reminder presets: 20 minutes, 1 and 3 hours, tomorrow 09:00, next Monday 09:00. */
export const remindPresets = (now: Date) => presetTimes(["in20", "in60", "in180", "tomorrow", "nextMonday"], now);

export function deleteQuestion(a: Abilities, dm: boolean, replies: number): string {
  const base = dm ? (a.deleteForEveryone ? A.askDmBoth : A.askDmSelf) : A.askEveryone;
  return replies > 0 ? base + A.keepReplies(replies) : base;
}
