import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// One run, two projects, so the summary line counts both: the units in a DOM first,
// then the browser suite on the built dist/ with Debian's chromium.
export default defineConfig({
  plugins: [react()],
  test: {
    sequence: { groupOrder: 0 },
    projects: [
      {
        extends: true,
        test: {
          name: "unit",
          environment: "happy-dom",
          setupFiles: ["tests/support/unit_setup.ts"],
          include: ["tests/unit/**/*.test.{ts,tsx}", "src/**/*.test.{ts,tsx}"],
          sequence: { groupOrder: 0 },
        },
      },
      {
        extends: true,
        test: {
          name: "browser",
          environment: "node",
          include: ["tests/e2e/**/*.test.ts"],
          testTimeout: 15_000,
          hookTimeout: 60_000,
          fileParallelism: false,
          sequence: { groupOrder: 1 },
        },
      },
    ],
  },
});
