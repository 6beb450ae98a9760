// In the browser: 1,000 channels and 300 direct conversations in the sidebar; one incoming
// message, then placement and redraw, median of several runs.
import { createElement } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { applyEvent, initialState, sessionStore, type Channel, type ReadState } from "../../apps/desktop/web/src/state";
import { Sidebar } from "../../apps/desktop/web/src/features/sidebar/sidebar";
import { ChannelBulkDialog } from "../../apps/desktop/web/src/features/sidebar/bulk";

const uuid = (prefix: string, n: number) => `${prefix}-0000-7000-8000-${String(n).padStart(12, "0")}`;
const me = { id: uuid("aaaaaaaa", 0), username: "me", display_name: "나" };

function fill() {
  const channels: Record<string, Channel> = {};
  const reads: Record<string, ReadState> = {};
  for (let i = 0; i < 1300; i++) {
    const dm = i >= 1000;
    const id = uuid("c0000000", i);
    const peer = { id: uuid("bbbbbbbb", i), username: `u${i}`, display_name: `사람 ${i}` };
    channels[id] = { id, kind: dm ? "dm" : "text", name: dm ? "" : `채널 ${i}`, position: i, my_permissions: 0, membership: { muted: i % 17 === 0 }, recipients: dm ? [me, peer] : undefined };
    reads[id] = { channel_id: id, last_read_id: uuid("01a2cc00", i), last_message_id: uuid("01a2cc00", i + (i % 3)), mention_count: i % 4, unread_count: i % 5 };
  }
  sessionStore.setState({ ...initialState(), phase: "app", me: { user: me, permissions: 0 }, channels, reads });
}

(window as unknown as { __bench: () => Promise<unknown> }).__bench = async () => {
  fill();
  const host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);
  flushSync(() => root.render(createElement(Sidebar)));
  await new Promise((r) => setTimeout(r, 50));
  const times: number[] = [];
  for (let n = 0; n < 30; n++) {
    const channel = uuid("c0000000", (n * 37) % 1300);
    const t = performance.now();
    flushSync(() => applyEvent({ t: "message_create", d: { id: uuid("01a2cd00", n), channel_id: channel, author: { user_id: uuid("bbbbbbbb", 1), name: "사람" }, content: "새 메시지" } }));
    times.push(performance.now() - t);
  }
  times.sort((a, b) => a - b);
  const rows = host.querySelectorAll(".channel-row").length;
  root.unmount();
  return { medianMs: times[Math.floor(times.length / 2)] ?? 0, rows, ...(await bulk()) };
};

/** The bulk manager over the 1,000 joined channels: time to open, rows drawn at the top and after scrolling to the end. */
async function bulk() {
  const host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);
  const t = performance.now();
  flushSync(() => root.render(createElement(ChannelBulkDialog, { modal: {}, onClose: () => undefined })));
  const openMs = performance.now() - t;
  const count = () => document.querySelectorAll(".bulk-body .bulk-row").length;
  const top = count();
  const body = document.querySelector<HTMLElement>(".bulk-body");
  if (body) {
    body.scrollTop = body.scrollHeight;
    body.dispatchEvent(new Event("scroll"));
  }
  await new Promise((r) => setTimeout(r, 50));
  const end = document.querySelectorAll(".bulk-body .bulk-row");
  const last = end[end.length - 1]?.textContent ?? "";
  root.unmount();
  return { bulkOpenMs: openMs, bulkRows: Math.max(top, end.length), bulkReachedEnd: last.includes("채널 999") };
}
