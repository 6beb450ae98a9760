// The creation sheet of polls and ladders, opened from the composer.
import { useState } from "react";
import { errorText, getState, loadChannelMembers, path, restRequest, type Channel, type User } from "../../state";
import { DateTimeField, Modal } from "../../ui";
import { kMaxEntries, kMinEntries, validateLadder, validatePoll } from "./logic";
import { kTexts as T } from "./texts";

export interface ToolContext {
  channel: Channel;
  threadId: string | null;
  replyTo: string | null;
  alsoInChannel: boolean;
  /** Called after posting, so the composer drops its reply target. */
  posted: () => void;
}

async function memberUsers(channel: Channel): Promise<User[]> {
  if (channel.kind === "dm") return channel.recipients ?? [];
  await loadChannelMembers(channel.id);
  const s = getState();
  return (s.channelMembers[channel.id] ?? []).flatMap((id) => {
    const m = s.members[id];
    return m && !m.is_disabled ? [m.user] : [];
  });
}

export function CreateSheet({ ctx, onClose }: { ctx: ToolContext; onClose: () => void }) {
  const [tab, setTab] = useState<"poll" | "ladder">("poll");
  const [title, setTitle] = useState("");
  const [options, setOptions] = useState(["", ""]);
  const [multiple, setMultiple] = useState(false);
  const [anonymous, setAnonymous] = useState(true);
  const [deadline, setDeadline] = useState("");
  const [players, setPlayers] = useState([{ name: "", prize: "" }, { name: "", prize: "" }]);
  const [busy, setBusy] = useState(false);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const loadMembers = async () => {
    setLoading(true);
    setError(null);
    try {
      const users = (await memberUsers(ctx.channel)).filter((u) => !u.is_bot);
      if (users.length > kMaxEntries) return setError(T.tooManyMembers);
      if (users.length < kMinEntries) return setError(T.tooFewMembers);
      const counts = new Map<string, number>();
      for (const u of users) counts.set(u.display_name, (counts.get(u.display_name) ?? 0) + 1);
      setPlayers(users.map((u, i) => ({ name: (counts.get(u.display_name) ?? 0) > 1 ? `@${u.username}` : u.display_name, prize: players[i]?.prize ?? "" })));
    } catch (e) {
      setError(errorText(e));
    } finally {
      setLoading(false);
    }
  };

  const post = async () => {
    const when = deadline ? new Date(deadline) : null;
    const problem =
      tab === "poll"
        ? validatePoll(title, options, when, new Date())
        : validateLadder(
            players.map((p) => p.name),
            players.map((p) => p.prize),
          );
    if (problem) return setError(problem);
    const tool =
      tab === "poll"
        ? { kind: "poll", title: title.trim(), options: options.map((o) => o.trim()), multiple, anonymous, deadline: when ? when.toISOString() : null }
        : { kind: "ladder", title: title.trim() || T.ladderTab, players: players.map((p) => p.name.trim()), prizes: players.map((p) => p.prize.trim() || T.pass) };
    setBusy(true);
    setError(null);
    try {
      await restRequest("POST", path`/channels/${ctx.channel.id}/chat-tools`, { body: { tool, thread_id: ctx.threadId, reply_to: ctx.replyTo, also_in_channel: ctx.alsoInChannel } });
      ctx.posted();
      onClose();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal title={T.sheet} onClose={onClose} className="chat-tool-sheet">
      <div role="tablist">
        <button type="button" role="tab" aria-selected={tab === "poll"} onClick={() => setTab("poll")}>{T.pollTab}</button>
        <button type="button" role="tab" aria-selected={tab === "ladder"} onClick={() => setTab("ladder")}>{T.ladderTab}</button>
      </div>
      <label>
        {tab === "poll" ? T.pollTitle : T.ladderTitle}
        <input value={title} maxLength={100} placeholder={tab === "poll" ? T.pollTitlePlaceholder : T.ladderTitlePlaceholder} onChange={(e) => setTitle(e.target.value)} />
      </label>
      {tab === "poll" ? (
        <>
          <p>{`${T.options} ${options.length} / ${kMaxEntries}`}</p>
          {options.map((o, i) => (
            <div key={i} className="entry">
              <input value={o} maxLength={60} placeholder={T.optionOf(i + 1)} onChange={(e) => setOptions(options.map((x, k) => (k === i ? e.target.value : x)))} />
              <button type="button" disabled={options.length <= kMinEntries} aria-label={T.remove} onClick={() => setOptions(options.filter((_, k) => k !== i))}>×</button>
            </div>
          ))}
          {options.length < kMaxEntries && <button type="button" onClick={() => setOptions([...options, ""])}>{T.addOption}</button>}
          <label><input type="checkbox" checked={multiple} onChange={(e) => setMultiple(e.target.checked)} />{T.multiple}</label>
          <label><input type="checkbox" checked={anonymous} onChange={(e) => setAnonymous(e.target.checked)} />{T.anonymous}</label>
          <label>
            {T.deadline} <small>{T.optional}</small>
            <DateTimeField value={deadline} onChange={(e) => setDeadline(e.target.value)} />
          </label>
          <button type="button" className="primary" disabled={busy} onClick={() => void post()}>{busy ? T.posting : T.postPoll}</button>
        </>
      ) : (
        <>
          <p>{T.players}</p>
          {players.map((p, i) => (
            <div key={i} className="entry">
              <input value={p.name} maxLength={32} placeholder={T.name} onChange={(e) => setPlayers(players.map((x, k) => (k === i ? { ...x, name: e.target.value } : x)))} />
              <input value={p.prize} maxLength={40} placeholder={i === 0 ? T.firstPrize : T.pass} onChange={(e) => setPlayers(players.map((x, k) => (k === i ? { ...x, prize: e.target.value } : x)))} />
              <button type="button" disabled={players.length <= kMinEntries} aria-label={T.remove} onClick={() => setPlayers(players.filter((_, k) => k !== i))}>×</button>
            </div>
          ))}
          <p className="hint">{T.shuffleHint}</p>
          {players.length < kMaxEntries && <button type="button" onClick={() => setPlayers([...players, { name: "", prize: "" }])}>{T.addPlayer}</button>}
          <button type="button" disabled={loading} onClick={() => void loadMembers()}>{loading ? T.loading : T.loadMembers}</button>
          <button type="button" className="primary" disabled={busy} onClick={() => void post()}>{busy ? T.posting : T.makeLadder}</button>
        </>
      )}
      {error && <p className="error-line" role="alert">{error}</p>}
    </Modal>
  );
}
