// The bar of the current room below the sidebar, and the moderators' request queue.
import { useEffect, useState } from "react";
import { myChannelLevel, path, restRequest, select, useSession, type Id } from "../../state";
import { conversationName } from "../../ui";
import { CameraButton, HeadsetButton, LeaveButton, MicButton, MicRequestButton, SettingsButton, useVoice } from "./ui";
import { applyEvent } from "../../state";
import { voice } from "./store";
import { U } from "./texts";

const kNoticeMs = 6_000;
const kQueuePollMs = 15_000;

interface Queue {
  waiting: { id: Id; user_id: Id }[];
  mic_waiting: { id: Id; user_id: Id }[];
}

function ChannelQueue({ channelId }: { channelId: Id }) {
  const name = useSession((s) => s.channels[channelId]?.name ?? "");
  const members = useSession((s) => s.members);
  const [queue, setQueue] = useState<Queue | null>(null);
  const [tick, setTick] = useState(0);
  useEffect(() => {
    let live = true;
    let timer: ReturnType<typeof setTimeout> | null = null;
    restRequest<Queue | null>("GET", path`/channels/${channelId}/voice/admission`).then(
      (q) => {
        if (!live) return;
        const next = { waiting: Array.isArray(q?.waiting) ? q.waiting : [], mic_waiting: Array.isArray(q?.mic_waiting) ? q.mic_waiting : [] };
        setQueue(next);
        // Polling stops once both lists come back empty.
        if (next.waiting.length + next.mic_waiting.length > 0) timer = setTimeout(() => setTick((t) => t + 1), kQueuePollMs);
      },
      () => undefined,
    );
    return () => {
      live = false;
      if (timer) clearTimeout(timer);
    };
  }, [channelId, tick]);
  const decide = (kind: "admission" | "mic", id: Id, approve: boolean) =>
    restRequest("PUT", path`/channels/${channelId}/voice/${kind}/${id}`, { body: { approve } }).then(
      (record) => {
        if (record && typeof record === "object") applyEvent({ t: "channel_moderation", d: record });
        setTick((t) => t + 1);
      },
      (e: unknown) => voice.setNotice(String((e as { message?: unknown }).message ?? e)),
    );
  if (!queue) return null;
  const lists: ["admission" | "mic", Queue["waiting"]][] = [
    ["admission", queue.waiting],
    ["mic", queue.mic_waiting],
  ];
  return (
    <>
      {lists
        .filter(([, list]) => list.length > 0)
        .map(([kind, list]) => (
          <div key={kind} className="voice-queue">
            <strong>{U.queueLine(name, U.queueKind[kind], list.length)}</strong>
            {list.map((r) => (
              <div key={r.id} className="voice-queue-row">
                <span>{members[r.user_id]?.user.display_name ?? U.memberFallback}</span>
                <button type="button" onClick={() => void decide(kind, r.id, false)}>
                  {U.deny}
                </button>
                <button type="button" className="primary" onClick={() => void decide(kind, r.id, true)}>
                  {U.approve}
                </button>
              </div>
            ))}
          </div>
        ))}
    </>
  );
}

function ModeratorQueues() {
  const ids = useSession((s) =>
    Object.values(s.channelMod)
      .filter((m) => m.voice_waiting && myChannelLevel(s, m.channel_id) > 0)
      .map((m) => m.channel_id)
      .join(","),
  );
  return <>{ids ? ids.split(",").map((id) => <ChannelQueue key={id} channelId={id} />) : null}</>;
}

export default function StatusBar() {
  const channelId = useVoice((s) => s.channelId);
  const inRoom = useVoice((s) => s.room !== null);
  const waiting = useVoice((s) => s.waiting);
  const error = useVoice((s) => s.error);
  const notice = useVoice((s) => s.notice);
  const channel = useSession((s) => (channelId ? s.channels[channelId] : undefined));
  const meId = useSession((s) => s.me?.user.id);
  useEffect(() => {
    if (!notice) return;
    const timer = setTimeout(() => voice.setNotice(null), kNoticeMs);
    return () => clearTimeout(timer);
  }, [notice]);
  const shown = channelId || error || notice;
  return (
    <div className="voice-status-area">
      <ModeratorQueues />
      {shown && (
        <div className="voice-status-bar" role="status">
          {channelId && (
            <div className="voice-status-line">
              <span className="voice-status-label">{waiting ? U.statusWaiting : !inRoom ? U.connecting : channel?.kind === "voice" ? U.statusConnected : U.statusInRoom}</span>
              {channel && (
                <button type="button" className="voice-status-channel" onClick={() => select(channel.id)}>
                  {channel.kind === "text" ? `# ${channel.name}` : conversationName(channel, meId)}
                </button>
              )}
            </div>
          )}
          {channelId && (
            <div className="voice-status-buttons">
              <MicButton />
              <HeadsetButton />
              <CameraButton />
              <SettingsButton />
              <LeaveButton />
            </div>
          )}
          <MicRequestButton />
          {error && <p className="voice-error" role="alert">{error}</p>}
          {notice && <p className="voice-notice">{notice}</p>}
        </div>
      )}
    </div>
  );
}
