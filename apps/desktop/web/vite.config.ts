import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { ocrLanguageAsset } from "./src/workers/ocr_language_asset";

// Lazy chunks carry the name of their feature ("planner-1a2b3c4d.js").
function chunkName(chunk: { name: string; facadeModuleId?: string | null }): string {
  const feature = /\/src\/(?:features|workers)\/([^/]+)\//.exec(chunk.facadeModuleId ?? "")?.[1];
  return `assets/${feature ?? chunk.name}-[hash:8].js`;
}

// The bundle is served from the program's own asset table, so the output must be
// byte-for-byte repeatable and fit a strict CSP: module scripts only, one style
// sheet, no inline code, nothing fetched from elsewhere.
export default defineConfig({
  base: "/",
  plugins: [react(), ocrLanguageAsset()],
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
