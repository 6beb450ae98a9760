import { fileURLToPath } from "node:url";
import { defineConfig, type Plugin } from "vite";
import react from "@vitejs/plugin-react";
import { ocrLanguageAsset } from "./src/workers/ocr_language_asset";

// Lazy chunks carry the name of their feature ("planner-1a2b3c4d.js").
function chunkName(chunk: { name: string; facadeModuleId?: string | null }): string {
  const feature = /\/src\/(?:features|workers)\/([^/]+)\//.exec(chunk.facadeModuleId ?? "")?.[1];
  return `assets/${feature ?? chunk.name}-[hash:8].js`;
}

// What every start loads is the main chunk (the start-up and the sign-in screen); the signed-in
// frame and every screen come on demand. The build says so when the main chunk outgrows this.
const kStartupBudgetKiB = 300;
function startupBudget(): Plugin {
  return {
    name: "startup-budget",
    apply: "build",
    generateBundle(_, bundle) {
      for (const out of Object.values(bundle)) {
        if (out.type !== "chunk" || !out.isEntry || !Object.keys(out.modules).some((id) => id.endsWith("/src/main.tsx"))) continue;
        const kib = Buffer.byteLength(out.code) / 1024;
        if (kib > kStartupBudgetKiB) this.warn(`${out.fileName} is ${kib.toFixed(1)} KiB, above the start-up budget of ${kStartupBudgetKiB} KiB`);
      }
    },
  };
}

// The bundle is served from the program's own asset table, so the output must be
// byte-for-byte repeatable and fit a strict CSP: module scripts only, one style
// sheet, no inline code, nothing fetched from elsewhere.
export default defineConfig({
  base: "/",
  plugins: [react(), ocrLanguageAsset(), startupBudget()],
  resolve: {
    alias: { "@fonts": fileURLToPath(new URL("./node_modules/@fontsource/noto-sans-kr/files", import.meta.url)) },
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    modulePreload: { polyfill: false },
    cssCodeSplit: false,
    assetsInlineLimit: 0,
    sourcemap: false,
    reportCompressedSize: false,
    // On-demand chunks carry whole libraries that split no further (the RTF reader with its code
    // pages, the media-room client, the notice editor) and load only when used; the main chunk
    // has its own budget above.
    chunkSizeWarningLimit: 2_500,
    rolldownOptions: {
      output: {
        entryFileNames: "assets/[name]-[hash:8].js",
        chunkFileNames: chunkName,
        assetFileNames: "assets/[name]-[hash:8][extname]",
      },
    },
  },
  worker: {
    format: "es",
    plugins: () => [ocrLanguageAsset()],
    rolldownOptions: {
      output: {
        entryFileNames: "assets/[name]-[hash:8].js",
        chunkFileNames: "assets/[name]-[hash:8].js",
        assetFileNames: "assets/[name]-[hash:8][extname]",
      },
    },
  },
});
