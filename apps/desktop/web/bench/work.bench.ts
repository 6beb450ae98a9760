// npm run bench:work — the February month with 2,000 occurrences, drawn from its answer, and
// a week-to-week switch on the same data, in chromium.
import { join } from "node:path";
import { afterAll, beforeAll, bench, describe } from "vitest";
import type { Page } from "playwright-core";
import { launchBrowser, newPage, outputDir, webRoot, type BrowserSession } from "../tests/support/browser";
import { fixturesDir } from "../tests/viewer/fixtures";
import { buildHarness, serveHarness } from "../tests/harness/build";

const kOccurrences = 2_000;
let server: Awaited<ReturnType<typeof serveHarness>>;
let session: BrowserSession;
let week: Page;

beforeAll(async () => {
  server = await serveHarness(await buildHarness(join(webRoot, "tests/work/harness"), join(outputDir, "work-harness")), fixturesDir);
  session = await launchBrowser();
  week = await newPage(session);
  await week.clock.install({ time: new Date("2026-02-10T09:00:00+09:00") });
  await week.addInitScript(() => localStorage.setItem("qz.cal.mode", "week"));
  await week.goto(`${server.origin}/?view=calendar&reset=1&bench=${kOccurrences}`);
  await week.waitForSelector(".cal-timed");
}, 120_000);

afterAll(async () => {
  await session?.close();
  await server?.close();
});

describe("calendar", () => {
  bench(
    `month of February with ${kOccurrences} occurrences`,
    async () => {
      const page = await newPage(session);
      await page.clock.install({ time: new Date("2026-02-10T09:00:00+09:00") });
      await page.goto(`${server.origin}/?view=calendar&reset=1&bench=${kOccurrences}`);
      await page.waitForSelector(".cal-more");
      await page.context().close();
    },
    { iterations: 5, time: 0 },
  );
  bench(
    "week to the next week and back",
    async () => {
      const title = await week.textContent(".cal-title");
      await week.getByRole("button", { name: "다음" }).click();
      await week.waitForFunction((t) => document.querySelector(".cal-title")?.textContent !== t, title);
      await week.getByRole("button", { name: "이전" }).click();
      await week.waitForFunction((t) => document.querySelector(".cal-title")?.textContent === t && document.querySelector(".cal-timed"), title);
    },
    { iterations: 20, time: 0 },
  );
});
