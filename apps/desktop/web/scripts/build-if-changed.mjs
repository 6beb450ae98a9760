#!/usr/bin/env node
// `npm run build` only when an input of the web build changed since the last one that produced
// dist/: the sources, the page, the configuration and the installed packages (their lock). The
// inputs' digest is kept beside the installed packages, so a fresh install rebuilds too.
// The build step of the program and `npm test` both call it, so neither redoes the other's work.
import { createHash } from "node:crypto";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";

const web = fileURLToPath(new URL("..", import.meta.url));
const stamp = join(web, "node_modules/.qz-dist-inputs");
const inputs = ["src", "public", "index.html", "vite.config.ts", "tsconfig.json", "package.json", "package-lock.json"];

function files(path) {
  if (!existsSync(path)) return [];
  if (!statSync(path).isDirectory()) return [path];
  return readdirSync(path).sort().flatMap((name) => files(join(path, name)));
}

const hash = createHash("sha256");
for (const file of inputs.flatMap((p) => files(join(web, p)))) {
  hash.update(relative(web, file)).update("\0").update(readFileSync(file)).update("\0");
}
const digest = hash.digest("hex");
const built = existsSync(join(web, "dist/index.html")) && existsSync(stamp) && readFileSync(stamp, "utf8") === digest;
if (!built || process.argv.includes("--force")) {
  execFileSync("npm", ["run", "build", "--silent"], { cwd: web, stdio: "inherit" });
  writeFileSync(stamp, digest);
}
