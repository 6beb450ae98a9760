import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const script = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "test", "smoke.sh");

const hasCurl = (() => {
    try {
        execFileSync("curl", ["--version"], { stdio: "ignore" });
        return true;
    } catch {
        return false;
    }
})();

test("shell road: launcher, curl sign-in, sealed call, gateway ready", { skip: !hasCurl && "curl not installed", timeout: 60_000 }, () => {
    const run = spawnSync("bash", [script], { encoding: "utf8", timeout: 55_000 });
    assert.match(run.stdout, /smoke ok/, run.stderr);
});
