import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { getState } from "../../src/state";
import { resetUpdates } from "../../src/features/updates/store";
import SignInScreen from "../../src/features/signin/sign_in_screen";
import { loginVisibilityDialog } from "../../src/features/signin/visibility";
import { settle, withFakeNative } from "../support/fake_bridge";
import { advance, byText, click, mount, type } from "../support/dom";

const box = withFakeNative();
const server = "https://127.0.0.1:8443";
const me = { user: { id: "u-1", username: "jiwoo", display_name: "이지우" }, permissions: 0 };

beforeEach(() => {
  resetUpdates();
  box.fake.answer("build_info", { ok: { version: "1.4.0", default_server: server, update_server: server } });
});
afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = "";
});

async function submit(host: HTMLElement) {
  const form = host.querySelector("form");
  await act(async () => {
    form?.dispatchEvent(new Event("submit", { bubbles: true, cancelable: true }));
    await settle();
  });
}

describe("sign-in screen", () => {
  it("walks the code step: code field, a refusal empties it, editing the login drops it", async () => {
    const answers = [{ err: { code: "otp_required", message: "otp" } }, { err: { code: "invalid_otp", message: "코드가 맞지 않습니다" } }, { err: "plain failure" }];
    box.fake.answer("login", () => answers.shift() ?? { ok: { server_url: server, me } });
    const { host, unmount } = await mount(SignInScreen, { notice: null });
    expect(host.querySelector(".login-hint")?.textContent).toBe("계정은 관리자가 발급합니다. · 버전 1.4.0");
    await type(host.querySelector('input[name="login"]'), "minjun");
    await type(host.querySelector('input[name="password"]'), "pw");
    await submit(host);
    const first = box.fake.callsOf("login")[0]!.args;
    expect(first).toMatchObject({ serverUrl: server, login: "minjun", password: "pw", autoLogin: false });
    expect("otp" in first || "newPassword" in first).toBe(false);
    const otp = host.querySelector<HTMLInputElement>('input[name="otp"]');
    expect(otp?.value).toBe("");
    expect(otp?.getAttribute("pattern")).toBe("\\d{6}");
    expect(host.querySelector(".error-text")).toBeNull();
    await type(otp, "123455");
    await submit(host);
    expect(box.fake.callsOf("login")[1]!.args.otp).toBe("123455");
    expect(host.querySelector<HTMLInputElement>('input[name="otp"]')?.value).toBe("");
    expect(host.querySelector(".error-text")?.textContent).toBe("코드가 맞지 않습니다");
    await submit(host);
    expect(host.querySelector(".error-text")?.textContent).toBe("plain failure");
    await type(host.querySelector('input[name="login"]'), "minjun2");
    expect(host.querySelector('input[name="otp"]')).toBeNull();
    await submit(host);
    expect("otp" in box.fake.callsOf("login")[3]!.args).toBe(false);
    expect(getState()).toMatchObject({ phase: "app", serverUrl: server });
    await unmount();
  });

  it("the new-password step checks on the screen, then sends the new password", async () => {
    box.fake.answer("login", (call) => (call.args.newPassword ? { ok: { server_url: server, me } } : { err: { code: "password_change_required", message: "" } }));
    const { host, unmount } = await mount(SignInScreen, { notice: "세션이 만료되었습니다" });
    expect(host.querySelector(".error-text")?.textContent).toBe("세션이 만료되었습니다");
    await type(host.querySelector('input[name="login"]'), "seoyeon");
    await type(host.querySelector('input[name="password"]'), "temp-1234");
    await click(host.querySelector(".login-auto input"));
    expect(host.querySelector(".login-warning")?.className).toBe("login-warning enabled");
    expect(host.querySelector(".login-warning b")?.textContent).toBe("공용 PC에서는 자동 로그인을 사용하지 마세요.");
    await submit(host);
    expect(host.querySelector(".login-title")?.textContent).toBe("새 비밀번호 설정");
    expect(host.querySelector(".login-submit")?.textContent).toBe("변경하고 로그인");
    expect(host.querySelector(".error-text")).toBeNull();
    expect(host.querySelector<HTMLInputElement>('input[name="newPassword"]')?.minLength).toBe(8);
    await type(host.querySelector('input[name="newPassword"]'), "temp-1234");
    await type(host.querySelector('input[name="confirmPassword"]'), "temp-1234");
    await submit(host);
    expect(host.querySelector(".error-text")?.textContent).toBe("임시 비밀번호와 다른 비밀번호를 입력하세요.");
    expect(box.fake.callsOf("login")).toHaveLength(1);
    await type(host.querySelector('input[name="newPassword"]'), "새로운-비밀번호");
    await type(host.querySelector('input[name="confirmPassword"]'), "새로운-비밀번호");
    await submit(host);
    const sent = box.fake.callsOf("login")[1]!.args;
    expect(sent).toMatchObject({ login: "seoyeon", password: "temp-1234", newPassword: "새로운-비밀번호", autoLogin: true });
    expect("otp" in sent).toBe(false);
    expect(getState().phase).toBe("app");
    await unmount();
  });

  it("the mode button leaves the step with an empty password; a running sign-in ignores a second one", async () => {
    box.fake.answer("login", { err: { code: "password_change_required", message: "" } });
    const { host, unmount } = await mount(SignInScreen, { notice: null });
    await type(host.querySelector('input[name="login"]'), "seoyeon");
    await type(host.querySelector('input[name="password"]'), "temp");
    await submit(host);
    await click(byText(host, "button", "로그인으로 돌아가기"));
    expect(host.querySelector(".login-title")?.textContent).toBe("로그인");
    expect(host.querySelector<HTMLInputElement>('input[name="password"]')?.value).toBe("");
    expect(host.querySelector<HTMLInputElement>('input[name="login"]')?.value).toBe("seoyeon");
    box.fake.answer("login", { held: true });
    await type(host.querySelector('input[name="password"]'), "pw");
    await submit(host);
    expect(host.querySelector(".login-submit")?.textContent).toBe("처리 중…");
    await submit(host);
    expect(box.fake.callsOf("login")).toHaveLength(2);
    await unmount();
  });

  it.each([[{ err: "no" }], [{ ok: { version: "1.4.0", default_server: null, update_server: null } }]])("build information %j leaves it unusable", async (answer) => {
    box.fake.answer("build_info", answer);
    const { host, unmount } = await mount(SignInScreen, { notice: null });
    expect(host.querySelector(".error-text")?.textContent).toBe("앱 연결 설정을 불러오지 못했습니다. 앱을 다시 시작해 주세요.");
    expect(host.querySelector<HTMLButtonElement>(".login-submit")?.disabled).toBe(true);
    expect(host.querySelector<HTMLButtonElement>(".login-mode")?.disabled).toBe(true);
    expect(host.querySelector(".service-links")).toBeNull();
    await unmount();
  });
});

describe("QR sign-in", () => {
  const code = { image: "data:image/png;base64,AA==", poll_key: "pk-1", number: "42" };

  it("counts down, polls 2 s after each answer, expires at the first poll past 90 s", async () => {
    vi.useFakeTimers({ now: 0 });
    box.fake.answer("qr_start", { ok: code });
    box.fake.answer("qr_poll", { ok: null, delayMs: 500 });
    const { host, unmount } = await mount(SignInScreen, { notice: null });
    await click(byText(host, "button", "휴대폰 앱으로 QR 로그인"));
    expect(host.querySelector(".qr-image")?.getAttribute("alt")).toBe("로그인용 QR 코드");
    expect(host.querySelector(".qr-number")?.textContent).toBe("확인 번호 42 · 90초");
    await advance(vi, 2_000);
    expect(box.fake.callsOf("qr_poll")).toHaveLength(1);
    expect(box.fake.callsOf("qr_poll")[0]!.args).toMatchObject({ serverUrl: server, pollKey: "pk-1", visibility: { __channel: expect.any(String) } });
    expect(host.querySelector<HTMLButtonElement>(".login-mode")?.disabled).toBe(true);
    await advance(vi, 500);
    expect(host.querySelector<HTMLButtonElement>(".login-mode")?.disabled).toBe(false);
    await advance(vi, 1_999);
    expect(box.fake.callsOf("qr_poll")).toHaveLength(1);
    await advance(vi, 1);
    expect(box.fake.callsOf("qr_poll")).toHaveLength(2);
    await advance(vi, 86_000);
    expect(host.querySelector(".qr-number")?.textContent).toBe("확인 번호 42 · 0초");
    await advance(vi, 3_000);
    expect(host.querySelector(".error-text")?.textContent).toBe("QR 코드가 만료되었습니다.");
    const polls = box.fake.callsOf("qr_poll").length;
    await advance(vi, 10_000);
    expect(box.fake.callsOf("qr_poll")).toHaveLength(polls);
    box.fake.answer("qr_start", { ok: { ...code, number: "" } });
    await click(byText(host, "button", "새 QR 코드 요청"));
    expect(host.querySelector(".error-text")?.textContent).toBe("QR 코드를 받지 못했습니다.");
    await unmount();
  });

  it("a failed poll shows its message and frees the mode button; leaving ignores a late answer", async () => {
    vi.useFakeTimers({ now: 0 });
    box.fake.answer("qr_start", { ok: code });
    box.fake.answer("qr_poll", { err: { code: "network", message: "서버에 연결할 수 없습니다" } });
    const { host, unmount } = await mount(SignInScreen, { notice: null });
    await click(byText(host, "button", "휴대폰 앱으로 QR 로그인"));
    await advance(vi, 2_000);
    expect(host.querySelector(".error-text")?.textContent).toBe("서버에 연결할 수 없습니다");
    expect(host.querySelector<HTMLButtonElement>(".login-mode")?.disabled).toBe(false);
    box.fake.answer("qr_poll", { held: true });
    await click(byText(host, "button", "새 QR 코드 요청"));
    await advance(vi, 2_000);
    expect(host.querySelector<HTMLButtonElement>(".login-mode")?.disabled).toBe(true);
    await unmount();
    box.fake.release("qr_poll", { ok: { server_url: server, me } });
    await advance(vi, 10);
    expect(getState().phase).not.toBe("app");
    expect(box.fake.callsOf("qr_start")).toHaveLength(2);
  });
});

describe("login visibility", () => {
  it.each([
    [true, "오프라인으로 로그인", "offline", true],
    [false, "일반 로그인", "online", false],
  ])("invisible %s prefers %s", async (invisible, preferred, _value, result) => {
    const answer = loginVisibilityDialog(invisible);
    const dialog = document.querySelector(".login-visibility")!;
    expect(dialog.querySelector(".preferred")?.textContent).toBe(preferred);
    expect(document.activeElement?.textContent).toBe(preferred);
    expect([...dialog.querySelectorAll("button")].map((b) => b.textContent)).toEqual(["일반 로그인", "오프라인으로 로그인", "취소"]);
    (dialog.querySelector(".preferred") as HTMLButtonElement).click();
    await expect(answer).resolves.toBe(result);
    expect(document.querySelector(".login-visibility")).toBeNull();
  });

  it("Escape and the 100 s limit give no choice, answered through the channel", async () => {
    vi.useFakeTimers({ now: 0 });
    box.fake.answer("login", { held: true });
    const { host, unmount } = await mount(SignInScreen, { notice: null });
    await type(host.querySelector('input[name="login"]'), "jiwoo");
    await type(host.querySelector('input[name="password"]'), "pw");
    await submit(host);
    box.fake.channelMessage("login", "visibility", ["q-1", false]);
    await advance(vi, 0);
    expect(document.querySelector(".login-visibility")).not.toBeNull();
    await advance(vi, 100_000);
    expect(box.fake.callsOf("choose_login_visibility")[0]!.args).toEqual({ id: "q-1", invisible: null });
    box.fake.channelMessage("login", "visibility", ["q-2", true]);
    await advance(vi, 0);
    await act(async () => {
      document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
      await settle();
    });
    expect(box.fake.callsOf("choose_login_visibility")[1]!.args).toEqual({ id: "q-2", invisible: null });
    await unmount();
  });
});
