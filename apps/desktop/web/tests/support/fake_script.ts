// The fake native side bundled as one classic script for `addInitScript`.
import { build, type Rolldown } from "vite";
import { fileURLToPath } from "node:url";

const cache = new Map<string, Promise<string>>();

export function fakeScript(): Promise<string> {
  return bundleScript("./fake_entry.ts");
}

/** One test entry (relative to this folder) bundled as a classic script for `addInitScript`. */
export function bundleScript(entry: string): Promise<string> {
  let cached = cache.get(entry);
  if (cached) return cached;
  cached = (async () => {
    const out = await build({
      configFile: false,
      logLevel: "silent",
      build: {
        write: false,
        minify: false,
        lib: { entry: fileURLToPath(new URL(entry, import.meta.url)), formats: ["iife"], name: "QzTestScript" },
      },
    });
    const results = (Array.isArray(out) ? out : [out]) as Rolldown.RolldownOutput[];
    const chunk = results[0]?.output.find((o) => o.type === "chunk");
    if (!chunk || chunk.type !== "chunk") throw new Error("fake bundle missing");
    return chunk.code;
  })();
  cache.set(entry, cached);
  return cached;
}
