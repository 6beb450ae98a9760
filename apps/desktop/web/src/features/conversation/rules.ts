// What a message item may show and offer, derived from the message and the session.
import type { Channel, Id, Message } from "../../state";
import { kTexts } from "./texts";

export function isAiAuthor(m: Message): boolean {
  if (m.author.user_id || m.author.webhook_id) return false;
  return m.author.name === kTexts.aiName || (m.embeds ?? []).some((e) => String((e as { url?: unknown }).url ?? "").startsWith("qz-voice-note:"));
}

export function mentionsMe(m: Message, channel: Channel | undefined, meId: Id | null): boolean {
  if (!meId || m.author.user_id === meId) return false;
  return channel?.kind === "dm" || !!m.mention_everyone || !!m.mention_here || (m.mentions ?? []).includes(meId);
}

/** Runs of white space collapse to one blank in reply quotes. */
export const quoteExcerpt = (text: string) => text.replace(/\s+/g, " ").trim();
