// The card of a message hit, shared with the saved items.
import { Suspense, type ReactNode } from "react";
import { jumpTo, useSession, type Message } from "../../state";
import { conversationName } from "../../ui";
import { MessageItem } from "../conversation";
import { kSearchTexts as T } from "./texts";

export interface MessageCardProps {
  message: Message;
  onOpen?: () => void;
  className?: string;
  /** Drawn above the conversation label (the saved items' reminder line). */
  head?: ReactNode;
}

/** A found or saved message: its conversation label and the message itself; a click jumps to it. */
export function MessageCard({ message, onOpen, className, head }: MessageCardProps) {
  const channel = useSession((s) => s.channels[message.channel_id]);
  const me = useSession((s) => s.me?.user.id);
  return (
    <article
      className={["search-card", className].filter(Boolean).join(" ")}
      onClick={() => {
        onOpen?.();
        void jumpTo(message.channel_id, message.id, message.thread_id ?? undefined);
      }}
    >
      {head}
      <header>
        {channel ? (channel.kind === "dm" ? "@" : "#") + conversationName(channel, me) : ""}
        {message.thread_id && <span className="thread-mark"> {T.inThread}</span>}
      </header>
      <Suspense fallback={null}>
        <MessageItem message={message} channel={channel} compact={false} context="list" />
      </Suspense>
    </article>
  );
}
