// The conversation view on a long seeded channel in chromium: only nearby rows in the page,
// older pages keep the top row still, jumps centre and flash, new rows follow the bottom.
import { expect, it } from "vitest";
import type { Page } from "playwright-core";
import { fakeScript } from "../support/fake_script";
import { newPage, screenshot, watchPage } from "../support/browser";
import { withHarness } from "../support/harness_session";

const harness = withHarness("conversation");

type Qz = {
  __qz: { channelId: string; jump(i: number): Promise<void>; post(mine?: boolean): void; getState(): { highlight: string | null; messages: Record<string, { content: string }[]> } };
};
const scrollInfo = (page: Page) =>
  page.locator(".timeline-scroll").evaluate((el) => ({ top: el.scrollTop, bottom: el.scrollHeight - el.scrollTop - el.clientHeight }));

const lastLoaded = (page: Page) => () =>
  page.evaluate(() => {
    const qz = (window as unknown as Qz).__qz;
    return qz.getState().messages[qz.channelId]?.at(-1)?.content ?? "";
  });

it("10,000 messages: few rows in the page, stable paging, jumps and the newest row", async () => {
  const page = await newPage(harness.session);
  const seen = await watchPage(page);
  page.setDefaultTimeout(4_000);
  await page.addInitScript({ content: await fakeScript() });
  await page.goto(`${harness.origin}/?count=10000`);
  await page.locator(".message", { hasText: "9999번 메시지" }).waitFor();
  await expect.poll(async () => (await scrollInfo(page)).bottom).toBeLessThan(2);
  expect(await page.locator(".new-divider").count()).toBe(1);
  expect(await page.locator(".timeline-row").count()).toBeLessThan(40);
  await screenshot(page, "timeline-bottom");

  // Scrolling to the top loads the page before; the row that was on top stays where it was.
  const topText = async () => page.locator(".timeline-row").evaluateAll((rows) => {
    const box = document.querySelector(".timeline-scroll")?.getBoundingClientRect();
    const first = rows.find((r) => r.getBoundingClientRect().bottom > (box?.top ?? 0) + 1);
    return { text: first?.textContent ?? "", y: first?.getBoundingClientRect().top ?? 0 };
  });
  await page.locator(".timeline-scroll").hover();
  await page.mouse.wheel(0, -200);
  // The wheel scrolls smoothly; its animation ends first, or it could carry the list back down
  // after the move to the top (on a busy machine it runs for many frames).
  const still = async () => {
    const a = await scrollInfo(page);
    await new Promise((r) => setTimeout(r, 100));
    const b = await scrollInfo(page);
    return a.top === b.top && b.bottom > 50;
  };
  await expect.poll(still, { timeout: 4_000 }).toBe(true);
  await page.locator(".timeline-scroll").evaluate((el) => (el.scrollTop = 0));
  await expect.poll(() => page.locator(".message", { hasText: "9949번 메시지" }).count(), { timeout: 4_000 }).toBe(1);
  const anchor = await topText();
  await page.locator(".timeline-scroll").evaluate((el) => el.dispatchEvent(new Event("scroll")));
  await expect.poll(() => page.locator(".timeline-rows").evaluate((el) => el.getBoundingClientRect().height)).toBeGreaterThan(100 * 40);
  const after = await topText();
  expect(after.text).toBe(anchor.text);
  expect(Math.abs(after.y - anchor.y)).toBeLessThanOrEqual(1);
  expect(await page.locator(".jump-latest").textContent()).toBe("최신 메시지로 이동");

  // A jump far into the past centres the message and flashes it, then the highlight ends.
  await page.evaluate(() => (window as unknown as Qz).__qz.jump(4000));
  const target = page.locator(".message.flash", { hasText: "4000번 메시지" });
  await target.waitFor();
  const centre = await target.evaluate((el) => {
    const box = document.querySelector(".timeline-scroll")?.getBoundingClientRect();
    const r = el.getBoundingClientRect();
    return Math.abs((r.top + r.bottom) / 2 - ((box?.top ?? 0) + (box?.bottom ?? 0)) / 2);
  });
  expect(centre).toBeLessThan(60);
  await screenshot(page, "timeline-jump");
  await expect.poll(() => page.evaluate(() => (window as unknown as Qz).__qz.getState().highlight), { timeout: 5_000 }).toBeNull();

  // Back to the newest page; a new message from someone else follows the bottom and fades in.
  await page.locator(".jump-latest").click();
  await page.locator(".message", { hasText: "9999번 메시지" }).waitFor();
  await expect.poll(async () => (await scrollInfo(page)).bottom).toBeLessThan(2);
  await page.evaluate(() => (window as unknown as Qz).__qz.post());
  await page.locator(".timeline-row.fade-in", { hasText: "10000번 메시지" }).waitFor();
  await expect.poll(async () => (await scrollInfo(page)).bottom).toBeLessThan(2);
  expect(await page.locator(".timeline-row").count()).toBeLessThan(40);

  // Scrolled up, someone else's message leaves the view alone; my own reply brings it down.
  await page.mouse.wheel(0, -800);
  await expect.poll(async () => (await scrollInfo(page)).bottom).toBeGreaterThan(600);
  const held = (await scrollInfo(page)).top;
  await page.evaluate(() => (window as unknown as Qz).__qz.post());
  await expect.poll(lastLoaded(page)).toContain("10001번");
  expect(Math.abs((await scrollInfo(page)).top - held)).toBeLessThanOrEqual(1);
  await page.evaluate(() => (window as unknown as Qz).__qz.post(true));
  await page.locator(".message", { hasText: "10002번 메시지" }).waitFor();
  await expect.poll(async () => (await scrollInfo(page)).bottom).toBeLessThan(2);

  expect(seen.violations).toEqual([]);
  expect(seen.errors).toEqual([]);
  await page.context().close();
});
