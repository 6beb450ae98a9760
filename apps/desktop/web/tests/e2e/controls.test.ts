// The shared controls as the built page draws them, on the sign-in screen at the minimum
// window size: one face on every control, no browser-default look, the keyboard focus ring,
// the hover and the disabled look.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { browserSuite } from "../support/browser_suite";

const build = (server: string) => ({ ok: { version: "1.4.0", default_server: server, update_server: null } });
const start = browserSuite({}, async (app) => {
  await app.page.setViewportSize({ width: 940, height: 600 });
  app.page.setDefaultTimeout(5_000);
});

const look = (page: Page, selector: string) =>
  page.$eval(selector, (e) => {
    const s = getComputedStyle(e);
    return { font: s.fontFamily, border: s.borderTopStyle, outline: s.outlineStyle, background: s.backgroundColor, opacity: s.opacity, accent: s.accentColor };
  });

describe("shared controls", () => {
  it("one face, no default look, a focus ring from the keyboard, hover and disabled", async () => {
    const { page } = await start({ build_info: build("https://127.0.0.1:8443") });
    await page.waitForSelector(".login-submit:not([disabled])");
    const controls = ['input[name="login"]', 'input[name="password"]', ".login-auto input", ".login-submit", ".login-mode"];
    for (const selector of controls) {
      const s = await look(page, selector);
      expect(s.font, selector).toMatch(/^"Noto Sans KR", "Noto Sans CJK KR", "Noto Color Emoji"/);
      expect(["inset", "outset"], selector).not.toContain(s.border);
    }
    expect((await look(page, ".login-auto input")).accent).not.toBe("auto");

    await page.click('input[name="login"]');
    expect((await look(page, ".login-submit")).outline).toBe("none");
    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    expect(await page.evaluate(() => document.activeElement?.className)).toContain("login-submit");
    expect((await look(page, ".login-submit")).outline).toBe("solid");

    const rest = (await look(page, ".login-mode")).background;
    await page.hover(".login-mode");
    await expect.poll(async () => (await look(page, ".login-mode")).background).not.toBe(rest);

    const unusable = await start({ build_info: build("") });
    await unusable.page.waitForSelector(".login-submit[disabled]");
    expect(Number((await look(unusable.page, ".login-mode")).opacity)).toBeLessThan(1);
  });
});
