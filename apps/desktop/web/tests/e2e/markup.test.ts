// The message renderer in chromium under the shell's policy: hostile markup stays inert and
// text, each safe link reaches the opener exactly once, nothing navigates.
import { expect, it } from "vitest";
import { fakeScript } from "../support/fake_script";
import { newPage, screenshot, watchPage } from "../support/browser";
import { withHarness } from "../support/harness_session";
import { kHostileMarkup, kSafeLinks } from "../markup/hostile";

const harness = withHarness("markup");

type FakeWindow = { __qzFake: { calls: { name: string; args: { url?: string } }[] } };

it("hostile markup is inert; safe links open once each through the opener", async () => {
  const page = await newPage(harness.session);
  const seen = await watchPage(page);
  const dialogs: string[] = [];
  const navigations: string[] = [];
  page.on("dialog", (d) => void dialogs.push(d.message()));
  page.on("framenavigated", (f) => navigations.push(f.url()));
  page.on("popup", (p) => navigations.push(`popup ${p.url()}`));
  await page.addInitScript({ content: await fakeScript() });
  await page.goto(`${harness.origin}/`);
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

  expect(navigations.filter((u) => u !== `${harness.origin}/`)).toEqual([]);
  expect(dialogs).toEqual([]);
  expect(seen.violations).toEqual([]);
  expect(seen.errors).toEqual([]);
  await page.context().close();
});
