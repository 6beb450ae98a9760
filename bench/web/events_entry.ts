// In the browser: a 500-channel, 2,000-member snapshot, then 10,000 mixed events through the
// store as they arrive from the native side, ten per task.
import { applyEvent, applyGatewayEvent, sessionStore, startSession, type Channel, type Member, type ServerEvent } from "../../apps/desktop/web/src/state";

const uuid = (prefix: string, n: number) => `${prefix}-0000-7000-8000-${String(n).padStart(12, "0")}`;
const me = { user: { id: uuid("00000000", 0), username: "me", display_name: "나" }, permissions: 2 ** 35 - 1 };

function snapshot() {
  const channels: Channel[] = Array.from({ length: 500 }, (_, i) => ({
    id: uuid("c0000000", i), kind: i % 50 === 49 ? "voice" : "text", name: `채널 ${i}`, my_permissions: 2 ** 35 - 1, membership: {},
  }));
  const members: Member[] = Array.from({ length: 2000 }, (_, i) => ({
    user: { id: uuid("u0000000", i), username: `u${i}`, display_name: `사용자 ${i}` }, role_ids: [], online: i % 3 === 0, profile: {},
  }));
  return {
    me, channels, members, online_devices: {}, roles: [], voice: [], reads: channels.map((c) => ({ channel_id: c.id, last_read_id: null, last_message_id: null, mention_count: 0, unread_count: 0 })),
    sections: [], groups: [], org_units: [], commands: [], saved: [], scheduled: [], unread_threads: [],
  };
}

function mixed(n: number): ServerEvent[] {
  const out: ServerEvent[] = [];
  for (let i = 0; i < n; i++) {
    const ch = uuid("c0000000", i % 500);
    const user = uuid("u0000000", i % 2000);
    switch (i % 5) {
      case 0:
      case 1:
        out.push({ t: "message_create", d: { id: uuid("01a2cc00", i), channel_id: ch, author: { user_id: user, name: "x" }, content: `메시지 ${i}`, mentions: i % 7 === 0 ? [me.user.id] : [] } });
        break;
      case 2:
        out.push({ t: "typing_start", d: { channel_id: ch, user_id: user } });
        break;
      case 3:
        out.push({ t: "presence_update", d: { user_id: user, online: i % 2 === 0, auto_away: false } });
        break;
      default:
        out.push({ t: "read_update", d: { channel_id: ch, last_read_id: null, last_message_id: uuid("01a2cc00", i), mention_count: 1, unread_count: 1 } });
    }
  }
  return out;
}

const nextTask = () => new Promise<void>((resolve) => {
  const channel = new MessageChannel();
  channel.port1.onmessage = () => resolve();
  channel.port2.postMessage(null);
});

/** Input waits at most for the work between two yields: the longest such stretch is reported. */
export async function run(): Promise<{ totalMs: number; longestStretchMs: number }> {
  startSession("https://bench", me as never);
  applyEvent({ t: "ready", d: snapshot() });
  // A few subscribers, as screens would have.
  for (let i = 0; i < 20; i++) sessionStore.subscribe((s) => s.reads);
  const events = mixed(10_000);
  let longest = 0;
  const start = performance.now();
  let stretch = start;
  for (let i = 0; i < events.length; i++) {
    applyGatewayEvent(events[i]!);
    if (i % 10 === 9) {
      longest = Math.max(longest, performance.now() - stretch);
      await nextTask();
      stretch = performance.now();
    }
  }
  return { totalMs: performance.now() - start, longestStretchMs: longest };
}

(window as unknown as { __bench: typeof run }).__bench = run;
