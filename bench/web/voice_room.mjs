#!/usr/bin/env node
// A voice room of 8 publishers on loopback through the dev server's media room, each a built
// page in Debian's chromium fed the same Korean speech. For the last page to join it prints the
// time from "voice_join" to the first remote audio frame, then its main-thread CPU share and
// JavaScript heap over 10 s with all 8 talking. Needs the built dist/ (npm run build in
// apps/desktop/web) and the built dev server (npm run build in tools/devserver).
import { createRequire } from "node:module";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const web = join(here, "../../apps/desktop/web");
const require = createRequire(join(web, "package.json"));
const { runnerImport } = await import(require.resolve("vite"));
const { module: support } = await runnerImport(join(web, "tests/support/browser.ts"), { configFile: false, logLevel: "silent" });
const { start } = await import(join(here, "../../tools/devserver/dist/src/server.js"));
const { enterRoom, fakeCapture } = await import(join(web, "tests/support/voice_peer.mjs"));
const ready = (await import(join(web, "tests/data/ready.json"), { with: { type: "json" } })).default;

const kPublishers = 8;
const kWindowMs = 10_000;
const voiceChannel = ready.channels.find((c) => c.kind === "voice").id;

const rows = [];
const report = (name, value, unit, budget) => rows.push(`${name.padEnd(34)} ${value.toFixed(1).padStart(9)} ${unit.padEnd(4)} budget ${budget} ${value <= budget ? "ok" : "OVER"}`);

mkdirSync(support.outputDir, { recursive: true });
const raw = join(support.outputDir, "bench-voice-raw.wav");
const wav = join(support.outputDir, "bench-voice.wav");
execFileSync("espeak-ng", ["-v", "ko", "-w", raw, "여덟 명이 함께 말하는 회의실의 부하를 잽니다."]);
execFileSync("sox", [raw, "-r", "48000", "-c", "1", wav, "pad", "0.2", "0.2"]);

// Marks when the page asks to join and when its first remote audio packet plays.
const probe = `(() => {
  const Base = window.RTCPeerConnection;
  window.__bench = { joinAt: null, firstAudioAt: null, heard: 0 };
  window.RTCPeerConnection = class extends Base {
    constructor(...args) {
      super(...args);
      this.addEventListener("track", (e) => {
        if (e.track.kind !== "audio") return;
        const mark = () => {
          window.__bench.firstAudioAt ??= performance.now();
          window.__bench.heard++;
        };
        if (!e.track.muted) mark();
        else e.track.addEventListener("unmute", mark, { once: true });
      });
    }
  };
})();`;

const home = mkdtempSync(join(tmpdir(), "qz-voice-bench-"));
const dev = await start({ port: 0, home });
const server = await support.serveDist();
const session = await support.launchBrowser(fakeCapture(wav));
try {
  const pages = [];
  for (let i = 0; i < kPublishers; i++) {
    const identity = `bench-${i}`;
    const token = await dev.app.media.token({ room: voiceChannel, identity, name: identity, sources: ["microphone", "camera", "screen_share", "screen_share_audio"] });
    const creds = { url: dev.app.media.url, token };
    const joinRule = `() => { window.__bench.joinAt = performance.now(); return { ok: ${JSON.stringify(creds)} }; }`;
    const app = await enterRoom(support, session, server.origin, ready, voiceChannel, joinRule, [probe]);
    pages.push(app.page);
  }
  const last = pages.at(-1);
  await last.waitForFunction(() => window.__bench.firstAudioAt !== null, null, { timeout: 30_000 });
  const t = await last.evaluate(() => window.__bench);
  report("voice_join to first remote audio", t.firstAudioAt - t.joinAt, "ms", 3000);
  await last.waitForFunction((n) => window.__bench.heard >= n, kPublishers - 1, { timeout: 30_000 });

  const cdp = await last.context().newCDPSession(last);
  await cdp.send("Performance.enable");
  const metric = async () => Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]));
  const before = await metric();
  await last.waitForTimeout(kWindowMs);
  const after = await metric();
  report(`page CPU, ${kPublishers} publishers`, (100 * (after.TaskDuration - before.TaskDuration)) / ((after.Timestamp - before.Timestamp) || 1), "%", 50);
  report("page JS heap", after.JSHeapUsedSize / (1024 * 1024), "MiB", 64);
  for (const p of pages) await p.context().close();
} finally {
  await session.close();
  await server.close();
  await dev.close();
  rmSync(home, { recursive: true, force: true });
}
console.log(rows.join("\n"));
