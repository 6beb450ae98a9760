#!/usr/bin/env node
// Web interface benchmarks in Debian's chromium: event throughput on a large snapshot, the
// size of the main chunk, the unread summary and channel folders over 2,000 channels, the
// sidebar after one message with 1,000 channels and 300 conversations, and the
// first render with the fake native side. Needs the built dist/ (npm run build in
// apps/desktop/web). Prints one line per figure with its budget.
import { createRequire } from "node:module";
import { readdirSync, statSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const web = join(here, "../../apps/desktop/web");
const require = createRequire(join(web, "package.json"));
const { build, runnerImport } = await import(require.resolve("vite"));
const { module: support } = await runnerImport(join(web, "tests/support/browser.ts"), { configFile: false, logLevel: "silent" });

// Entries outside the web folder take its packages, so there is one React.
const sharedModules = Object.fromEntries(["react-dom", "react"].map((m) => [m, join(web, "node_modules", m)]));

async function bundle(entry, name) {
  const out = await build({ configFile: false, mode: "production", logLevel: "silent", build: { write: false, minify: true, lib: { entry, formats: ["iife"], name, cssFileName: "bench" } }, resolve: { alias: sharedModules }, oxc: { jsx: { runtime: "automatic", development: false } }, define: { "process.env.NODE_ENV": '"production"' } });
  return (Array.isArray(out) ? out[0] : out).output.find((o) => o.type === "chunk").code;
}

const rows = [];
const report = (name, value, unit, budget) => rows.push(`${name.padEnd(28)} ${value.toFixed(1).padStart(9)} ${unit.padEnd(4)} budget ${budget} ${value <= budget ? "ok" : "OVER"}`);

const main = readdirSync(join(web, "dist/assets")).filter((f) => /^index-.*\.js$/.test(f));
report("main chunk", statSync(join(web, "dist/assets", main[0])).size / 1024, "KiB", 300);

const server = await support.serveDist();
const session = await support.launchBrowser();
try {
  const page = await support.newPage(session);
  await page.addInitScript({ content: await bundle(join(here, "events_entry.ts"), "QzBench") });
  await page.goto(`${server.origin}/`);
  const r = await page.evaluate(() => window.__bench());
  report("10k events, 500 channels", r.totalMs, "ms", 400);
  report("longest stretch (input)", r.longestStretchMs, "ms", 50);
  await page.context().close();

  const summaries = await support.newPage(session);
  await summaries.addInitScript({ content: await bundle(join(here, "summary_entry.ts"), "QzSummaryBench") });
  await summaries.goto(`${server.origin}/`);
  const u = await summaries.evaluate(() => window.__bench());
  report("unread summary, 2k channels", u.summaryMs, "ms", 2);
  report("folders, 2k channels", u.classifyMs, "ms", 2);
  await summaries.context().close();

  const sidebar = await support.newPage(session);
  await sidebar.addInitScript({ content: await bundle(join(here, "sidebar_entry.ts"), "QzSidebarBench") });
  await sidebar.goto(`${server.origin}/`);
  const sb = await sidebar.evaluate(() => window.__bench());
  report("sidebar after message_create", sb.medianMs, "ms", 8);
  report("sidebar rows drawn", sb.rows, "", 1300);
  report("bulk manager open, 1k", sb.bulkOpenMs, "ms", 100);
  report("bulk manager rows drawn", sb.bulkReachedEnd ? sb.bulkRows : Infinity, "", 40);
  await sidebar.context().close();

  let best = Infinity;
  for (let i = 0; i < 5; i++) {
    const app = await support.openApp(session, server.origin, { restore_session: { ok: null } });
    await app.page.waitForSelector(".login-screen", { state: "attached" });
    best = Math.min(best, await app.page.evaluate(() => performance.now()));
    await app.page.context().close();
  }
  report("first render (fake shell)", best, "ms", 300);

  // The people picker with 6,000 members in 300 units, on the administration harness.
  const { module: harness } = await runnerImport(join(web, "tests/harness/build.ts"), { configFile: join(web, "vite.config.ts"), logLevel: "silent" });
  const picker = await harness.serveHarness(await harness.buildHarness(join(web, "tests/channel_admin/harness"), join(web, "test-output/channel_admin-harness")), web);
  try {
    const page = await support.newPage(session);
    await page.goto(`${picker.origin}/`);
    await page.waitForFunction(() => "__admin" in window);
    const r = await page.evaluate(() => window.__admin.pickerBench(6000, 300));
    report("people picker open", r.openMs, "ms", 300);
    report("people picker keystroke", r.keystrokeMs, "ms", 100);
    await page.context().close();
  } finally {
    await picker.close();
  }
} finally {
  await session.close();
  await server.close();
}
console.log(rows.join("\n"));
