// The import rules that keep native access in src/bridge/, features behind their index and
// in their layers.
import { join, resolve } from "node:path";
import { ESLint } from "eslint";
import { describe, expect, it } from "vitest";

const root = resolve(__dirname, "../..");
const eslint = new ESLint({ cwd: root, overrideConfigFile: join(root, "eslint.config.js") });

async function problems(file: string, code: string): Promise<string[]> {
  const [result] = await eslint.lintText(code, { filePath: join(root, file) });
  return (result?.messages ?? []).map((m) => m.ruleId ?? m.message);
}

describe("lint rules", () => {
  it.each([
    ["src/features/threads/list.ts", 'import { wire } from "../../bridge/wire";\nexport const w = wire;\n', ["no-restricted-imports"]],
    ["src/features/threads/list.ts", 'import { invoke } from "../../bridge";\nexport const i = invoke;\n', []],
    ["src/features/threads/list.ts", 'import { x } from "../composer/draft";\nexport const y = x;\n', ["no-restricted-imports"]],
    ["src/features/threads/list.ts", 'import { x } from "../composer";\nexport const y = x;\n', []],
    // The layer order as configured: the markup sits below the voice notes.
    ["src/features/markup/list.ts", 'import { x } from "../voice_notes";\nexport const y = x;\n', ["layers/order"]],
    ["src/features/timeline/list.ts", "export const y = 1;\n", ["layers/order"]],
    ["src/app/thing.ts", 'import { x } from "../features/composer/draft";\nexport const y = x;\n', ["no-restricted-imports"]],
    ["src/state/thing.ts", "export const t = window.qt;\n", ["no-restricted-properties"]],
    ["src/app/thing.ts", 'export const t = () => window.__QZ_BRIDGE__.send("x");\n', ["no-restricted-properties"]],
    ["src/app/thing.ts", "export const t = __QZ_BRIDGE__;\n", ["no-restricted-globals"]],
    ["src/ui/thing.ts", "export const x = new XMLHttpRequest();\n", ["no-restricted-globals"]],
    ["src/ui/thing.ts", 'export const f = () => fetch("/x");\n', ["no-restricted-globals"]],
    ["src/ui/thing.ts", 'export const o = () => window.open("https://x");\n', ["no-restricted-properties"]],
    ["src/bridge/thing.ts", "export const x = new XMLHttpRequest();\n", []],
  ])("%s: %s", async (file, code, expected) => {
    expect(await problems(file, code)).toEqual(expected);
  });
});
