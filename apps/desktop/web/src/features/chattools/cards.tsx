// The cards of chat-tool messages, and the vote sheet a poll card opens.
import { useEffect, useState } from "react";
import { errorText, hasPermission, path, restRequest, useSession, type Channel, type Message } from "../../state";
import { fullStamp, Modal } from "../../ui";
import { LadderGame } from "./ladder_game";
import { isClosed, newestPoll, optionCounts, percent, pollSummary, whenDue, type Ladder, type Poll } from "./logic";
import { kTexts as T } from "./texts";

interface PollAnswer {
  poll: Poll;
  mine?: number[];
  voters?: [string, number[]][] | { user_id: string; choices: number[] }[];
}

/** Closed now, and again when the deadline passes while the card is shown. */
function useClosed(poll: Poll): boolean {
  const [now, setNow] = useState(() => Date.now());
  const deadline = Date.parse(poll.deadline ?? "");
  useEffect(() => {
    if (!Number.isFinite(deadline) || poll.closed) return;
    return whenDue(deadline, () => setNow(Date.now()));
  }, [deadline, poll.closed]);
  return isClosed(poll, Math.max(now, 0));
}

function votersByOption(answer: PollAnswer | null): Map<number, string[]> {
  const out = new Map<number, string[]>();
  for (const v of answer?.voters ?? []) {
    const [userId, choices] = Array.isArray(v) ? v : [v.user_id, v.choices];
    for (const c of Array.isArray(choices) ? choices : []) out.set(c, [...(out.get(c) ?? []), userId]);
  }
  return out;
}

function VoteSheet({ message, shown, canVote, canClose, onClose }: { message: Message; shown: Poll; canVote: boolean; canClose: boolean; onClose: () => void }) {
  const [answer, setAnswer] = useState<PollAnswer | null>(null);
  const [last, setLast] = useState<Poll | null>(null);
  const [choice, setChoice] = useState<number[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [asking, setAsking] = useState(false);
  const members = useSession((s) => s.members);
  const target = path`/channels/${message.channel_id}/messages/${message.id}/poll`;
  useEffect(() => {
    let live = true;
    restRequest<PollAnswer>("GET", target).then(
      (a) => {
        if (!live) return;
        setAnswer(a);
        setChoice(Array.isArray(a?.mine) ? a.mine : []);
      },
      (e: unknown) => live && setError(errorText(e)),
    );
    return () => {
      live = false;
    };
  }, [target]);
  const poll = newestPoll(shown, answer?.poll, last) ?? shown;
  const counts = optionCounts(poll);
  const voters = votersByOption(answer);
  const voted = (answer?.mine ?? []).length > 0;
  const act = async (work: () => Promise<Poll>) => {
    setError(null);
    try {
      setLast(await work());
      onClose();
    } catch (e) {
      setError(errorText(e));
    }
  };
  const toggle = (i: number) => setChoice((c) => (poll.multiple ? (c.includes(i) ? c.filter((x) => x !== i) : [...c, i]) : [i]));
  return (
    <Modal title={poll.title} onClose={onClose} className="vote-sheet">
      {!answer && !error && <p role="status">{T.pollLoading}</p>}
      {answer && (
        <ul className="vote-options">
          {poll.options.map((o, i) => (
            <li key={i}>
              <label>
                <input type={poll.multiple ? "checkbox" : "radio"} name="poll" disabled={!canVote} checked={choice.includes(i)} onChange={() => toggle(i)} />
                {o} <span className="count">{T.voteCount(counts[i] ?? 0)}</span>
              </label>
              {!poll.anonymous && <p className="voters">{(voters.get(i) ?? []).map((id) => members[id]?.user.display_name ?? T.unknown).join(", ")}</p>}
            </li>
          ))}
        </ul>
      )}
      {answer && !poll.anonymous && <p className="notice">{T.publicNotice}</p>}
      {asking ? (
        <div className="close-confirm">
          <p>{T.closeQuestion}</p>
          <button type="button" onClick={() => setAsking(false)}>{T.back}</button>
          <button type="button" className="danger" onClick={() => void act(() => restRequest<Poll>("POST", `${target}/close`))}>{T.confirmClose}</button>
        </div>
      ) : (
        answer && (
          <div className="vote-actions">
            {canVote && <button type="button" className="primary" disabled={!choice.length} onClick={() => void act(() => restRequest<Poll>("PUT", target, { body: { choices: choice } }))}>{voted ? T.changeVote : T.vote}</button>}
            {canVote && voted && <button type="button" onClick={() => void act(() => restRequest<Poll>("PUT", target, { body: { choices: [] } }))}>{T.withdraw}</button>}
            {canClose && <button type="button" onClick={() => setAsking(true)}>{T.close}</button>}
          </div>
        )
      )}
      {error && <p className="error-line" role="alert">{error}</p>}
    </Modal>
  );
}

function PollCard({ message, poll, channel }: { message: Message; poll: Poll; channel: Channel | undefined }) {
  const closed = useClosed(poll);
  const meId = useSession((s) => s.me?.user.id);
  const [open, setOpen] = useState(false);
  const counts = optionCounts(poll);
  const perms = channel?.my_permissions;
  const canVote = !closed && hasPermission(perms, message.thread_id ? "SEND_IN_THREADS" : "SEND_MESSAGES");
  const canClose = !closed && (message.author.user_id === meId || hasPermission(perms, "MANAGE_MESSAGES"));
  const deadline = Date.parse(poll.deadline ?? "");
  return (
    <section className="tool-card poll-card" aria-label={T.pollTab}>
      <h4>{poll.title}</h4>
      <p className="summary">{pollSummary(poll, closed)}</p>
      {Number.isFinite(deadline) && <p className="deadline">{fullStamp(new Date(deadline)) + T.closesAt}</p>}
      {poll.options.map((o, i) => {
        const pct = percent(counts[i] ?? 0, poll.participants ?? 0);
        return (
          <div key={i} className="poll-bar">
            <span className="label">{o}</span>
            <span className="bar" style={{ width: `${pct}%` }} />
            <span className="count">{T.votes(counts[i] ?? 0, pct)}</span>
          </div>
        );
      })}
      <button type="button" onClick={() => setOpen(true)}>{canVote ? T.voteOrResults : T.results}</button>
      {open && <VoteSheet message={message} shown={poll} canVote={canVote} canClose={canClose} onClose={() => setOpen(false)} />}
    </section>
  );
}

function LadderCard({ message, ladder }: { message: Message; ladder: Ladder }) {
  const [open, setOpen] = useState(false);
  const players = Array.isArray(ladder.players) ? ladder.players : [];
  return (
    <section className="tool-card ladder-card" aria-label={T.ladderCard(players.length)}>
      <h4>{ladder.title}</h4>
      <p>{players.join(" · ")}</p>
      <button type="button" onClick={() => setOpen(true)}>{T.play}</button>
      {open && <LadderGame message={message} ladder={{ ...ladder, players }} onClose={() => setOpen(false)} />}
    </section>
  );
}

export function ChatToolCard({ message, channel }: { message: Message; channel: Channel | undefined }) {
  const tool = message.chat_tool as unknown as Poll | Ladder | null | undefined;
  if (tool?.kind === "poll" && Array.isArray(tool.options)) return <PollCard message={message} poll={tool} channel={channel} />;
  if (tool?.kind === "ladder") return <LadderCard message={message} ladder={tool} />;
  return null;
}
