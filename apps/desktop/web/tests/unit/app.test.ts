import { afterEach, describe, expect, it, vi } from "vitest";
import { act, createElement } from "react";
import { createRoot } from "react-dom/client";
import { AppRoot } from "../../src/app/app_root";
import { bannerView, initialMemory, onConn, onTick, outageText } from "../../src/app/conn_banner";
import { handleShortcut } from "../../src/app/shortcuts";
import { getState, sessionStore } from "../../src/state";
import { baseState } from "../support/state_fixture";
import { settle, withFakeNative } from "../support/fake_bridge";

const box = withFakeNative();
afterEach(() => vi.useRealTimers());

describe("app root", () => {
  it("boots to the sign-in slot, or to the frame with a stored login", async () => {
    box.fake.answer("restore_session", { ok: null });
    const host = document.createElement("div");
    document.body.append(host);
    const root = createRoot(host);
    await act(async () => root.render(createElement(AppRoot)));
    await act(async () => settle());
    expect(getState().phase).toBe("login");
    expect(host.querySelector('[data-slot="sign-in"]')).not.toBeNull();
    expect(box.fake.callsOf("restore_session")).toHaveLength(1);
    await act(async () => root.unmount());
  });
});

describe("connection banner", () => {
  const down = { conn: "disconnected" as const, connRetry: null };
  it("texts through an outage of a connection that was never made", () => {
    const m = initialMemory({ conn: "connecting", connRetry: null }, 0, true);
    expect(bannerView(m, { conn: "connecting", connRetry: null }, 1_000).text).toBe("서버에 연결하는 중…");
    const later = bannerView(m, { conn: "disconnected", connRetry: { attempt: 3, at: 6_200 } }, 3_000);
    expect(later).toMatchObject({ text: "서버에 연결할 수 없습니다 · 4초 후에 다시 연결합니다", dialog: true, reconnectButton: true });
    expect(bannerView({ ...m, online: false }, { conn: "disconnected", connRetry: { attempt: 1, at: 0 } }, 5_000).text).toBe("인터넷 연결이 끊겼습니다 · 0초 후에 다시 연결합니다");
    expect(bannerView(m, { conn: "connecting", connRetry: null }, 4_000)).toMatchObject({ reconnectButton: false, status: "연결하는 중…" });
  });

  it("the reconnected notice follows only a shown dialog; a closed dialog stays closed", () => {
    let m = initialMemory({ conn: "connected", connRetry: null }, 0, true);
    m = onConn(m, "disconnected", 1_000);
    m = onTick(m, down, 2_000);
    m = onConn(m, "connected", 2_500);
    expect(bannerView(m, { conn: "connected", connRetry: null }, 2_600).kind).toBe("none");
    m = onConn(m, "disconnected", 10_000);
    m = onTick(m, down, 13_000);
    expect(bannerView(m, down, 13_000)).toMatchObject({ dialog: true, text: "서버와 연결이 끊겼습니다 · 잠시 후 다시 연결합니다" });
    const closed = { ...m, dialogClosed: true };
    expect(bannerView(closed, down, 20_000)).toMatchObject({ dialog: false, detailsButton: true });
    m = onConn(closed, "connected", 21_000);
    expect(bannerView(m, { conn: "connected", connRetry: null }, 21_100)).toMatchObject({ kind: "ok", text: "다시 연결되었습니다" });
    expect(m.dialogClosed).toBe(false);
    m = onTick(m, { conn: "connected", connRetry: null }, 24_000);
    expect(bannerView(m, { conn: "connected", connRetry: null }, 24_000).kind).toBe("none");
  });

  it.each([
    [59_999, "59초"],
    [61_000, "1분 1초"],
    [3_599_000, "59분 59초"],
    [3_720_000, "1시간 2분"],
  ])("outage of %i ms reads %s", (ms, text) => expect(outageText(ms)).toBe(text));
});

describe("shortcuts", () => {
  const key = (k: string, mods: Partial<KeyboardEventInit> = {}) => new KeyboardEvent("keydown", { key: k, ctrlKey: true, cancelable: true, ...mods });
  it("act only where the table says", () => {
    sessionStore.setState({ ...baseState(), modal: { kind: "status" } });
    const under = key("a", { shiftKey: true });
    expect(handleShortcut(under)).toBe(false);
    const k = key("k");
    expect(handleShortcut(k)).toBe(true);
    expect(k.defaultPrevented).toBe(true);
    expect(getState().modal).toEqual({ kind: "status" });
    sessionStore.setState({ modal: null });
    handleShortcut(key("f", { shiftKey: true }));
    expect(getState().view).toEqual({ kind: "search", query: "" });
    sessionStore.setState({ panel: { kind: "org" } });
    const textarea = document.createElement("textarea");
    textarea.value = "쓰는 중";
    document.body.append(textarea);
    textarea.focus();
    expect(handleShortcut(new KeyboardEvent("keydown", { key: "Escape" }))).toBe(false);
    textarea.remove();
    expect(handleShortcut(new KeyboardEvent("keydown", { key: "Escape" }))).toBe(true);
    expect(getState().panel).toBeNull();
  });
});

describe("gateway listeners", () => {
  it("idle, retry (a negative delay is 0), status, and a refused session after leaving the call", async () => {
    const { gatewayListeners } = await import("../../src/app/gateway_listeners");
    const { hooks } = await import("../../src/state");
    const order: string[] = [];
    const leave = hooks.leaveVoice;
    hooks.leaveVoice = async () => {
      order.push(`leave in ${getState().phase}`);
    };
    sessionStore.setState({ ...baseState() });
    const stop = gatewayListeners();
    try {
      box.fake.emit("gateway://idle", true);
      box.fake.emit("gateway://retry", { attempt: 4, delay_ms: -20 });
      box.fake.emit("gateway://status", "disconnected");
      box.fake.emit("gateway://event", { t: "activity_update", d: { unseen: 2 } });
      box.fake.emit("gateway://event", "not an event");
      await settle();
      const s = getState();
      expect([s.localIdle, s.connRetry?.attempt, s.conn, s.onlineDevices, s.activityUnseen]).toEqual([true, 4, "disconnected", null, 2]);
      expect(s.connRetry!.at).toBeLessThanOrEqual(Date.now());
      box.fake.emit("gateway://status", "unauthorized");
      await settle();
      expect(order).toEqual(["leave in app"]);
      expect([getState().phase, getState().loginNotice]).toEqual(["login", "세션이 만료되었거나 계정이 비활성화되었습니다. 다시 로그인해 주세요."]);
    } finally {
      stop();
      hooks.leaveVoice = leave;
    }
  });
});
