import { afterEach, describe, expect, it, vi } from "vitest";
import { act, createElement } from "react";
import { createRoot } from "react-dom/client";
import { ConfirmButton, Menu, avatarColor, conversationName, initials, kAvatarPalette, kToastMs, placeLayer, presenceOf, roleColor, dayLabel, showToast, toastStore, type Rect } from "../../src/ui";
import { getState, logout, profilePicture, sessionStore, startSession, toLogin, type Channel, type Member } from "../../src/state";
import { readyPayload } from "../support/state_fixture";
import { settle, withFakeNative } from "../support/fake_bridge";

const box = withFakeNative();
afterEach(() => vi.useRealTimers());

describe("people", () => {
  it.each([
    ["김하늘빛", "늘빛"],
    ["이지우", "지우"],
    ["지우", "지우"],
    ["ada lovelace", "AL"],
    ["  grace  ", "G"],
    ["   ", "?"],
  ])("initials of %j are %j", (name, text) => expect(initials(name)).toBe(text));

  it("colours, presence, role colour and conversation names", () => {
    expect(avatarColor("5f0e3c2a-8b41-4d7e-9a10-000000000001")).toBe(avatarColor("5f0e3c2a-8b41-4d7e-9a10-000000000001"));
    expect(kAvatarPalette).toContain(avatarColor("x"));
    expect(avatarColor("")).toBe("#3b82f6");
    const m = (over: Partial<Member>): Member => ({ user: { id: "u", username: "u", display_name: "u" }, role_ids: ["r1", "r2"], online: true, ...over });
    const now = Date.parse("2026-12-31T00:00:00Z");
    expect(presenceOf(m({ user: { id: "b", username: "b", display_name: "b", is_bot: true } }), now)).toBeNull();
    expect(presenceOf(m({ online: false }), now)).toBe("offline");
    expect(presenceOf(m({ profile: { dnd_until: "2026-12-31T01:00:00Z" } }), now)).toBe("dnd");
    expect(presenceOf(m({ auto_away: true }), now)).toBe("away");
    expect(presenceOf(m({}), now)).toBe("active");
    const roles = { r1: { id: "r1", name: "a", color: 0x00ff, position: 1, permissions: 0, is_default: false }, r2: { id: "r2", name: "b", color: null, position: 9, permissions: 0, is_default: false } };
    expect(roleColor(m({}), roles)).toBe("#0000ff");
    const dm = (ids: string[]): Channel => ({ id: "d", kind: "dm", name: "", my_permissions: 0, recipients: ids.map((id) => ({ id, username: id, display_name: id.toUpperCase() })) });
    expect(conversationName(dm(["me", "a", "b"]), "me")).toBe("A, B");
    expect(conversationName(dm(["me"]), "me")).toBe("ME");
    expect(conversationName(dm([]), "me")).toBe("(나)");
  });

  it("day labels in Korean local time", () => {
    const now = new Date(2026, 11, 31, 9, 0);
    expect(dayLabel(new Date(2026, 11, 31, 14, 5), now)).toBe("오늘 오후 2:05");
    expect(dayLabel(new Date(2027, 0, 1, 9, 30), now)).toBe("내일 오전 9:30");
    expect(dayLabel(new Date(2026, 11, 25, 9, 30), now)).toBe("12월 25일 (금) 오전 9:30");
  });
});

describe("elements", () => {
  it("a layer opened in the bottom right corner stays fully visible", () => {
    const view = { width: 1280, height: 800 };
    const size = { width: 220, height: 300 };
    const corner: Rect = { left: 1270, top: 790, width: 0, height: 0 };
    for (const placement of ["below", "above", "right", "avoid"] as const) {
      const p = placeLayer(corner, size, view, placement);
      expect(p.left + size.width, placement).toBeLessThanOrEqual(view.width - 8);
      expect(p.top + size.height, placement).toBeLessThanOrEqual(view.height - 8);
      expect(Math.min(p.left, p.top), placement).toBeGreaterThanOrEqual(8);
    }
    expect(placeLayer({ left: 100, top: 100, width: 40, height: 20 }, size, view)).toEqual({ left: 100, top: 126 });
  });

  it("a press on a menu item whose submenu the pointer opened keeps the menu; a press outside closes it", async () => {
    vi.useFakeTimers();
    const closed = vi.fn();
    const host = document.body.appendChild(document.createElement("div"));
    const root = createRoot(host);
    const items = [{ label: "나중에 알림 받기", submenu: [{ label: "사용자 지정…" }] }, { label: "답장" }];
    await act(async () => root.render(createElement(Menu, { items, anchor: { x: 10, y: 10 }, onClose: closed })));
    const item = (label: string) => [...host.querySelectorAll<HTMLElement>("[role=menuitem]")].find((b) => b.textContent?.includes(label));
    await act(async () => item("나중에 알림 받기")!.dispatchEvent(new MouseEvent("mouseover", { bubbles: true })));
    await act(async () => vi.advanceTimersByTime(1)); // both layers now listen for outside presses
    await act(async () => item("나중에 알림 받기")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    expect(closed).not.toHaveBeenCalled();
    expect(item("사용자 지정…")).toBeTruthy();
    await act(async () => document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    expect(closed).toHaveBeenCalled();
    await act(async () => root.unmount());
    host.remove();
  });

  it("a confirm button disarms itself after 3 s", async () => {
    vi.useFakeTimers();
    const ran = vi.fn();
    const host = document.createElement("div");
    const root = createRoot(host);
    await act(async () => root.render(createElement(ConfirmButton, { label: "삭제", onConfirm: ran })));
    const button = () => host.querySelector("button")!;
    await act(async () => button().click());
    expect(button().textContent).toBe("정말요?");
    await act(async () => vi.advanceTimersByTime(3_000));
    expect(button().textContent).toBe("삭제");
    await act(async () => button().click());
    await act(async () => button().click());
    expect(ran).toHaveBeenCalledTimes(1);
    await act(async () => root.unmount());
  });
});

describe("the toast", () => {
  const shown = () => toastStore.getState().toast?.text ?? null;

  it("a new message replaces the shown one and keeps its own full time; sign-out clears it", () => {
    vi.useFakeTimers();
    showToast("하나");
    vi.advanceTimersByTime(kToastMs - 1_000);
    showToast("둘", { label: "보기", run: () => undefined });
    vi.advanceTimersByTime(1_000);
    expect([shown(), toastStore.getState().toast?.action?.label]).toEqual(["둘", "보기"]);
    vi.advanceTimersByTime(kToastMs - 1_000);
    expect(shown()).toBeNull();
    showToast("셋");
    toLogin();
    expect(shown()).toBeNull();
  });
});

describe("profile pictures and sign-out", () => {
  const pic = (n: number) => `/users/5f0e3c2a-8b41-4d7e-9a10-000000000001/avatar/${String(n).padStart(8, "0")}-0000-4000-8000-000000000000`;

  it("only exact picture paths are fetched; 128 are kept; a failure is retried; non-text is refused", async () => {
    startSession("https://a", readyPayload().me);
    box.fake.answer("api_call", (call) => (String(call.args.path).endsWith("1-0000-4000-8000-000000000000") && call.args.path === pic(1) ? { ok: 7 } : { ok: "data:image/png;base64,AA==" }));
    for (const bad of [pic(2).toUpperCase(), "/users/x/avatar/y", `${pic(2)}/..`]) await expect(profilePicture(bad)).rejects.toThrow("잘못된 프로필 사진 주소입니다.");
    expect(box.fake.callsOf("api_call")).toHaveLength(0);
    await expect(profilePicture(pic(1))).rejects.toThrow();
    await expect(profilePicture(pic(1))).rejects.toThrow();
    expect(box.fake.callsOf("api_call")).toHaveLength(2);
    for (let i = 10; i < 139; i++) await profilePicture(pic(i));
    const before = box.fake.calls.length;
    await profilePicture(pic(138));
    await profilePicture(pic(11));
    expect(box.fake.calls.length).toBe(before);
    await profilePicture(pic(10));
    expect(box.fake.calls.length).toBe(before + 1);
    startSession("https://b", readyPayload().me);
    await profilePicture(pic(138));
    expect(box.fake.calls.length).toBe(before + 2);
  });

  it("a failed sign-out still returns to the sign-in screen, saying why", async () => {
    sessionStore.setState({ phase: "app" });
    box.fake.answer("logout", { err: { code: "file", message: "이 PC에서 자동 로그인 정보를 삭제하지 못했습니다. 앱 설정 폴더의 접근 권한을 확인해 주세요." } });
    await logout();
    await settle();
    expect([getState().phase, getState().loginNotice]).toEqual(["login", "이 PC에서 자동 로그인 정보를 삭제하지 못했습니다. 앱 설정 폴더의 접근 권한을 확인해 주세요."]);
  });
});
