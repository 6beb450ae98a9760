import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { checkMinimumVersion, check, dismiss, install, resetUpdates, startupUpdate, toggleAutomatic, updateInit, updateStore } from "../../src/features/updates/store";
import { checkFromMenu } from "../../src/features/updates/menu";
import UpdateScreen from "../../src/features/updates/update_screen";
import { toastStore } from "../../src/ui";
import { sessionStore } from "../../src/state";
import { settle, withFakeNative } from "../support/fake_bridge";
import { byText, click, mount } from "../support/dom";

const box = withFakeNative();
const build = { version: "1.7.0", default_server: "https://s", update_server: "https://s" };
const found = { version: "1.8.0", current: "1.7.0", notes: "고친 점", date: null };

beforeEach(() => {
  resetUpdates();
  box.fake.answer("build_info", { ok: build });
});
afterEach(() => {
  resetUpdates();
  vi.useRealTimers();
  document.body.innerHTML = "";
});

describe("update store", () => {
  it("an interrupted automatic installation is not retried until automatic updates are toggled", async () => {
    box.fake.answer("check_update", { ok: found });
    box.fake.answer("install_update", { held: true });
    void startupUpdate();
    await settle();
    expect(localStorage.getItem("qv.updates.attempted")).toBe("1.7.0->1.8.0");
    expect(updateStore.getState().installing).toBe(true);
    // The next page load of the same version: the program never restarted.
    resetUpdates();
    await startupUpdate();
    expect(updateStore.getState().error).toBe("지난 설치가 완료되지 않았습니다. 지금 업데이트를 눌러 다시 시도하세요.");
    expect(box.fake.callsOf("install_update")).toHaveLength(1);
    toggleAutomatic();
    toggleAutomatic();
    expect(localStorage.getItem("qv.updates.attempted")).toBeNull();
    expect(localStorage.getItem("qv.updates.auto")).toBe("on");
  });

  it("a failed automatic installation forgets its key; a slow check is not waited for past 3.5 s", async () => {
    box.fake.answer("check_update", { ok: found });
    box.fake.answer("install_update", { err: "설치할 업데이트가 없습니다. 다시 확인해 주세요." });
    await startupUpdate();
    expect(localStorage.getItem("qv.updates.attempted")).toBeNull();
    expect(updateStore.getState().error).toBe("설치할 업데이트가 없습니다. 다시 확인해 주세요.");
    resetUpdates();
    vi.useFakeTimers();
    box.fake.answer("check_update", { ok: found, delayMs: 10_000 });
    let done = false;
    void startupUpdate().then(() => (done = true));
    await vi.advanceTimersByTimeAsync(3_500);
    expect(done).toBe(true);
    expect(box.fake.callsOf("install_update")).toHaveLength(1);
  });

  it("checks: automatic failures stay quiet, user checks show them; dismissing hides only that version", async () => {
    box.fake.answer("check_update", { err: { code: "network", message: "오프라인" } });
    expect(await check(false)).toBeNull();
    expect(updateStore.getState().error).toBeNull();
    await check(true);
    expect(updateStore.getState().error).toBe("오프라인");
    box.fake.answer("check_update", { ok: found });
    await check(true);
    dismiss();
    expect(updateStore.getState()).toMatchObject({ dismissed: "1.8.0", error: null });
    box.fake.answer("check_update", { ok: { ...found, version: "1.8.1" } });
    await check(false);
    const { host, unmount } = await mount(UpdateScreen, {});
    expect(host.querySelector(".update-card h2")?.textContent).toBe("새 버전 1.8.1이 나왔습니다");
    expect(host.querySelector(".update-hint")).not.toBeNull();
    await unmount();
  });

  it("the minimum version gates the application; the latest one starts a check", async () => {
    box.fake.answer("api_call", (call) => (call.args.path === "/version" ? { ok: { min_app_version: "1.8.0", latest_app_version: "1.8.0" } } : { ok: null }));
    box.fake.answer("check_update", { ok: null });
    sessionStore.setState({ phase: "app", serverUrl: "https://s" });
    await checkMinimumVersion();
    expect(box.fake.callsOf("api_call")[0]?.args).toEqual({ method: "GET", path: "/version", query: null, body: null });
    expect(updateStore.getState().required).toBe("1.8.0");
    expect(box.fake.callsOf("check_update")).toHaveLength(1);
    updateInit();
    const { host, unmount } = await mount(UpdateScreen, {});
    expect(host.querySelector(".update-gate p")?.textContent).toBe("지금 버전(1.7.0)은 이 서버에서 더 이상 쓸 수 없습니다. 1.8.0 이상으로 업데이트해 주세요.");
    expect(byText(host, "button", "내려받기 페이지 열기")).toBeDefined();
    box.fake.answer("check_update", { ok: found });
    await click(byText(host, "button", "다시 확인"));
    box.fake.answer("install_update", { held: true });
    await click(byText(host, "button", "1.8.0(으)로 업데이트"));
    box.fake.emit("update-progress", { downloaded: 1_048_576, total: 2_097_152 });
    await act(async () => settle());
    expect(host.querySelector(".update-progress-text")?.textContent).toBe("1.0 MB / 2.0 MB · 50%");
    await unmount();
    box.fake.answer("api_call", { err: "down" });
    await checkMinimumVersion();
    expect(updateStore.getState().required).toBe("1.8.0");
  });

  it("updateInit checks after 5 s when automatic updates are off, then every 4 hours, and on entering the application", async () => {
    vi.useFakeTimers();
    localStorage.setItem("qv.updates.auto", "off");
    resetUpdates();
    box.fake.answer("check_update", { ok: null });
    box.fake.answer("build_info", { ok: { ...build, update_server: null } });
    box.fake.answer("api_call", { ok: {} });
    updateInit();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(box.fake.callsOf("check_update")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(14_400_000);
    expect(box.fake.callsOf("check_update")).toHaveLength(2);
    sessionStore.setState({ phase: "app" });
    await vi.advanceTimersByTimeAsync(0);
    expect(box.fake.callsOf("check_update")).toHaveLength(3);
    expect(box.fake.callsOf("api_call")).toHaveLength(1);
  });

  it("the menu check says when the version is the newest, and stays quiet after a failure", async () => {
    box.fake.answer("check_update", { ok: null });
    await checkFromMenu();
    expect(toastStore.getState().toast?.text).toBe("최신 버전입니다 (1.7.0)");
    toastStore.setState({ toast: null });
    box.fake.answer("check_update", { err: "x" });
    await checkFromMenu();
    expect(toastStore.getState().toast).toBeNull();
    box.fake.answer("install_update", { err: "설치 실패" });
    box.fake.answer("check_update", { ok: found });
    await check(true);
    await install();
    expect(updateStore.getState()).toMatchObject({ installing: false, error: "설치 실패" });
  });

  it("a failure with nothing to show is a small card that closes", async () => {
    box.fake.answer("check_update", { err: "업데이트 서버에 연결할 수 없습니다" });
    await check(true);
    const { host, unmount } = await mount(UpdateScreen, {});
    expect(host.querySelector(".update-card.small .update-error")?.textContent).toBe("업데이트 서버에 연결할 수 없습니다");
    await click(byText(host, "button", "닫기"));
    expect(host.querySelector(".update-card")).toBeNull();
    await unmount();
  });
});
