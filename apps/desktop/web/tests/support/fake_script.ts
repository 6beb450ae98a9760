// The fake native side bundled as one classic script for `addInitScript`.
import { build, type Rolldown } from "vite";
import { fileURLToPath } from "node:url";

let cached: Promise<string> | null = null;

export function fakeScript(): Promise<string> {
  cached ??= (async () => {
    const out = await build({
      configFile: false,
      logLevel: "silent",
      build: {
        write: false,
        minify: false,
        lib: { entry: fileURLToPath(new URL("./fake_entry.ts", import.meta.url)), formats: ["iife"], name: "QzFakeNative" },
      },
    });
    const results = (Array.isArray(out) ? out : [out]) as Rolldown.RolldownOutput[];
    const chunk = results[0]?.output.find((o) => o.type === "chunk");
    if (!chunk || chunk.type !== "chunk") throw new Error("fake bundle missing");
    return chunk.code;
  })();
  return cached;
}
