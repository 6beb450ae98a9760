// Builds the viewer harness with the program's own build settings, into test-output/.
import { join } from "node:path";
import { build, mergeConfig, type UserConfig } from "vite";
import base from "../../vite.config";
import { outputDir, webRoot } from "../support/browser";

export const harnessDir = join(outputDir, "viewer-harness");

export async function buildHarness(): Promise<string> {
  // The test runner sets NODE_ENV=test, which would give a development build of React.
  const previous = process.env.NODE_ENV;
  process.env.NODE_ENV = "production";
  try {
    await build(
      mergeConfig(base as UserConfig, {
        configFile: false,
        mode: "production",
        root: join(webRoot, "tests/viewer/harness"),
        logLevel: "warn",
        build: { outDir: harnessDir, emptyOutDir: true },
      }),
    );
  } finally {
    process.env.NODE_ENV = previous;
  }
  return harnessDir;
}
