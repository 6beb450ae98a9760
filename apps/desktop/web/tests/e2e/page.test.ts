import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser, newPage, serveDist, watchPage, screenshot, type BrowserSession } from "../support/browser";

let server: Awaited<ReturnType<typeof serveDist>>;
let session: BrowserSession;

beforeAll(async () => {
  server = await serveDist();
  session = await launchBrowser();
});
afterAll(async () => {
  await session?.close();
  await server?.close();
});

describe("built page", () => {
  it("loads under the shell's policy without a violation", async () => {
    const page = await newPage(session);
    const seen = await watchPage(page);
    await page.goto(`${server.origin}/`);
    await page.waitForSelector('[aria-label="Norvale Kelvo 시작 중"]');
    expect(await page.title()).toBe("Norvale Kelvo");
    expect(await page.getAttribute("html", "lang")).toBe("ko");
    await screenshot(page, "startup");
    expect(seen.violations).toEqual([]);
    expect(seen.errors).toEqual([]);
    await page.context().close();
  });
});
