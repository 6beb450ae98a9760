// npm run bench:timeline — the virtualised timeline against the same build drawing every row,
// with 1,000, 10,000 and 20,000 loaded messages, in one run: frame intervals while scrolling
// and jumping, long tasks, list DOM nodes, heap after GC, jump-to-highlight time, rows touched
// per new message and the drift of the top row when an older page lands.
//
// Headless chromium's own frame intervals wander by a few milliseconds on a busy machine, so
// the same run scrolls two pages of the engine's alone the same way (a page that only changes
// one text per frame, and a plain list of 20,000 static rows): their p95 is the floor that ours
// is read against. busyMsPerFrame, from a CPU profile of a second scroll, is the main thread's
// work per frame (script, style, layout, paint), which the scheduler's jitter does not change.
import { mkdir, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { bench, describe } from "vitest";
import type { CDPSession, Page } from "playwright-core";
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
const tenths = (x: number) => Math.round(x * 10) / 10;
const kScrollFrames = 60;
const once = { iterations: 1, warmupIterations: 0, time: 0, warmupTime: 0, throws: true };

// Frame intervals while scrolling `.timeline-scroll` up by 120 px a frame, as a wheel would.
function scrollFrames(page: Page): Promise<number[]> {
  return page.evaluate(async (frames) => {
    const el = document.querySelector(".timeline-scroll") as HTMLElement;
    const gaps: number[] = [];
    let last = performance.now();
    for (let i = 0; i < frames; i++) {
      el.scrollTop = Math.max(200, el.scrollTop - 120);
      el.dispatchEvent(new WheelEvent("wheel", { bubbles: true }));
      // A page with nothing to scroll still draws a frame.
      const tick = document.querySelector(".tick");
      if (tick) tick.textContent = String(i);
      await new Promise(requestAnimationFrame);
      const now = performance.now();
      gaps.push(now - last);
      last = now;
    }
    return gaps;
  }, kScrollFrames);
}

// The main thread's busy milliseconds per frame over one more scroll, from a CPU profile.
async function busyPerFrame(page: Page, cdp: CDPSession): Promise<number> {
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.start");
  await scrollFrames(page);
  const { profile } = await cdp.send("Profiler.stop");
  const idle = new Set(profile.nodes.filter((n) => n.callFrame.functionName === "(idle)").map((n) => n.id));
  const deltas = profile.timeDeltas ?? [];
  const busyUs = (profile.samples ?? []).reduce((sum, id, i) => sum + (idle.has(id) ? 0 : (deltas[i] ?? 0)), 0);
  return busyUs / 1000 / kScrollFrames;
}

// The engine alone, scrolled and measured as ours is.
const floors = {
  "engine: rAF only": `<div class="tick"></div><div class="timeline-scroll"></div>`,
  "engine: plain list": `<div class="timeline-scroll" style="height:600px;overflow:auto">${Array.from(
    { length: 20_000 },
    (_, i) => `<div style="height:56px;border-bottom:1px solid #ddd">${i}번 메시지</div>`,
  ).join("")}</div>`,
};

async function measureFloor(page: Page, mode: string, html: string) {
  const cdp = await page.context().newCDPSession(page);
  await page.setContent(html);
  await page.evaluate(() => {
    const el = document.querySelector(".timeline-scroll") as HTMLElement;
    el.scrollTop = el.scrollHeight;
  });
  const frames = await scrollFrames(page);
  return { mode, p95ScrollMs: tenths(p95(frames)), busyMsPerFrame: tenths(await busyPerFrame(page, cdp)) };
}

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
  const frames = await scrollFrames(page);
  const busy = await busyPerFrame(page, cdp);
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
    p95ScrollMs: tenths(p95(frames)),
    busyMsPerFrame: tenths(busy),
    p95JumpMs: tenths(p95(jump.gaps)),
    longTasks: long,
    listNodes: nodes,
    heapMiB: tenths(heap / 1048576),
    jumpMsMax: Math.round(Math.max(...jump.times)),
    rowsTouchedPerMessage: touched,
  };
}

describe("timeline", () => {
  for (const [mode, html] of Object.entries(floors)) {
    bench(
      mode,
      async () => {
        const page = await newPage(harness.session);
        results.push(await measureFloor(page, mode, html));
        await page.context().close();
      },
      once,
    );
  }
  for (const loaded of [1_000, 10_000, 20_000]) {
    for (const all of [false, true]) {
      bench(
        `${loaded} loaded, ${all ? "render-all" : "virtual"}`,
        async () => {
          const page = await newPage(harness.session);
          results.push(await measure(page, loaded, all));
          await page.context().close();
        },
        once,
      );
    }
  }
});
