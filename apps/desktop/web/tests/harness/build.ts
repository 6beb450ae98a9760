// Builds a suite's harness (the shared page with its entry) with the program's own build settings, into
// test-output/, and serves it for the browser tests and benchmarks.
import { join } from "node:path";
import { build, mergeConfig, type Plugin, type UserConfig } from "vite";
import base from "../../vite.config";
import { outputDir, serveFiles, webRoot } from "../support/browser";

export const harnessDir = join(outputDir, "viewer-harness");

// Every suite shares one page; what differs is the entry it loads, the suite's own main.tsx.
const pageDir = join(webRoot, "tests/harness");
const kEntry = "virtual:harness-entry";
function harnessEntry(entry: string): Plugin {
  return { name: "harness-entry", enforce: "pre", resolveId: (id) => (id === kEntry ? entry : undefined) };
}

/** Builds the shared page with the `main.tsx` of a suite's harness folder (the viewer's by
 * default) into `outDir`. */
export async function buildHarness(suite = join(webRoot, "tests/viewer/harness"), outDir = harnessDir): Promise<string> {
  // The test runner sets NODE_ENV=test, which would give a development build of React.
  const previous = process.env.NODE_ENV;
  process.env.NODE_ENV = "production";
  try {
    await build(
      mergeConfig(base as UserConfig, {
        configFile: false,
        mode: "production",
        root: pageDir,
        plugins: [harnessEntry(join(suite, "main.tsx"))],
        logLevel: "warn",
        build: { outDir, emptyOutDir: true },
      }),
    );
  } finally {
    process.env.NODE_ENV = previous;
  }
  return outDir;
}

/** Serves the built harness on a loopback port under the shell's policy, with the files of
 * `fixtures` under /fixtures/. */
export function serveHarness(root: string, fixtures: string): Promise<{ origin: string; close: () => Promise<void> }> {
  return serveFiles((path) => {
    const file = path.startsWith("/fixtures/") ? join(fixtures, path.slice(10)) : join(root, path === "/" ? "index.html" : path);
    return file.startsWith(fixtures) || file.startsWith(root) ? file : null;
  });
}
