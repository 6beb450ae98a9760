// The entry screens on what the desktop core's headless door answered against the dev server
// (tests/data/entry_answers.json, made by scripts/record-entry-answers.mjs).
import { describe, expect, it } from "vitest";
import recorded from "../data/entry_answers.json";
import ready from "../data/ready.json";
import { screenshot } from "../support/browser";
import { browserSuite } from "../support/browser_suite";

const start = browserSuite({ build_info: recorded.build_info, restore_session: { ok: null } }, async (app) => {
  await app.page.setViewportSize({ width: 1280, height: 820 });
  app.page.setDefaultTimeout(5_000);
});

describe("recorded answers", () => {
  it("minjun signs in with the code, then meets the consent gate first", async () => {
    const app = await start({
      login: recorded.login_otp_required,
      "api_call GET /users/@me/transfer-consent": recorded.consent_new,
      "api_call PUT /users/@me/transfer-consent": recorded.consent_saved,
    });
    const { page } = app;
    await page.fill('input[name="login"]', "minjun");
    await page.fill('input[name="password"]', "kelvo-demo");
    await page.click(".login-submit");
    await page.waitForSelector('input[name="otp"]');
    await app.answer("login", recorded.login_minjun);
    await page.fill('input[name="otp"]', "123456");
    await page.click(".login-submit");
    await page.waitForSelector(".transfer-consent");
    expect(await page.getAttribute(".transfer-consent", "aria-label")).toBe("서비스 이용 동의");
    await page.check(".consent-check input");
    await page.check('input[name="consent-push"] >> nth=1');
    await page.check('input[name="consent-ai"] >> nth=1');
    await page.click("text=저장하고 계속");
    await app.emit("gateway://status", "connected");
    await app.emit("gateway://event", { t: "ready", d: { ...ready, me: recorded.login_minjun.ok?.me } });
    await page.waitForSelector(".app-frame", { state: "attached" });
    await screenshot(page, "recorded-minjun-in");
  });

  it("the door's refusals and the new-password step", async () => {
    const app = await start({ login: recorded.login_refused });
    const { page } = app;
    await page.fill('input[name="login"]', "jiwoo");
    await page.fill('input[name="password"]', "wrong-password");
    await page.click(".login-submit");
    await page.waitForSelector(".login-screen .error-text");
    expect(await page.textContent(".login-screen .error-text")).toBe(recorded.login_refused.err?.message);
    await app.answer("login", recorded.login_password_change_required);
    await page.fill('input[name="login"]', "seoyeon");
    await page.fill('input[name="password"]', "kelvo-temp");
    await page.click(".login-submit");
    await page.waitForSelector("text=새 비밀번호 설정");
  });

  it("a QR code from the door and the version the server demands", async () => {
    const app = await start({ qr_start: recorded.qr_start });
    await app.page.click(".login-mode");
    await app.page.waitForSelector(".qr-image");
    expect(await app.page.textContent(".qr-number")).toContain(recorded.qr_start.ok?.number ?? "?");
    await screenshot(app.page, "recorded-qr");
    const gate = await start({
      restore_session: recorded.login_minjun,
      "api_call GET /users/@me/transfer-consent": recorded.consent_saved,
      "api_call GET /version": recorded.version_required,
      check_update: recorded.check_update,
    });
    await gate.page.waitForSelector(".update-gate.required");
    expect(await gate.page.textContent(".update-gate p")).toContain("99.0.0 이상으로 업데이트해 주세요.");
  });
});
