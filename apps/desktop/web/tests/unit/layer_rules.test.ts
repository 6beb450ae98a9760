// The layer and cycle rules of eslint/layers.js on a small source tree of their own.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { RuleTester } from "eslint";
import tseslint from "typescript-eslint";
import { afterAll, describe, it } from "vitest";
import layers from "../../eslint/layers.js";

RuleTester.describe = describe;
RuleTester.it = it;
RuleTester.itOnly = it.only;

// Created before the cases are listed: the rules resolve specifiers on disk.
const root = mkdtempSync(join(tmpdir(), "layers-"));
afterAll(() => rmSync(root, { recursive: true, force: true }));
const tree: Record<string, string> = {
  "app/slots.tsx": "export const slots = {};\n",
  "app/shortcuts.ts": 'export const kKey = "k";\n',
  "state/index.ts": "export const s = 1;\n",
  "ui/index.ts": "export const u = 1;\n",
  "features/markup/index.ts": "export const m = 1;\n",
  "features/org/index.ts": "export const o = 1;\n",
  "features/people/index.ts": "export const p = 1;\n",
  "features/voice/index.ts": "export const v = 1;\n",
  "features/extra/index.ts": "export const e = 1;\n",
  "features/org/a.ts": 'import { b } from "./b";\nexport const a = b;\n',
  "features/org/b.ts": 'import { a } from "./a";\nexport const b = 1;\nexport const c = () => a;\n',
  "features/org/t1.ts": 'import type { T2 } from "./t2";\nexport type T1 = T2;\nexport const t1 = 1;\n',
  "features/org/t2.ts": 'import { t1 } from "./t1";\nexport type T2 = number;\nexport const t2 = t1;\n',
  "features/org/lazy.ts": 'export const load = () => import("./lazy_user");\n',
  "features/org/lazy_user.ts": 'import { load } from "./lazy";\nexport const again = load;\n',
};
for (const [file, text] of Object.entries(tree)) {
  mkdirSync(dirname(join(root, "src", file)), { recursive: true });
  writeFileSync(join(root, "src", file), text);
}
const at = (file: string) => join(root, "src", file);

const order = {
  layers: [["markup"], ["org", "people"], ["voice"]],
  foundation: ["state", "ui", "bridge", "workers"],
  offered: ["app/slots", "app/integrations"],
};
const tester = new RuleTester({ languageOptions: { parser: tseslint.parser, ecmaVersion: 2022, sourceType: "module" } });

const ok = (file: string, code: string) => ({ filename: at(file), code, options: [order] });
const bad = (file: string, code: string, messageId: string) => ({ filename: at(file), code, options: [order], errors: [{ messageId }] });

tester.run("layers/order", layers.rules.order, {
  valid: [
    ok("features/voice/x.ts", 'import { m } from "../markup";\nimport { o } from "../org";\n'),
    ok("features/voice/x.ts", 'import { slots } from "../../app/slots";\nimport { s } from "../../state";\n'),
    ok("features/org/x.ts", 'import { a } from "./a";\nimport { useState } from "react";\n'),
    ok("state/x.ts", 'import { u } from "../ui";\n'),
    ok("app/x.ts", 'import { v } from "../features/voice";\n'),
  ],
  invalid: [
    bad("features/markup/x.ts", 'import { v } from "../voice";\n', "upward"),
    bad("features/org/x.ts", 'import { p } from "../people";\n', "upward"),
    bad("features/markup/x.ts", 'export const load = () => import("../voice");\n', "upward"),
    bad("features/markup/x.ts", 'import type { V } from "../voice";\n', "upward"),
    bad("features/markup/x.ts", 'export { v } from "../voice";\n', "upward"),
    bad("features/extra/x.ts", "export const x = 1;\n", "unlisted"),
    bad("features/voice/x.ts", 'import { e } from "../extra";\n', "unlisted"),
    bad("state/x.ts", 'import { v } from "../features/voice";\n', "foundationUp"),
    bad("ui/x.ts", 'import { slots } from "../app/slots";\n', "foundationUp"),
    bad("features/voice/x.ts", 'import { kKey } from "../../app/shortcuts";\n', "appModule"),
  ],
});

const cycle = (file: string) => ({ filename: at(file), code: tree[file]!, errors: [{ messageId: "cycle" }] });
tester.run("layers/no-cycle", layers.rules["no-cycle"], {
  valid: [
    // The type-only half of a circle is erased by the compiler.
    { filename: at("features/org/t1.ts"), code: tree["features/org/t1.ts"]! },
    { filename: at("features/org/x.ts"), code: 'import { a } from "./a";\nexport const x = a;\n' },
  ],
  invalid: [cycle("features/org/a.ts"), cycle("features/org/b.ts"), cycle("features/org/lazy.ts"), cycle("features/org/lazy_user.ts")],
});
