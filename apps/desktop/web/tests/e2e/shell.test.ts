// The built page under the shell's policy, with the fake native side: start-up, the three
// phases, the splash, the connection banner, shortcuts and window controls.
import { describe, expect, it } from "vitest";
import ready from "../data/ready.json";
import { runClockUntil, screenshot, type AppPage } from "../support/browser";
import { browserSuite } from "../support/browser_suite";
import { signedIn } from "../support/signed_in";

// Empty slots have no size, so presence in the document is what counts.
const attached = { state: "attached" } as const;

const start = browserSuite({ build_info: { ok: { version: "1.4.0", default_server: "https://127.0.0.1:8443", update_server: null } } });

async function enterApp(app: AppPage): Promise<void> {
  await app.emit("gateway://status", "connected");
  await app.emit("gateway://event", { t: "ready", d: ready });
  await app.page.waitForSelector(".app-frame", attached);
}

describe("start-up", () => {
  it("without a stored login the splash gives way to the sign-in screen without a notice", async () => {
    const app = await start({ restore_session: { ok: null } });
    await app.page.waitForSelector(".login-screen", attached);
    expect(await app.page.title()).toBe("Norvale Kelvo");
    expect(await app.page.getAttribute("html", "lang")).toBe("ko");
    expect(await app.page.locator(".login-screen .error-text").count()).toBe(0);
    expect(await app.page.locator(".window-controls.standalone").count()).toBe(1);
    await screenshot(app.page, "sign-in-screen");
  });

  it.each([
    [{ err: { code: "file", message: "자동 로그인 정보를 읽지 못했습니다. 기기 보안 저장소와 앱 설정 폴더를 확인해 주세요." } }, "서버에 연결할 수 없습니다: 자동 로그인 정보를 읽지 못했습니다. 기기 보안 저장소와 앱 설정 폴더를 확인해 주세요."],
    [{ err: "missing permission: MANAGE_ORG" }, "서버에 연결할 수 없습니다: '조직도 관리' 권한이 없습니다. 워크스페이스 관리자에게 요청하세요."],
  ])("a failing start-up shows why on the sign-in screen", async (answer, notice) => {
    const app = await start({ restore_session: answer });
    expect(await app.page.locator(".login-screen .error-text").textContent()).toBe(notice);
  });

  it("a refused session ends at the sign-in screen with the session-expired notice", async () => {
    const app = await start(signedIn);
    await enterApp(app);
    await app.emit("gateway://status", "unauthorized");
    await app.page.waitForSelector(".login-screen", attached);
    expect(await app.page.locator(".login-screen .error-text").textContent()).toBe("세션이 만료되었거나 계정이 비활성화되었습니다. 다시 로그인해 주세요.");
    await screenshot(app.page, "session-expired");
  });

  it("server text is shown as text", async () => {
    const app = await start({ restore_session: { err: { code: "x", message: '<img src=x onerror="window.__hacked=1">' } } });
    await app.page.waitForSelector(".login-screen .error-text", attached);
    expect(await app.page.locator(".login-screen .error-text img").count()).toBe(0);
    expect(await app.page.evaluate(() => (window as unknown as { __hacked?: number }).__hacked)).toBeUndefined();
  });
});

describe("splash and connection banner", () => {
  it("an unreachable server: splash for 3 s, then the frame with the banner, then the dialog", async () => {
    const app = await start(signedIn, { clock: true });
    const { page } = app;
    await page.waitForSelector('.qv-startup[aria-label="Norvale Kelvo 시작 중"]', attached);
    await page.clock.runFor(2_900);
    expect(await page.locator(".app-frame").count()).toBe(0);
    await runClockUntil(page, ".app-frame");
    expect(await page.locator(".conn-banner").textContent()).toContain("서버에 연결하는 중…");
    await app.emit("gateway://status", "disconnected");
    await app.emit("gateway://retry", { attempt: 2, delay_ms: 10_000 });
    await page.clock.runFor(3_000);
    await page.waitForSelector(".modal.reconnect", attached);
    const text = await page.locator(".conn-banner-text").textContent();
    expect(text).toMatch(/^서버에 연결할 수 없습니다 · \d+초 후에 다시 연결합니다$/);
    expect(await page.locator(".modal.reconnect").textContent()).toContain("2번 실패");
    await screenshot(page, "reconnect-dialog");
    await page.locator(".modal.reconnect").getByRole("button", { name: "지금 다시 연결" }).click();
    expect((await app.calls("reconnect_now")).length).toBeGreaterThan(0);
    await page.locator(".modal.reconnect").getByRole("button", { name: "닫기" }).click();
    await page.clock.runFor(5_000);
    expect(await page.locator(".modal.reconnect").count()).toBe(0);
    await page.getByRole("button", { name: "자세히" }).click();
    await page.waitForSelector(".modal.reconnect", attached);
    await enterApp(app);
    await page.waitForSelector(".conn-banner.ok", attached);
    expect(await page.locator(".conn-banner.ok").textContent()).toContain("다시 연결되었습니다");
    await page.clock.runFor(3_500);
    expect(await page.locator(".conn-banner").count()).toBe(0);
  });

  it("a short outage after a working connection shows neither the dialog nor the reconnected notice", async () => {
    const app = await start(signedIn, { clock: true });
    await app.page.waitForSelector(".qv-startup", attached);
    await app.emit("gateway://status", "connected");
    await app.emit("gateway://event", { t: "ready", d: ready });
    // The frame and the consent gate are revealed on the page's own (paused) clock.
    await runClockUntil(app.page, ".app-frame");
    await app.emit("gateway://status", "disconnected");
    await app.emit("gateway://retry", { attempt: 1, delay_ms: -500 });
    await app.page.clock.runFor(1_000);
    expect(await app.page.locator(".conn-banner-text").textContent()).toBe("서버와 연결이 끊겼습니다 · 0초 후에 다시 연결합니다");
    await app.page.clock.runFor(1_500);
    await app.emit("gateway://status", "connected");
    await app.page.clock.runFor(600);
    expect(await app.page.locator(".conn-banner, .modal.reconnect").count()).toBe(0);
  });
});

describe("frame", () => {
  it("shortcuts open and close the quick switcher, toggle views and panels, and rest under the channel manager", async () => {
    const app = await start(signedIn);
    await enterApp(app);
    const { page } = app;
    await page.keyboard.press("Control+K");
    await page.waitForSelector(".quick-switcher", attached);
    await page.keyboard.press("Control+K");
    expect(await page.locator(".quick-switcher").count()).toBe(0);
    await page.keyboard.press("Control+Shift+A");
    await page.waitForSelector(".activity-view", attached);
    await page.keyboard.press("Control+Shift+A");
    await page.waitForSelector(".channel-view", attached);
    await page.keyboard.press("Control+Shift+O");
    await page.waitForSelector(".shell.with-panel .org-directory", attached);
    await page.keyboard.press("Escape");
    expect(await page.locator(".shell.with-panel").count()).toBe(0);
    await page.keyboard.press("Control+Shift+T");
    await page.waitForSelector(".threads-view", attached);
    await screenshot(page, "frame");
  });

  it("window controls: classes, the newest maximised answer, and the operations", async () => {
    const app = await start({ ...signedIn, "plugin:window|is_maximized": { ok: true } });
    await enterApp(app);
    const { page } = app;
    await page.waitForFunction(() => document.documentElement.classList.contains("window-maximized"));
    expect(await page.evaluate(() => document.documentElement.className)).toContain("desktop-window");
    expect(await page.getByRole("group", { name: "창 제어" }).count()).toBe(1);
    await app.answer("plugin:window|is_maximized", { ok: false });
    await page.setViewportSize({ width: 1100, height: 760 });
    await page.waitForFunction(() => !document.documentElement.classList.contains("window-maximized"));
    await page.getByRole("button", { name: "최소화" }).click();
    await page.getByRole("button", { name: "최대화" }).click();
    await page.getByRole("button", { name: "닫기" }).click();
    for (const op of ["minimize", "toggle_maximize", "close"]) expect((await app.calls(`plugin:window|${op}`)).length, op).toBe(1);
    await page.locator(".top-bar").dispatchEvent("mousedown", { button: 0, detail: 1 });
    expect((await app.calls("plugin:window|start_dragging")).length).toBe(1);
    await page.getByRole("button", { name: "통합 검색" }).click();
    expect((await app.calls("plugin:window|start_dragging")).length).toBe(1);
  });
});
