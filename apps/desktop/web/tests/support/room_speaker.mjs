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
import { enterRoom, fakeCapture } from "./voice_peer.mjs";

const web = join(dirname(fileURLToPath(import.meta.url)), "../..");
const require = createRequire(join(web, "package.json"));
const { runnerImport } = await import(require.resolve("vite"));
const { module: support } = await runnerImport(join(web, "tests/support/browser.ts"), { configFile: false, logLevel: "silent" });
const ready = (await import(join(web, "tests/data/ready.json"), { with: { type: "json" } })).default;

const [wav, channel] = process.argv.slice(2);
const lines = createInterface({ input: process.stdin });
const creds = JSON.parse(await new Promise((resolve) => lines.once("line", resolve)));

const server = await support.serveDist();
const session = await support.launchBrowser(fakeCapture(wav));
await enterRoom(support, session, server.origin, ready, channel, `() => ({ ok: ${JSON.stringify(creds)} })`);
process.stdout.write("joined\n");
await new Promise((resolve) => lines.once("close", resolve));
await session.close();
await server.close();
