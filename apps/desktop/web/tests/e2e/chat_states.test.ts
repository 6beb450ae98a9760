// A conversation and its composer in chromium with the AI features on: a screenshot of each
// state of a message (toolbar, menu, editing, deleting, reactions, translation, suggestion)
// and of the composer (mentions with @ai, format bar, reply bar, writing assistant, schedule).
import { expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { clickOnHover, newPage, screenshot, watchPage } from "../support/browser";
import { withCheckedPages } from "../support/checked_pages";
import { withHarness } from "../support/harness_session";

const harness = withHarness("chat");
const pages = withCheckedPages();

async function open(): Promise<Page> {
  const page = await newPage(harness.session);
  const seen = await watchPage(page);
  pages.add(page, seen);
  page.setDefaultTimeout(6_000);
  await page.clock.install({ time: new Date("2026-12-31T11:00:00+09:00") });
  await page.goto(harness.origin);
  await page.locator(".message", { hasText: "오늘 안에 올리겠습니다" }).waitFor();
  return page;
}
const message = (page: Page, text: string): Locator => page.locator(".message", { hasText: text }).first();
type Fake = { __qzFake: { calls: { name: string; args: Record<string, unknown> }[] } };
const calls = (page: Page, name: string) => page.evaluate((n) => (window as unknown as Fake).__qzFake.calls.filter((c) => c.name === n).map((c) => c.args), name);

it("message states: toolbar, menu, editing, deleting, reactions", async () => {
  const page = await open();
  await screenshot(page, "chat-messages");
  const draft = message(page, "Please share the draft");
  await draft.hover();
  await draft.locator(".message-toolbar").waitFor();
  await screenshot(page, "chat-message-toolbar");
  await clickOnHover(draft, draft.getByRole("button", { name: "반응 추가" }));
  await page.locator(".emoji-picker").waitFor();
  await screenshot(page, "chat-message-emoji-picker");
  await page.keyboard.press("Escape");

  const own = message(page, "오늘 안에 올리겠습니다");
  await clickOnHover(own, own.getByRole("button", { name: "메시지 메뉴" }));
  await page.locator(".menu").waitFor();
  await screenshot(page, "chat-message-menu");
  await page.locator(".menu [role=menuitem]", { hasText: "메시지 수정" }).click();
  await own.locator("textarea").waitFor();
  await screenshot(page, "chat-message-editing");
  await page.keyboard.press("Escape");
  await clickOnHover(own, own.getByRole("button", { name: "메시지 메뉴" }));
  await page.locator(".menu [role=menuitem]", { hasText: "메시지 삭제" }).click();
  await page.getByText("모두에게서 이 메시지를 삭제할까요?").waitFor();
  await screenshot(page, "chat-message-delete");
});

it("AI places of a message: translation and a suggested event opening the editor", async () => {
  const page = await open();
  const english = message(page, "Please share the draft");
  await clickOnHover(english, english.getByRole("button", { name: "한국어로 번역" }));
  await english.getByText("회의 전에 초안을 공유해 주세요.").waitFor();
  expect((await calls(page, "api_call")).find((c) => c.path === "/ai/translate")).toMatchObject({ body: { target: "ko" } });
  await screenshot(page, "chat-message-translation");

  const suggested = message(page, "디자인 검토");
  await suggested.getByText("AI가 이 메시지에서 찾았습니다. 나에게만 보입니다.").waitFor();
  await screenshot(page, "chat-message-suggestion");
  await suggested.getByRole("button", { name: "일정에 추가" }).click();
  await page.locator(".cal-editor").waitFor();
  expect(await page.locator(".cal-editor input").first().inputValue()).toBe("디자인 검토");
  await screenshot(page, "chat-suggestion-editor");
});

it("composer states: @ai mention, format bar, reply bar, writing assistant, schedule menu", async () => {
  const page = await open();
  const field = page.locator(".composer textarea");
  await field.click();
  await field.pressSequentially("@a");
  await page.locator(".mention-popup").waitFor();
  expect(await page.locator(".mention-popup").textContent()).toContain("AI 비서에게 묻기");
  await screenshot(page, "chat-composer-mention-ai");
  await field.fill("");

  await page.locator("button.format-toggle").click();
  await page.locator(".format-bar").waitFor();
  await screenshot(page, "chat-composer-format");
  await page.locator("button.format-toggle").click();

  const first = message(page, "내일 오후 3시에");
  await clickOnHover(first, first.getByRole("button", { name: "답장", exact: true }));
  await page.locator(".composer").getByText("님에게 답장").waitFor();
  await screenshot(page, "chat-composer-reply");
  await page.getByRole("button", { name: "답장 취소" }).click();

  await field.fill("자료 오늘 올릴게요");
  await page.getByRole("button", { name: "AI 글쓰기 도우미 (다듬기·맞춤법·번역)" }).click();
  await page.getByRole("button", { name: "비즈니스 말투로 다듬기" }).click();
  await page.getByText("자료는 오늘 중으로 공유드리겠습니다.").waitFor();
  await screenshot(page, "chat-composer-assistant");
  await page.getByRole("button", { name: "바꾸기" }).click();
  expect(await field.inputValue()).toBe("자료는 오늘 중으로 공유드리겠습니다.");

  await page.locator("button.schedule").click();
  await page.locator(".menu").waitFor();
  await screenshot(page, "chat-composer-schedule");
});
