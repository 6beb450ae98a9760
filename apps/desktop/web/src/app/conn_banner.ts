// What the connection banner shows, as a pure function of its memory and the clock.
import type { SessionState } from "../state";
import { T } from "./texts";

export const kFirstConnectMs = 3_000;
export const kDialogAfterMs = 3_000;
export const kReconnectedMs = 3_000;

export interface BannerMemory {
  lostAt: number | null;
  dialogClosed: boolean;
  dialogShown: boolean;
  everConnected: boolean;
  reconnectedUntil: number | null;
  online: boolean;
}

export type BannerInput = Pick<SessionState, "conn" | "connRetry">;

export function initialMemory(s: BannerInput, now: number, online: boolean): BannerMemory {
  const connected = s.conn === "connected";
  return { lostAt: connected ? null : now, dialogClosed: false, dialogShown: false, everConnected: connected, reconnectedUntil: null, online };
}

/** The memory after the connection status changed. */
export function onConn(m: BannerMemory, conn: SessionState["conn"], now: number): BannerMemory {
  if (conn === "connected") {
    if (m.lostAt === null && m.everConnected) return m;
    return { ...m, reconnectedUntil: m.dialogShown ? now + kReconnectedMs : null, lostAt: null, dialogShown: false, dialogClosed: false, everConnected: true };
  }
  return m.lostAt === null ? { ...m, lostAt: now } : m;
}

export const dialogDue = (m: BannerMemory, s: BannerInput, now: number) =>
  s.conn !== "connected" && m.lostAt !== null && now - m.lostAt >= kDialogAfterMs && !m.dialogClosed;

/** Notes that the dialog is showing, so reconnection is announced. */
export function onTick(m: BannerMemory, s: BannerInput, now: number): BannerMemory {
  let next = m;
  if (dialogDue(m, s, now) && !m.dialogShown) next = { ...next, dialogShown: true };
  if (next.reconnectedUntil !== null && now >= next.reconnectedUntil) next = { ...next, reconnectedUntil: null };
  return next;
}

export function outageText(ms: number): string {
  const total = Math.max(0, Math.floor(ms / 1000));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  if (total < 60) return `${s}초`;
  if (total < 3600) return `${m}분 ${s}초`;
  return `${h}시간 ${m}분`;
}

export interface BannerView {
  kind: "none" | "ok" | "down";
  text: string;
  title: string;
  status: string;
  reconnectButton: boolean;
  detailsButton: boolean;
  dialog: boolean;
  outage: string;
}

export function bannerView(m: BannerMemory, s: BannerInput, now: number): BannerView {
  const none: BannerView = { kind: "none", text: "", title: "", status: "", reconnectButton: false, detailsButton: false, dialog: false, outage: "" };
  if (s.conn === "connected") {
    return m.reconnectedUntil !== null && now < m.reconnectedUntil ? { ...none, kind: "ok", text: T.banner.reconnected } : none;
  }
  const status =
    s.conn === "connecting"
      ? T.banner.connecting
      : s.connRetry
        ? T.banner.retryIn(Math.max(0, Math.ceil((s.connRetry.at - now) / 1000)))
        : T.banner.soon;
  const title = !m.online ? T.banner.offline : m.everConnected ? T.banner.lost : T.banner.never;
  const since = m.lostAt ?? now;
  const first = !m.everConnected && now - since < kFirstConnectMs;
  return {
    kind: "down",
    text: first ? T.banner.firstConnect : `${title} · ${status}`,
    title,
    status,
    reconnectButton: s.conn !== "connecting",
    detailsButton: m.dialogClosed,
    dialog: dialogDue(m, s, now),
    outage: outageText(now - since),
  };
}
