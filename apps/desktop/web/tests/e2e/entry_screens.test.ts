// The built page with the fake native side: sign-in, QR sign-in, login visibility, the consent
// gate, updates, the unread dialog and the notification settings, a screenshot per state.
import { describe, expect, it } from "vitest";
import ready from "../data/ready.json";
import { settledConsent } from "../support/signed_in";
import { screenshot, type AppPage } from "../support/browser";
import { browserSuite } from "../support/browser_suite";

const attached = { state: "attached" } as const;
const serverUrl = "https://127.0.0.1:8443";
const build = (over: Record<string, unknown> = {}) => ({ ok: { version: "1.4.0", default_server: serverUrl, update_server: null, ...over } });
const consent = (over: Record<string, unknown> = {}) => ({ ...settledConsent, ai: true, ...over });
const signedIn = { restore_session: { ok: { server_url: serverUrl, me: ready.me } } };

const start = browserSuite({ build_info: build() }, async (app) => {
  await app.page.setViewportSize({ width: 1280, height: 820 });
  app.page.setDefaultTimeout(5_000);
});

const channelMessage = (app: AppPage, name: string, message: unknown) =>
  app.page.evaluate(([n, m]) => (window as unknown as { __qzFake: { channelMessage: (n: string, k: string, m: unknown) => void } }).__qzFake.channelMessage(n as string, "visibility", m), [name, message] as const);
const release = (app: AppPage, name: string, answer?: unknown) =>
  app.page.evaluate(([n, a]) => (window as unknown as { __qzFake: { release: (n: string, a?: unknown) => number } }).__qzFake.release(n as string, a as never), [name, answer] as const);

async function fillLogin(app: AppPage, login: string, password: string) {
  await app.page.fill('input[name="login"]', login);
  await app.page.fill('input[name="password"]', password);
}

describe("sign-in", () => {
  it("notice, both automatic-login warnings, refusals and busy", async () => {
    const app = await start({ restore_session: { err: { code: "network", message: "연결 실패" } } });
    const { page } = app;
    await page.waitForSelector(".login-screen .error-text", attached);
    expect(await page.textContent(".login-screen .error-text")).toBe("서버에 연결할 수 없습니다: 연결 실패");
    expect(await page.textContent(".login-hint")).toBe("계정은 관리자가 발급합니다. · 버전 1.4.0");
    await screenshot(page, "signin-notice");
    expect(await page.getAttribute(".login-warning", "aria-live")).toBe("polite");
    await screenshot(page, "signin-warning-off");
    await page.check(".login-auto input");
    expect(await page.getAttribute(".login-warning", "class")).toBe("login-warning enabled");
    await screenshot(page, "signin-warning-on");
    await app.answer("login", { err: { code: "invalid_credentials", message: "이메일 또는 비밀번호가 올바르지 않습니다." } });
    await fillLogin(app, "jiwoo", "wrong");
    await page.press('input[name="password"]', "Enter");
    await page.waitForSelector("text=이메일 또는 비밀번호가 올바르지 않습니다.");
    await screenshot(page, "signin-refused");
    await app.answer("login", { held: true });
    await page.click(".login-submit");
    await page.waitForSelector(".login-submit:has-text('처리 중…')");
    expect(await page.isDisabled(".login-mode")).toBe(true);
    await screenshot(page, "signin-busy");
    const sent = (await app.calls("login")).at(-1)?.args;
    expect(sent).toMatchObject({ serverUrl, login: "jiwoo", password: "wrong", autoLogin: true });
  });

  it("the code step, and the new-password step where the field's own minimum length stops 7 characters", async () => {
    const app = await start({ restore_session: { ok: null }, login: { err: { code: "otp_required", message: "" } } });
    const { page } = app;
    await fillLogin(app, "minjun", "kelvo-demo");
    await page.click(".login-submit");
    await page.waitForSelector('input[name="otp"]');
    expect(await page.evaluate(() => document.activeElement?.getAttribute("name"))).toBe("otp");
    await screenshot(page, "signin-code");
    await app.answer("login", { err: { code: "password_change_required", message: "" } });
    await page.fill('input[name="otp"]', "123456");
    await page.click(".login-submit");
    await page.waitForSelector("text=새 비밀번호 설정");
    expect(await page.locator('input[name="otp"]').count()).toBe(0);
    const before = (await app.calls("login")).length;
    await page.fill('input[name="newPassword"]', "1234567");
    await page.fill('input[name="confirmPassword"]', "1234567");
    await page.click(".login-submit");
    expect((await app.calls("login")).length).toBe(before);
    expect(await page.locator(".login-screen .error-text").count()).toBe(0);
    await page.fill('input[name="newPassword"]', "😀😀😀😀");
    await page.fill('input[name="confirmPassword"]', "😀😀😀😀");
    await page.click(".login-submit");
    expect(await page.textContent(".login-screen .error-text")).toBe("새 비밀번호는 8자 이상으로 입력하세요.");
    expect((await app.calls("login")).length).toBe(before);
    await screenshot(page, "signin-new-password");
  });

  it("without a server address nothing is usable", async () => {
    const app = await start({ restore_session: { ok: null }, build_info: build({ default_server: null }) });
    await app.page.waitForSelector("text=앱 연결 설정을 불러오지 못했습니다. 앱을 다시 시작해 주세요.");
    expect(await app.page.isDisabled(".login-submit")).toBe(true);
    expect(await app.page.locator(".service-links").count()).toBe(0);
    await screenshot(app.page, "signin-no-server");
  });
});

describe("QR sign-in and visibility", () => {
  const qr = { image: "data:image/svg+xml;base64," + btoa('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8"><rect width="8" height="8" fill="#fff"/><rect x="1" y="1" width="2" height="2"/><rect x="5" y="1" width="2" height="2"/><rect x="1" y="5" width="2" height="2"/><rect x="4" y="4" width="1" height="1"/></svg>'), poll_key: "pk", number: "73" };

  it("preparing, the countdown, expiry and a failed poll", async () => {
    const app = await start({ restore_session: { ok: null }, qr_start: { held: true }, qr_poll: { ok: null } }, { clock: true });
    const { page } = app;
    await page.waitForSelector(".login-mode");
    await page.click(".login-mode");
    await page.waitForSelector("text=QR 코드 준비 중…");
    await screenshot(page, "qr-preparing");
    await release(app, "qr_start", { ok: qr });
    await page.waitForSelector(".qr-image");
    await page.clock.runFor(10_000);
    expect(await page.textContent(".qr-number")).toBe("확인 번호 73 · 80초");
    await screenshot(page, "qr-countdown");
    await page.clock.runFor(82_000);
    await page.waitForSelector("text=QR 코드가 만료되었습니다.");
    await screenshot(page, "qr-expired");
    await app.answer("qr_start", { ok: qr });
    await app.answer("qr_poll", { err: { code: "network", message: "서버에 연결할 수 없습니다" } });
    await page.click("text=새 QR 코드 요청");
    await page.waitForSelector(".qr-image");
    await page.clock.runFor(2_000);
    await page.waitForSelector("text=서버에 연결할 수 없습니다");
    expect(await page.isDisabled(".login-mode")).toBe(false);
    await screenshot(page, "qr-failed");
  });

  it.each([
    [false, "일반 로그인", false],
    [true, "오프라인으로 로그인", true],
  ])("currently invisible %s: %s is preferred and answers", async (invisible, preferred, answer) => {
    const app = await start({ restore_session: { ok: null }, login: { held: true } });
    const { page } = app;
    await fillLogin(app, "jiwoo", "kelvo-demo");
    await page.click(".login-submit");
    await channelMessage(app, "login", ["0199aaaa-0000-7000-8000-000000000001", invisible]);
    await page.waitForSelector(".login-visibility");
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe(preferred);
    await screenshot(page, `visibility-${invisible ? "invisible" : "visible"}`);
    await page.click(".login-visibility .preferred");
    await page.waitForFunction(() => (window as unknown as { __qzFake: { calls: { name: string }[] } }).__qzFake.calls.some((c) => c.name === "choose_login_visibility"));
    expect((await app.calls("choose_login_visibility"))[0]?.args).toEqual({ id: "0199aaaa-0000-7000-8000-000000000001", invisible: answer });
  });
});

describe("consent gate", () => {
  const gate = async (answer: unknown, over: Record<string, unknown> = {}) => {
    const app = await start({ ...signedIn, "api_call GET /users/@me/transfer-consent": answer, ...over });
    await app.emit("gateway://status", "connected");
    await app.emit("gateway://event", { t: "ready", d: ready });
    return app;
  };

  it("a new user: terms and both questions, then the application", async () => {
    const app = await gate({ ok: consent({ terms_accepted: false, push: null, ai: null }) }, { "api_call PUT /users/@me/transfer-consent": { ok: consent({ push: false, ai: false }) } });
    const { page } = app;
    await page.waitForSelector(".transfer-consent");
    expect(await page.getAttribute(".transfer-consent", "aria-label")).toBe("서비스 이용 동의");
    await screenshot(page, "consent-full");
    await page.check(".consent-check input");
    await page.check('input[name="consent-push"] >> nth=1');
    await page.check('input[name="consent-ai"] >> nth=1');
    await page.click("text=저장하고 계속");
    await page.waitForSelector(".app-frame", attached);
    expect(await page.locator(".transfer-consent").count()).toBe(0);
  });

  it("questions only, then editing over the application and a failed save", async () => {
    const app = await gate({ ok: consent({ ai: null }) }, { "api_call PUT /users/@me/transfer-consent": { err: { code: "network", message: "x" } } });
    const { page } = app;
    await page.waitForSelector(".transfer-consent");
    expect(await page.getAttribute(".transfer-consent", "aria-label")).toBe("개인정보 국외 이전 동의");
    await page.click(".consent-scope >> nth=0 >> summary");
    await screenshot(page, "consent-questions");
    await page.check('input[name="consent-ai"] >> nth=0');
    await page.click("text=저장하고 계속");
    await page.waitForSelector("text=저장하지 못했습니다. 최신 동의 내역을 다시 불러와 확인해 주세요.");
    await screenshot(page, "consent-save-error");
    await app.answer("api_call GET /users/@me/transfer-consent", { ok: consent() });
    await page.click("text=다시 불러오기");
    await page.waitForSelector(".app-frame", attached);
    await page.evaluate(() => window.dispatchEvent(new Event("qv-transfer-settings")));
    await page.waitForSelector(".transfer-consent");
    expect(await page.locator(".app-frame").count()).toBe(1);
    await screenshot(page, "consent-editing");
    await page.keyboard.press("Escape");
    expect(await page.locator(".transfer-consent").count()).toBe(0);
  });

  it.each([
    ["version", { ok: consent({ push_version: "push-2027-01-01-1" }) }, "동의서가 변경되었습니다. 앱을 업데이트하거나 웹을 새로고침해 주세요."],
    ["load-error", { err: { code: "network", message: "x" } }, "동의 내역을 불러올 수 없습니다. 연결 상태를 확인해 주세요."],
  ])("%s", async (name, answer, text) => {
    const app = await gate(answer);
    await app.page.waitForSelector(`text=${text}`);
    expect(await app.page.locator(".app-frame").count()).toBe(0);
    await screenshot(app.page, `consent-${name}`);
  });
});

describe("updates", () => {
  const inApp = async (over: Record<string, unknown>) => {
    const app = await start({ ...signedIn, "api_call GET /users/@me/transfer-consent": { ok: consent() }, ...over });
    await app.emit("gateway://status", "connected");
    await app.emit("gateway://event", { t: "ready", d: ready });
    await app.page.waitForSelector(".app-frame", attached);
    return app;
  };
  const found = { ok: { version: "1.5.0", current: "1.4.0", notes: "- 알림 설정 화면을 고쳤습니다.\n- QR 로그인이 빨라졌습니다." } };

  it("the card, its progress, and a failed installation", async () => {
    const app = await inApp({ check_update: found, install_update: { held: true } });
    const { page } = app;
    await page.waitForSelector(".update-card");
    expect(await page.textContent(".update-card h2")).toBe("새 버전 1.5.0이 나왔습니다");
    await screenshot(page, "update-card");
    await page.click(".update-card >> text=지금 업데이트");
    await page.waitForSelector(".update-progress-text");
    expect(await page.textContent(".update-progress-text")).toBe("내려받을 준비 중…");
    await app.emit("update-progress", { downloaded: 7_340_032, total: 20_971_520 });
    await page.waitForFunction(() => document.querySelector(".update-progress-text")?.textContent === "7.0 MB / 20.0 MB · 35%");
    await screenshot(page, "update-progress");
    await release(app, "install_update", { err: "서명을 확인할 수 없습니다" });
    await page.waitForSelector(".update-error");
    expect(await page.textContent(".update-error")).toBe("서명을 확인할 수 없습니다");
    await screenshot(page, "update-error");
    await page.click(".update-card >> text=나중에");
    expect(await page.locator(".update-card").count()).toBe(0);
  });

  it("the version gate with and without an update", async () => {
    const app = await inApp({ "api_call GET /version": { ok: { min_app_version: "1.5.0", latest_app_version: "1.5.0" } }, check_update: { ok: null } });
    const { page } = app;
    await page.waitForSelector(".update-gate.required");
    expect(await page.textContent(".update-gate p")).toBe("지금 버전(1.4.0)은 이 서버에서 더 이상 쓸 수 없습니다. 1.5.0 이상으로 업데이트해 주세요.");
    await screenshot(page, "update-gate");
    await app.answer("check_update", found);
    await page.click("text=다시 확인");
    await page.waitForSelector("text=1.5.0(으)로 업데이트");
    await screenshot(page, "update-gate-available");
    expect(await page.locator(".window-controls.standalone").count()).toBe(1);
  });

  it("the installing gate at start-up", async () => {
    const app = await start({ build_info: build({ update_server: serverUrl }), check_update: found, install_update: { held: true }, restore_session: { ok: null } });
    await app.page.waitForSelector(".update-gate");
    expect(await app.page.textContent(".update-gate h1")).toBe("새 버전 1.5.0 설치 중");
    await screenshot(app.page, "update-installing");
  });
});

describe("unread and notifications", () => {
  const unreadReady = () => {
    const d = structuredClone(ready) as typeof ready;
    const general = d.reads.find((r) => r.channel_id.endsWith("0001"));
    const dm = d.reads.find((r) => r.channel_id.endsWith("0006"));
    if (general) Object.assign(general, { last_read_id: "01a2ca00-0000-7000-8000-000000000000", mention_count: 2, unread_count: 4 });
    if (dm) Object.assign(dm, { last_read_id: "01a2ca00-0000-7000-8000-000000000000", mention_count: 0, unread_count: 1 });
    return d;
  };
  const inApp = async (over: Record<string, unknown>, d: unknown = unreadReady()) => {
    const app = await start({ ...signedIn, "api_call GET /users/@me/transfer-consent": { ok: consent() }, ...over });
    await app.emit("gateway://status", "connected");
    await app.emit("gateway://event", { t: "ready", d });
    await app.page.waitForSelector(".app-frame", attached);
    return app;
  };

  it("the unread dialog: items, a partial failure, then empty", async () => {
    const app = await inApp({ "api_call GET /users/@me/unread": { ok: { reads: [], thread_badges: {} } }, api_call: { err: { code: "network", message: "x" } } });
    const { page } = app;
    await page.waitForSelector(".qv-unread-btn");
    expect(await page.getAttribute(".qv-unread-btn", "aria-label")).toBe("안 읽음 3개");
    expect((await app.calls("set_tray_unread")).at(-1)?.args).toEqual({ count: 3 });
    await page.click(".qv-unread-btn");
    await page.waitForSelector(".qv-unread-dialog");
    await screenshot(page, "unread-items");
    await page.click(".qv-unread-all");
    await page.waitForSelector("text=2곳을 읽음 처리하지 못했습니다. 다시 시도해 주세요.");
    await screenshot(page, "unread-partial");
    await app.emit("gateway://event", { t: "ready", d: ready });
    await page.waitForSelector("text=모두 읽었습니다.");
    await screenshot(page, "unread-empty");
  });

  it.each(["denied", "undecided", "banners_off", "policy"])("the banner for %s", async (permission) => {
    const app = await inApp({ notification_status: { ok: { platform: permission === "policy" ? "windows" : "macos", permission } } }, ready);
    await app.page.waitForSelector(".pc-alert-banner");
    await screenshot(app.page, `notification-banner-${permission}`);
  });

  it("the device section, mode tabs, saving, saved and failed", async () => {
    const general = "c3d1a7f0-2e58-4b9a-8d20-000000000001";
    const app = await inApp({ notification_status: { ok: { platform: "windows", permission: "policy" } }, [`api_call PATCH /channels/${general}/members/@me`]: { held: true } }, ready);
    const { page } = app;
    await page.click(".pc-alert-banner >> text=자세히");
    await page.waitForSelector(".pc-alert-device");
    expect(await page.textContent(".pc-alert-guidance")).toBe("알림을 받으려면 조직 관리자에게 문의해 주세요.");
    await screenshot(page, "notification-device");
    await page.selectOption('select[aria-label="일반 알림"]', "all");
    await page.waitForSelector("text=저장 중…");
    await screenshot(page, "notification-saving");
    const channel = ready.channels.find((c) => c.id === general);
    await release(app, "api_call", { ok: { ...channel, membership: { ...channel?.membership, notify_all: true } } });
    await page.waitForSelector(".qv-prefs-state:has-text('저장됨')");
    await screenshot(page, "notification-saved");
    await app.answer(`api_call PATCH /channels/${general}/members/@me`, { ok: channel });
    await page.selectOption('select[aria-label="일반 알림"]', "all");
    await page.waitForSelector("text=저장하지 못했습니다. 연결을 확인한 뒤 다시 시도하세요.");
    await screenshot(page, "notification-failed");
    await page.click('[role="tab"] >> text=다이렉트 메시지');
    await page.waitForSelector('input[placeholder="대화 상대 검색"]');
    await screenshot(page, "notification-direct-tab");
  });
});
