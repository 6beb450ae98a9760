// The first use of a screen that loads on demand, with its code held back: the frame stays
// drawn and in its layout, and only the place of that screen shows that it is loading.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import ready from "../data/ready.json";
import type { AppPage } from "../support/browser";
import { browserSuite } from "../support/browser_suite";
import { signedIn } from "../support/signed_in";

const start = browserSuite({ build_info: { ok: { version: "1.4.0", default_server: "https://127.0.0.1:8443", update_server: null } } });

/** Holds back the chunks of one feature ("org-1a2b3c4d.js") until released. */
async function hold(page: Page, feature: string): Promise<() => void> {
  let release!: () => void;
  const released = new Promise<void>((resolve) => (release = resolve));
  await page.route(new RegExp(`/assets/${feature}-[\\w-]{8}\\.js$`), async (route) => {
    await released;
    await route.continue();
  });
  return release;
}

/** The frame is drawn, not the splash, and the top bar stands right of the sidebar's column. */
async function frameKept(app: AppPage) {
  const { page } = app;
  expect(await page.locator(".qv-startup").count()).toBe(0);
  const bar = await page.locator(".top-bar").boundingBox();
  expect(bar?.x).toBeGreaterThanOrEqual(259);
  expect(bar?.height).toBeGreaterThan(40);
}

describe("lazy places", () => {
  it("the frame keeps its layout while the sidebar, a panel and dialogs load their code", async () => {
    let sidebar: () => void = () => undefined;
    const app = await start(signedIn, { beforeGoto: async (page) => void (sidebar = await hold(page, "sidebar")) });
    const { page } = app;
    await app.emit("gateway://status", "connected");
    await app.emit("gateway://event", { t: "ready", d: ready });
    await page.waitForSelector(".top-bar");
    expect(await page.locator('.shell > .slot-empty[data-slot="sidebar"]').count()).toBe(1);
    await frameKept(app);
    sidebar();
    await page.waitForSelector(".shell > .sidebar", { state: "attached" });

    // The organisation panel waits inside the side panel.
    const org = await hold(page, "org");
    await page.getByRole("button", { name: "조직도", exact: true }).click();
    await page.locator(".side-panel").getByRole("status").getByText("불러오는 중…").waitFor();
    await frameKept(app);
    expect(await page.locator(".shell > .sidebar").count()).toBe(1);
    org();
    await page.waitForSelector(".side-panel .org-directory");

    // Dialogs wait in a small dialog of their own, which closes like any other.
    for (const [feature, open, shown] of [
      ["admin", () => page.getByTitle("조직도 편집").click(), ".modal:not(.lazy-dialog)"],
      ["me", () => page.locator(".side-panel").getByRole("button", { name: "상태 설정" }).click(), ".modal:not(.lazy-dialog)"],
    ] as const) {
      const release = await hold(page, feature);
      await open();
      await page.locator(".modal.lazy-dialog").getByRole("status").waitFor();
      await frameKept(app);
      release();
      await page.waitForSelector(shown);
      expect(await page.locator(".modal.lazy-dialog").count()).toBe(0);
      await page.keyboard.press("Escape");
      if (feature === "admin") {
        // The profile card of the signed-in user offers the status dialog.
        await page.locator(".org-person").filter({ hasText: ready.me.user.display_name }).first().click();
        await page.waitForSelector(".side-panel .profile-card, .side-panel [data-panel=profile]", { state: "attached" }).catch(() => undefined);
      }
    }
  });
});
