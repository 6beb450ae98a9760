#!/usr/bin/env node
// A second person for the desktop program's voice run: the built page in Debian's chromium,
// its microphone fed a recording, joins the media room with the address and token read as one
// JSON line from stdin (a token never goes on the command line). Prints "joined" once its
// microphone is on, and stays until stdin closes.
//   usage: node room_speaker.mjs <wav> <voice channel id>
import process from "node:process";
import { createInterface } from "node:readline";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const web = join(dirname(fileURLToPath(import.meta.url)), "../..");
const require = createRequire(join(web, "package.json"));
const { runnerImport } = await import(require.resolve("vite"));
const { module: support } = await runnerImport(join(web, "tests/support/browser.ts"), { configFile: false, logLevel: "silent" });
const ready = (await import(join(web, "tests/data/ready.json"), { with: { type: "json" } })).default;

const [wav, channel] = process.argv.slice(2);
const lines = createInterface({ input: process.stdin });
const creds = JSON.parse(await new Promise((resolve) => lines.once("line", resolve)));

const server = await support.serveDist();
const session = await support.launchBrowser([
  "--use-fake-device-for-media-stream",
  "--use-fake-ui-for-media-stream",
  `--use-file-for-fake-audio-capture=${wav}`,
  "--autoplay-policy=no-user-gesture-required",
]);
const consent = { user_id: ready.me.user.id, terms_version: "terms-2026-12-01", terms_accepted: true, push: false, ai: false, push_version: "push-2026-12-15-1", ai_version: "ai-2026-12-14-1" };
const app = await support.openApp(session, server.origin, { restore_session: { ok: { server_url: "https://127.0.0.1:8443", me: ready.me } }, voice_join: { ok: creds } }, {
  initScripts: [
    `window.__qzFake.answer("api_call", (c) => c.args.path === "/users/@me/transfer-consent" ? { ok: ${JSON.stringify(consent)} }
      : c.args.path.endsWith("/voice/admission") ? { ok: { status: "approved" } } : { ok: null });`,
  ],
});
await app.emit("gateway://status", "connected");
await app.emit("gateway://event", { t: "ready", d: ready });
await app.page.locator(`.sidebar .channel-row[data-channel="${channel}"]`).first().click();
await app.page.waitForSelector("main .voice-btn.mic.on", { timeout: 30_000 });
process.stdout.write("joined\n");
await new Promise((resolve) => lines.once("close", resolve));
await session.close();
await server.close();
