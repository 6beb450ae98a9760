// The message renderer in chromium under the shell's policy: hostile markup stays inert and
// text, each safe link reaches the opener exactly once, nothing navigates.
import { join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { fakeScript } from "../support/fake_script";
import { launchBrowser, newPage, outputDir, screenshot, watchPage, type BrowserSession } from "../support/browser";
import { buildHarness, serveHarness } from "../viewer/harness_build";
import { kHostileMarkup, kSafeLinks } from "../markup/hostile";

let server: Awaited<ReturnType<typeof serveHarness>>;
let session: BrowserSession;

beforeAll(async () => {
  const root = await buildHarness("tests/markup/harness", join(outputDir, "markup-harness"));
  server = await serveHarness(root, root);
  session = await launchBrowser();
}, 120_000);

afterAll(async () => {
  await session?.close();
  await server?.close();
});

type FakeWindow = { __qzFake: { calls: { name: string; args: { url?: string } }[] } };

it("hostile markup is inert; safe links open once each through the opener", async () => {
  const page = await newPage(session);
  const seen = await watchPage(page);
  const dialogs: string[] = [];
  const navigations: string[] = [];
  page.on("dialog", (d) => void dialogs.push(d.message()));
  page.on("framenavigated", (f) => navigations.push(f.url()));
  page.on("popup", (p) => navigations.push(`popup ${p.url()}`));
  await page.addInitScript({ content: await fakeScript() });
  await page.goto(`${server.origin}/`);
  await page.locator(`section[data-case="${kHostileMarkup.length + kSafeLinks.length}"] .mention`).waitFor();
  await screenshot(page, "markup-samples");

  const bad = await page.evaluate(() =>
    Array.from(document.querySelectorAll("#root *")).flatMap((el) =>
      Array.from(el.attributes)
        .filter((a) => /^on/i.test(a.name) || ((a.name === "href" || a.name === "src") && !/^(https?:|mailto:)/i.test(a.value)))
        .map((a) => `${el.tagName} ${a.name}=${a.value}`)
        .concat(/^(SCRIPT|IFRAME|svg|OBJECT|EMBED)$/.test(el.tagName) ? [el.tagName] : []),
    ),
  );
  expect(bad).toEqual([]);
  expect(await page.locator('section[data-case="0"]').textContent()).toBe(kHostileMarkup[0]);

  const opened = () => page.evaluate(() => (window as unknown as FakeWindow).__qzFake.calls.filter((c) => c.name === "plugin:opener|open_url").map((c) => c.args.url));
  for (let i = 0; i < kHostileMarkup.length; i++) {
    for (const link of await page.locator(`section[data-case="${i}"] a, section[data-case="${i}"] img`).all()) await link.click({ force: true });
  }
  expect(await opened()).toEqual([]);
  for (let i = 0; i < kSafeLinks.length; i++) await page.locator(`section[data-case="${kHostileMarkup.length + i}"] a`).click();
  await expect.poll(opened).toEqual(kSafeLinks.map(([, url]) => url));

  expect(navigations.filter((u) => u !== `${server.origin}/`)).toEqual([]);
  expect(dialogs).toEqual([]);
  expect(seen.violations).toEqual([]);
  expect(seen.errors).toEqual([]);
  await page.context().close();
});
