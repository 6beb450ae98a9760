import { act } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { readPermission, resetStatus, statusStore } from "../../src/features/notifications/status";
import { modeBody, modeOf } from "../../src/features/notifications/modes";
import NotificationBanner from "../../src/features/notifications/settings";
import { getState, sessionStore, setModal, type Channel } from "../../src/state";
import { baseState, Ids } from "../support/state_fixture";
import { settle, withFakeNative } from "../support/fake_bridge";
import { byText, click, mount } from "../support/dom";

const box = withFakeNative();
beforeEach(() => {
  resetStatus();
  sessionStore.setState(baseState());
});
afterEach(() => (document.body.innerHTML = ""));

const status = (platform: string, permission: string) => ({ ok: { platform, permission } });

describe("notification status", () => {
  it("only the newest read applies; a requesting read blocks others; odd values are unknown", async () => {
    box.fake.answer("notification_status", { held: true });
    const first = readPermission();
    const second = readPermission();
    await settle();
    box.fake.release("notification_status", status("macos", "denied"));
    await Promise.all([first, second]);
    expect(statusStore.getState().status).toEqual({ platform: "macos", permission: "denied" });
    box.fake.answer("notification_status", { held: true });
    const requesting = readPermission(true);
    expect(await readPermission()).toBeNull();
    box.fake.release("notification_status", { ok: { platform: "macos", permission: "maybe" } });
    await requesting;
    expect(statusStore.getState()).toMatchObject({ status: { permission: "unknown" }, error: "권한을 확인하지 못했습니다. 시스템 설정을 확인해 주세요." });
    box.fake.answer("notification_status", { err: "dbus" });
    await readPermission();
    expect(statusStore.getState().status).toEqual({ platform: "", permission: "unknown" });
  });
});

describe("banner and device section", () => {
  it.each([
    ["macos", "denied", "시스템 설정 열기"],
    ["macos", "undecided", "알림 허용"],
    ["windows", "policy", "자세히"],
    ["windows", "system_off", "시스템 설정 열기"],
  ])("%s %s offers %s; dismissing hides it until the permission changes", async (platform, permission, button) => {
    box.fake.answer("notification_status", status(platform, permission));
    const { host, unmount } = await mount(NotificationBanner, {});
    const banner = host.querySelector(".pc-alert-banner");
    expect(banner?.querySelector("button")?.textContent).toBe(button);
    await click(host.querySelector('[aria-label="알림 안내 닫기"]'));
    expect(host.querySelector(".pc-alert-banner")).toBeNull();
    await act(async () => {
      await readPermission();
    });
    expect(host.querySelector(".pc-alert-banner")).toBeNull();
    box.fake.answer("notification_status", status(platform, "banners_off"));
    await act(async () => {
      await readPermission();
    });
    expect(host.querySelector(".pc-alert-banner .pc-alert-text")?.textContent).toBe("Mac에서 알림 배너가 꺼져 있습니다.");
    await unmount();
  });

  it("on Linux: no banner, generic guidance, no main action; the test notification reports back", async () => {
    box.fake.answer("notification_status", status("linux", "enabled"));
    setModal({ kind: "desktopNotifications" });
    const { host, unmount } = await mount(NotificationBanner, {});
    expect(host.querySelector(".pc-alert-banner")).toBeNull();
    const device = host.querySelector(".pc-alert-device");
    expect(device?.querySelector(".pc-alert-guidance")?.textContent).toBe("시스템 알림 설정에서 Norvale Kelvo를 확인해 주세요.");
    expect([...(device?.querySelectorAll("button") ?? [])].map((b) => b.textContent)).toEqual(["다시 확인", "테스트 알림"]);
    await click(byText(host, "button", "테스트 알림"));
    expect(box.fake.callsOf("test_notification")).toHaveLength(1);
    expect(device?.querySelector('[role="status"]')?.textContent).toBe("테스트 알림을 요청했습니다. 배너와 알림 센터를 확인하세요.");
    box.fake.answer("test_notification", { err: { code: "notify", message: "알림 서버가 없습니다" } });
    await click(byText(host, "button", "테스트 알림"));
    expect(device?.querySelector('[role="alert"]')?.textContent).toBe("알림 서버가 없습니다");
    await unmount();
  });
});

describe("conversation modes", () => {
  const channel = (kind: Channel["kind"], membership: Channel["membership"]): Channel => ({ id: "c", kind, name: "n", my_permissions: 0, membership });
  it.each([
    [channel("text", { muted: true, notify_all: true }), "off"],
    [channel("text", { notify_all: true }), "all"],
    [channel("text", {}), "mentions"],
    [channel("dm", {}), "all"],
  ])("mode of %j is %s", (c, mode) => expect(modeOf(c)).toBe(mode));

  it.each([
    ["text", "mentions", { muted: false, notify_all: false }],
    ["text", "all", { muted: false, notify_all: true }],
    ["text", "off", { muted: true }],
    ["dm", "all", { muted: false }],
    ["dm", "off", { muted: true }],
  ] as const)("%s set to %s sends %j", (kind, mode, body) => expect(modeBody(channel(kind, {}), mode)).toEqual(body));

  it("saves per row, applies the answer, and counts an ignored notify_all as a failure", async () => {
    box.fake.answer("notification_status", status("linux", "enabled"));
    let dropNotifyAll = false;
    box.fake.answer("api_call", (call) => {
      const id = String(call.args.path).split("/")[2] ?? "";
      const before = getState().channels[id];
      const body = call.args.body as { muted: boolean; notify_all?: boolean };
      const membership = { ...before?.membership, muted: body.muted, notify_all: dropNotifyAll ? false : (body.notify_all ?? before?.membership?.notify_all) };
      return { ok: { ...before, membership } };
    });
    setModal({ kind: "desktopNotifications" });
    const { host, unmount } = await mount(NotificationBanner, {});
    const names = [...host.querySelectorAll(".qv-prefs-name")].map((n) => n.textContent);
    expect(names).toEqual([...names].sort((a, b) => new Intl.Collator("ko").compare(a ?? "", b ?? "")));
    const select = host.querySelector<HTMLSelectElement>('select[aria-label="일반 알림"]');
    expect(select?.value).toBe("mentions");
    await act(async () => {
      if (select) select.value = "all";
      select?.dispatchEvent(new Event("change", { bubbles: true }));
      await settle();
    });
    const patch = box.fake.callsOf("api_call").at(-1);
    expect(patch?.args).toMatchObject({ method: "PATCH", path: `/channels/${Ids.general}/members/@me`, body: { muted: false, notify_all: true } });
    expect(getState().channels[Ids.general]?.membership?.notify_all).toBe(true);
    expect(host.querySelector(".qv-prefs-state")?.textContent).toBe("저장됨");
    dropNotifyAll = true;
    const again = host.querySelector<HTMLSelectElement>('select[aria-label="개발팀 알림"]');
    await act(async () => {
      if (again) again.value = "all";
      again?.dispatchEvent(new Event("change", { bubbles: true }));
      await settle();
    });
    expect(host.querySelector('.qv-prefs-row [role="alert"]')?.textContent).toBe("저장하지 못했습니다. 연결을 확인한 뒤 다시 시도하세요.");
    await click(byText(host, "button", "다이렉트 메시지"));
    expect(host.querySelector<HTMLInputElement>(".qv-prefs-search")?.placeholder).toBe("대화 상대 검색");
    expect([...host.querySelectorAll(".qv-prefs-row option")].map((o) => o.textContent)).toEqual(["알림 켜기", "알림 끄기"]);
    await unmount();
  });
});
