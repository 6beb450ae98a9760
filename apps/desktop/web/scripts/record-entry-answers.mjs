#!/usr/bin/env node
// Records what the desktop core's headless door answers, signed in to the dev server, for the
// commands of the entry screens (sign-in steps, QR start, consent, versions, updates), as the
// fake native side's answers in tests/data/entry_answers.json.
// Usage: node scripts/record-entry-answers.mjs <path to qz-probe> (build tools/devserver first).
import { spawn } from "node:child_process";
import { writeFileSync } from "node:fs";
import { createInterface } from "node:readline";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const web = join(here, "..");
const probe = process.argv[2] ?? join(web, "../../../build/bin/qz-probe");

const devserver = spawn(join(web, "../../../tools/devserver/bin/start-for-test"), [], { stdio: ["ignore", "pipe", "inherit"] });
const started = await new Promise((resolve, reject) => {
  createInterface({ input: devserver.stdout }).once("line", (line) => resolve(Object.fromEntries(line.split(" ").map((kv) => kv.split("=")))));
  devserver.once("exit", () => reject(new Error("dev server did not start")));
});
const server = `https://localhost:${started.port}`;
const control = (path, body) =>
  fetch(`${started.control}${path}`, { method: "POST", body: JSON.stringify(body) }).then((r) => r.json());

function door() {
  const child = spawn(probe, ["desktop", "--home", started.home, "--default-server", server, "--deadline-ms", "20000"], { stdio: ["pipe", "pipe", "inherit"] });
  const waiting = new Map();
  let next = 1;
  createInterface({ input: child.stdout }).on("line", (line) => {
    let m;
    try {
      m = JSON.parse(line);
    } catch {
      return;
    }
    if (typeof m.id === "number") waiting.get(m.id)?.(m);
  });
  const call = (invoke, args = {}) =>
    new Promise((resolve, reject) => {
      const id = next++;
      const timer = setTimeout(() => reject(new Error(`${invoke}: no answer within 15 s`)), 15_000);
      waiting.set(id, (m) => {
        clearTimeout(timer);
        resolve("ok" in m ? { ok: m.ok } : { err: m.err });
      });
      child.stdin.write(JSON.stringify({ id, invoke, args }) + "\n");
    });
  return { call, close: () => (child.stdin.end(), child.kill()) };
}

const visibility = { __channel: "v" };
const login = (name, password, extra = {}) => ({ serverUrl: server, login: name, password, autoLogin: false, visibility, ...extra });
const rest = (method, path, body = null) => ({ method, path, query: null, body });

const recorded = {};
const d = door();
try {
  recorded.build_info = await d.call("build_info");
  recorded.login_otp_required = await d.call("login", login("minjun", "kelvo-demo"));
  recorded.login_refused = await d.call("login", login("jiwoo", "wrong-password"));
  recorded.login_password_change_required = await d.call("login", login("seoyeon", "kelvo-temp"));
  recorded.qr_start = await d.call("qr_start", { serverUrl: server });
  recorded.login_minjun = await d.call("login", login("minjun", "kelvo-demo", { otp: "123456" }));
  recorded.consent_new = await d.call("api_call", rest("GET", "/users/@me/transfer-consent"));
  const record = recorded.consent_new.ok;
  recorded.consent_saved = await d.call("api_call", rest("PUT", "/users/@me/transfer-consent", { ...record, terms_accepted: true, push: false, ai: false }));
  await control("/version", { min_app_version: "99.0.0", latest_app_version: "99.0.0" });
  recorded.version_required = await d.call("api_call", rest("GET", "/version"));
  recorded.check_update = await d.call("check_update");
} finally {
  d.close();
  devserver.kill();
}
// The server's own address and the token-free records only: nothing secret is recorded.
writeFileSync(join(web, "tests/data/entry_answers.json"), JSON.stringify(recorded, null, 2).replaceAll(server, "https://127.0.0.1:8443") + "\n");
console.log(Object.keys(recorded).join(" "));
