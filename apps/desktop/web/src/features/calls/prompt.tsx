// The one call prompt: who, the state of the invitation, hang up / decline and accept.
import { useEffect } from "react";
import { useStore } from "zustand";
import { useSession } from "../../state";
import { Avatar } from "../../ui";
import { answer, callStore, endPrompt } from "./store";
import { T } from "./texts";

export default function CallPrompt() {
  const pending = useStore(callStore, (s) => s.pending);
  const meId = useSession((s) => s.me?.user.id);
  const members = useSession((s) => s.members);
  const mine = useSession((s) => (pending ? pending.invite.channel_id in s.channels : false));
  useEffect(() => {
    if (!pending) return;
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && endPrompt();
    const onHide = () => endPrompt();
    window.addEventListener("keydown", onKey);
    window.addEventListener("pagehide", onHide);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("pagehide", onHide);
    };
  }, [pending]);
  if (!pending) return null;
  const { invite, phase } = pending;
  const otherId = invite.caller_id === meId ? invite.callee_id : invite.caller_id;
  const other = members[otherId]?.user;
  const name = other?.display_name || T.other;
  const state = phase === "outgoing" ? T.waiting : phase === "answering" ? T.answering : T.incoming;
  return (
    <div className="call-prompt" role="dialog" aria-label={state}>
      <Avatar userId={otherId} name={name} picture={other?.avatar_url} size={64} />
      <strong className="call-prompt-name">{name}</strong>
      <p className="call-prompt-state">{state}</p>
      <div className="call-prompt-actions">
        <button type="button" className="danger" disabled={phase === "answering"} onClick={() => endPrompt()}>
          {phase === "outgoing" ? T.cancel : T.decline}
        </button>
        {phase !== "outgoing" && (
          <button type="button" className="primary" disabled={phase === "answering" || !mine} onClick={() => void answer()}>
            {T.accept}
          </button>
        )}
      </div>
    </div>
  );
}
