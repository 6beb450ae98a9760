#!/usr/bin/env node
// Web interface benchmarks in Debian's chromium: event throughput on a large snapshot, the
// size of the main chunk, and the first render with the fake native side. Needs the built
// dist/ (npm run build in apps/desktop/web). Prints one line per figure with its budget.
import { createRequire } from "node:module";
import { readdirSync, statSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const web = join(here, "../../apps/desktop/web");
const require = createRequire(join(web, "package.json"));
const { build, runnerImport } = await import(require.resolve("vite"));
const { module: support } = await runnerImport(join(web, "tests/support/browser.ts"), { configFile: false, logLevel: "silent" });

async function bundle(entry, name) {
  const out = await build({ configFile: false, logLevel: "silent", build: { write: false, minify: true, lib: { entry, formats: ["iife"], name } } });
  return (Array.isArray(out) ? out[0] : out).output.find((o) => o.type === "chunk").code;
}

const rows = [];
const report = (name, value, unit, budget) => rows.push(`${name.padEnd(28)} ${value.toFixed(1).padStart(9)} ${unit.padEnd(4)} budget ${budget} ${value <= budget ? "ok" : "OVER"}`);

const main = readdirSync(join(web, "dist/assets")).filter((f) => /^index-.*\.js$/.test(f));
report("main chunk", statSync(join(web, "dist/assets", main[0])).size / 1024, "KiB", 1024);

const server = await support.serveDist();
const session = await support.launchBrowser();
try {
  const page = await support.newPage(session);
  await page.addInitScript({ content: await bundle(join(here, "events_entry.ts"), "QzBench") });
  await page.goto(`${server.origin}/`);
  const r = await page.evaluate(() => window.__bench());
  report("10k events, 500 channels", r.totalMs, "ms", 1000);
  report("longest stretch (input)", r.longestStretchMs, "ms", 50);
  await page.context().close();

  let best = Infinity;
  for (let i = 0; i < 5; i++) {
    const app = await support.openApp(session, server.origin, { restore_session: { ok: null } });
    await app.page.waitForSelector('[data-slot="sign-in"]', { state: "attached" });
    best = Math.min(best, await app.page.evaluate(() => performance.now()));
    await app.page.context().close();
  }
  report("first render (fake shell)", best, "ms", 300);
} finally {
  await session.close();
  await server.close();
}
console.log(rows.join("\n"));
