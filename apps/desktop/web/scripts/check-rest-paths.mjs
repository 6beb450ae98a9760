#!/usr/bin/env node
// Sends every server request of the interface, ids filled in, through the desktop core's
// headless door signed in to the dev server, and fails when the pass-through refuses one as
// "invalid path" or "unsupported method" (other answers, such as "not found" from the dev
// server, are fine). Usage: node scripts/check-rest-paths.mjs <path to qz-probe>
// Exits 77 (skipped) when the dev server's packages are not installed.
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { createInterface } from "node:readline";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const web = join(here, "..");
const probe = process.argv[2] ?? join(web, "../../../build/bin/qz-probe");
const require = createRequire(join(web, "package.json"));
const { runnerImport } = await import(require.resolve("vite"));
const { module: paths } = await runnerImport(join(web, "tests/support/rest_paths.ts"), { configFile: false, logLevel: "silent" });

const devserverDir = join(web, "../../../tools/devserver");
if (!existsSync(join(devserverDir, "node_modules"))) {
  console.log("skip: the dev server's packages are missing");
  process.exit(77);
}
const devserver = spawn(join(devserverDir, "bin/start-for-test"), [], { stdio: ["ignore", "pipe", "inherit"] });
const started = await new Promise((resolve, reject) => {
  createInterface({ input: devserver.stdout }).once("line", (line) => resolve(Object.fromEntries(line.split(" ").map((kv) => kv.split("=")))));
  devserver.once("exit", () => reject(new Error("dev server did not start")));
});
const server = `https://localhost:${started.port}`;
const door = spawn(probe, ["desktop", "--home", started.home, "--default-server", server, "--deadline-ms", "20000"], { stdio: ["pipe", "pipe", "inherit"] });
const answers = new Map();
const waiting = new Map();
createInterface({ input: door.stdout }).on("line", (line) => {
  let m;
  try {
    m = JSON.parse(line);
  } catch {
    return;
  }
  if (typeof m.id !== "number") return;
  answers.set(m.id, m);
  waiting.get(m.id)?.(m);
});
const send = (id, invoke, args) =>
  new Promise((resolve) => {
    waiting.set(id, resolve);
    door.stdin.write(JSON.stringify({ id, invoke, args }) + "\n");
  });

let refused = 0;
try {
  const login = await send(1, "login", { serverUrl: server, login: "admin", password: "kelvo-admin", autoLogin: false, visibility: { __channel: "v" }, otp: null, newPassword: null });
  if (!("ok" in login)) throw new Error(`sign-in failed: ${JSON.stringify(login)}`);
  const table = paths.restPaths();
  const results = await Promise.all(
    table.map(([method, template], i) => send(i + 2, "api_call", { method, path: paths.filledPath(template), query: null, body: null }).then((a) => [method, template, a])),
  );
  for (const [method, template, a] of results) {
    const message = typeof a.err === "object" && a.err ? a.err.message : a.err;
    // Signed in, the server answers every path itself; "unauthorized" means the check is void.
    if (typeof a.err === "object" && a.err?.code === "unauthorized") {
      refused++;
      console.log(`not signed in: ${method} ${template}`);
    }
    if (typeof message === "string" && /^(invalid path|unsupported method) /.test(message)) {
      refused++;
      console.log(`refused: ${method} ${template}: ${message}`);
    }
  }
  console.log(`${table.length} requests, ${refused} refused by the pass-through`);
} finally {
  door.stdin.end();
  door.kill();
  devserver.kill();
}
process.exit(refused === 0 ? 0 : 1);
