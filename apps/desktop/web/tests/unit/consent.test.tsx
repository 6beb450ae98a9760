import { act, createElement } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { ConsentGate } from "../../src/features/consent/consent_gate";
import { sessionStore } from "../../src/state";
import { settle, withFakeNative } from "../support/fake_bridge";
import { byText, click, mount } from "../support/dom";

const box = withFakeNative();
const me = { user: { id: "u1", username: "jiwoo", display_name: "이지우" }, permissions: 0 };
const record = (over: Record<string, unknown> = {}) => ({
  user_id: "u1",
  terms_version: "terms-2026-12",
  terms_accepted: true,
  push: true,
  ai: false,
  push_version: "push-2026-12-15-1",
  ai_version: "ai-2026-12-14-1",
  ...over,
});

let stored: unknown = record();
let failGet = false;
let failPut = false;
beforeEach(() => {
  stored = record();
  failGet = failPut = false;
  sessionStore.setState({ phase: "app", serverUrl: "https://s", me });
  box.fake.answer("api_call", (call) => {
    if (call.args.method === "GET") return failGet ? { err: { code: "network", message: "x" } } : { ok: stored };
    if (failPut) return { err: { code: "network", message: "x" } };
    stored = call.args.body;
    return { ok: stored };
  });
});
afterEach(() => (document.body.innerHTML = ""));

const App = () => createElement("div", { className: "the-app" }, "앱");
const render = () => mount(({ children }: { children: null }) => createElement(ConsentGate, null, children ?? createElement(App)), { children: null });
const dialog = () => document.querySelector(".transfer-consent");
const radio = (scope: string, index: number) => document.querySelectorAll<HTMLInputElement>(`input[name="consent-${scope}"]`)[index];

describe("consent gate", () => {
  it("a new user settles the terms and both questions, refusing both, then enters", async () => {
    stored = record({ terms_accepted: false, push: null, ai: null });
    const { host, unmount } = await render();
    expect(host.querySelector(".the-app")).toBeNull();
    expect(dialog()?.getAttribute("aria-label")).toBe("서비스 이용 동의");
    expect(dialog()?.querySelector(".consent-terms h3")?.textContent).toBe("서비스 이용약관 · 필수");
    expect(dialog()?.querySelector(".consent-transfer h3")?.textContent).toBe("개인정보 국외 이전 · 선택");
    const save = byText(host, "button", "저장하고 계속") as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    expect(byText(host, "button", "로그아웃")).toBeDefined();
    await click(host.querySelector(".consent-check input"));
    await click(radio("push", 1));
    expect(save.disabled).toBe(true);
    await click(radio("ai", 1));
    expect(save.disabled).toBe(false);
    await act(async () => {
      host.querySelector("form")?.dispatchEvent(new Event("submit", { bubbles: true, cancelable: true }));
      await settle();
    });
    const put = box.fake.callsOf("api_call").find((c) => c.args.method === "PUT");
    expect(put?.args).toMatchObject({ path: "/users/@me/transfer-consent", body: { terms_accepted: true, push: false, ai: false } });
    expect(host.querySelector(".the-app")).not.toBeNull();
    expect(dialog()).toBeNull();
    await unmount();
  });

  it("accepted terms with a missing AI answer ask only the transfer questions", async () => {
    stored = record({ ai: null });
    const { host, unmount } = await render();
    expect(dialog()?.getAttribute("aria-label")).toBe("개인정보 국외 이전 동의");
    expect(host.querySelector(".consent-terms")).toBeNull();
    expect(host.querySelector(".consent-transfer h3")).toBeNull();
    expect(radio("push", 0)?.checked).toBe(true);
    await unmount();
  });

  it.each([
    ["another push version", { push_version: "push-2027-01-01-1" }],
    ["another user", { user_id: "u2" }],
    ["terms_accepted of the wrong type", { terms_accepted: 1 }],
  ])("%s blocks with the version text; only reload and logout remain", async (_name, over) => {
    stored = record(over);
    const { host, unmount } = await render();
    expect(host.querySelector(".the-app")).toBeNull();
    expect(host.querySelector('[role="alert"]')?.textContent).toBe("동의서가 변경되었습니다. 앱을 업데이트하거나 웹을 새로고침해 주세요.");
    expect([...host.querySelectorAll("footer button")].map((b) => b.textContent)).toEqual(["로그아웃", "다시 불러오기"]);
    await unmount();
  });

  it("load and save failures, then editing over the application and cancelling", async () => {
    failGet = true;
    const { host, unmount } = await render();
    expect(host.querySelector('[role="alert"]')?.textContent).toBe("동의 내역을 불러올 수 없습니다. 연결 상태를 확인해 주세요.");
    failGet = false;
    await click(byText(host, "button", "다시 불러오기"));
    expect(host.querySelector(".the-app")).not.toBeNull();
    expect(dialog()).toBeNull();
    // A silent reload that fails leaves a complete user alone.
    failGet = true;
    await act(async () => {
      document.dispatchEvent(new Event("visibilitychange"));
      await settle();
    });
    expect(dialog()).toBeNull();
    failGet = false;
    await act(async () => {
      window.dispatchEvent(new Event("qv-transfer-settings"));
      await settle();
    });
    expect(host.querySelector(".the-app")).not.toBeNull();
    expect(dialog()?.getAttribute("aria-label")).toBe("개인정보 국외 이전 동의");
    expect(byText(host, "button", "변경 저장")).toBeDefined();
    failPut = true;
    await click(radio("ai", 0));
    await act(async () => {
      host.querySelector("form")?.dispatchEvent(new Event("submit", { bubbles: true, cancelable: true }));
      await settle();
    });
    expect(host.querySelector('[role="alert"]')?.textContent).toBe("저장하지 못했습니다. 최신 동의 내역을 다시 불러와 확인해 주세요.");
    await act(async () => {
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
      await settle();
    });
    expect(dialog()).toBeNull();
    await unmount();
  });
});
