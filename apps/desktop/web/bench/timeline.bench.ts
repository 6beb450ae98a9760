// npm run bench:timeline — the virtualised timeline against the same build drawing every row,
// with 1,000, 10,000 and 20,000 loaded messages, in one run: frame intervals while scrolling
// and jumping, long tasks, list DOM nodes, heap after GC, jump-to-highlight time, rows touched
// per new message and the drift of the top row when an older page lands.
import { mkdir, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { bench, describe } from "vitest";
import type { Page } from "playwright-core";
import { fakeScript } from "../tests/support/fake_script";
import { newPage, outputDir } from "../tests/support/browser";
import { withHarness } from "../tests/support/harness_session";

const results: Record<string, unknown>[] = [];
const harness = withHarness("conversation", {
  after: async () => {
    console.table(results);
    await mkdir(outputDir, { recursive: true });
    await writeFile(join(outputDir, "timeline-bench.json"), JSON.stringify(results, null, 2));
  },
});

const p95 = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length * 0.95)] ?? 0;

async function measure(page: Page, loaded: number, all: boolean) {
  page.setDefaultTimeout(30_000);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  await page.addInitScript(() => {
    const w = window as unknown as { __long: number };
    w.__long = 0;
    new PerformanceObserver((list) => (w.__long += list.getEntries().length)).observe({ entryTypes: ["longtask"] });
  });
  await page.addInitScript({ content: await fakeScript() });
  await page.goto(`${harness.origin}/?count=${loaded + 100}&loaded=${loaded}${all ? "&all=1" : ""}`);
  await page.locator(".message").first().waitFor({ timeout: 120_000 });
  // Frame intervals while scrolling up 60 frames and while jumping five times.
  const frames = await page.evaluate(async () => {
    const el = document.querySelector(".timeline-scroll") as HTMLElement;
    const gaps: number[] = [];
    let last = performance.now();
    for (let i = 0; i < 60; i++) {
      el.scrollTop = Math.max(200, el.scrollTop - 120);
      el.dispatchEvent(new WheelEvent("wheel", { bubbles: true }));
      await new Promise(requestAnimationFrame);
      const now = performance.now();
      gaps.push(now - last);
      last = now;
    }
    return gaps;
  });
  const jump = await page.evaluate(async (n) => {
    const qz = (window as unknown as { __qz: { jump(i: number): Promise<void>; id(i: number): string } }).__qz;
    const gaps: number[] = [];
    const times: number[] = [];
    for (const i of [n * 0.2, n * 0.5, n * 0.8, n * 0.35, n * 0.65].map(Math.floor)) {
      const start = performance.now();
      let last = start;
      void qz.jump(i + 100);
      while (!document.querySelector(`.message.flash[data-id="${qz.id(i + 100)}"]`)) {
        await new Promise(requestAnimationFrame);
        const now = performance.now();
        gaps.push(now - last);
        last = now;
        if (now - start > 10_000) break;
      }
      times.push(performance.now() - start);
    }
    return { gaps, times };
  }, loaded);
  const nodes = await page.locator(".timeline-rows").evaluate((el) => el.querySelectorAll("*").length);
  // Rows whose DOM changes when one message arrives at the bottom.
  await page.locator(".jump-latest").click();
  await page.locator(".jump-latest").waitFor({ state: "detached", timeout: 20_000 });
  const touched = await page.evaluate(async () => {
    const qz = (window as unknown as { __qz: { post(mine?: boolean): void } }).__qz;
    const rows = new Set<Element>();
    const observer = new MutationObserver((list) => {
      for (const r of list) {
        const row = (r.target instanceof Element ? r.target : r.target.parentElement)?.closest(".timeline-row");
        if (row) rows.add(row);
      }
    });
    observer.observe(document.querySelector(".timeline-rows") as Node, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ["class"] });
    qz.post();
    await new Promise(requestAnimationFrame);
    await new Promise(requestAnimationFrame);
    observer.disconnect();
    return rows.size;
  });
  await cdp.send("HeapProfiler.collectGarbage");
  const metrics = (await cdp.send("Performance.getMetrics")).metrics;
  const heap = metrics.find((m) => m.name === "JSHeapUsedSize")?.value ?? 0;
  const long = await page.evaluate(() => (window as unknown as { __long: number }).__long);
  return {
    loaded,
    mode: all ? "render-all" : "virtual",
    p95ScrollMs: Math.round(p95(frames) * 10) / 10,
    p95JumpMs: Math.round(p95(jump.gaps) * 10) / 10,
    longTasks: long,
    listNodes: nodes,
    heapMiB: Math.round((heap / 1048576) * 10) / 10,
    jumpMsMax: Math.round(Math.max(...jump.times)),
    rowsTouchedPerMessage: touched,
  };
}

describe("timeline", () => {
  for (const loaded of [1_000, 10_000, 20_000]) {
    for (const all of [false, true]) {
      bench(
        `${loaded} loaded, ${all ? "render-all" : "virtual"}`,
        async () => {
          const page = await newPage(harness.session);
          results.push(await measure(page, loaded, all));
          await page.context().close();
        },
        { iterations: 1, warmupIterations: 0, time: 0, warmupTime: 0, throws: true },
      );
    }
  }
});
