// In the browser: the unread summary and the channel-folder classification over 2,000
// channels with read states, thread badges and a usage record, best of several runs.
import { defaultFolders, type Channel, type ReadState, type SessionState } from "../../apps/desktop/web/src/state";
import { unreadSummary } from "../../apps/desktop/web/src/features/unread/summary";
import { classifyChannels, recordChannelUse } from "../../apps/desktop/web/src/features/folders/folders";

const uuid = (prefix: string, n: number) => `${prefix}-0000-7000-8000-${String(n).padStart(12, "0")}`;
const kDay = 86_400_000;
const now = 20_000 * kDay;

function fixture() {
  const channels: Record<string, Channel> = {};
  const reads: Record<string, ReadState> = {};
  const unreadThreads: Record<string, true> = {};
  const threadBadges: Record<string, [string, number]> = {};
  for (let i = 0; i < 2000; i++) {
    const id = uuid("c0000000", i);
    channels[id] = { id, kind: i % 10 === 0 ? "dm" : "text", name: `채널 ${i}`, my_permissions: 0, membership: { muted: i % 17 === 0 }, org_unit_id: i % 25 === 0 ? "unit" : null };
    reads[id] = { channel_id: id, last_read_id: uuid("01a2cc00", i), last_message_id: uuid("01a2cc00", i + (i % 3)), mention_count: i % 4, unread_count: i % 5 };
    if (i % 7 === 0) {
      unreadThreads[uuid("0a000000", i)] = true;
      threadBadges[uuid("0a000000", i)] = [id, 2];
    }
  }
  let folders = defaultFolders();
  for (let i = 0; i < 2000; i += 3) for (let d = 0; d < 5; d++) folders = recordChannelUse(folders, uuid("c0000000", i), now - ((i + d) % 40) * kDay);
  return { channels, reads, unreadThreads, threadBadges, folders };
}

function best(run: () => unknown): number {
  let min = Infinity;
  for (let i = 0; i < 20; i++) {
    const t = performance.now();
    run();
    min = Math.min(min, performance.now() - t);
  }
  return min;
}

(window as unknown as { __bench: () => unknown }).__bench = () => {
  const f = fixture();
  const state = { phase: "app", channels: f.channels, reads: f.reads, unreadThreads: f.unreadThreads, threadBadges: f.threadBadges } as Pick<SessionState, "phase" | "channels" | "reads" | "unreadThreads" | "threadBadges">;
  const list = Object.values(f.channels);
  return {
    summaryMs: best(() => unreadSummary(state, {})),
    classifyMs: best(() => classifyChannels(list, f.folders, now)),
  };
};
