// The server requests of the interface (tests/data/rest_paths.txt), with their ids filled in
// through the path builder, for the unit test and the check through the headless door.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { path } from "../../src/state";

// Vitest gives this module __dirname; loaded as an ES module (the check script) it has only its URL.
const here = typeof __dirname === "string" ? __dirname : dirname(fileURLToPath(import.meta.url));

export const restPaths = (): [string, string][] =>
  readFileSync(join(here, "../data/rest_paths.txt"), "utf8")
    .trim()
    .split("\n")
    .map((line) => line.split(" ") as [string, string]);

const values: Record<string, string | number> = { emoji: "❤️", kind: "role", player_index: 3, key_id: "mcp_key_01" };
const fill = (name: string, i: number) => values[name] ?? `0190a1b2-c3d4-7e5f-8a6b-${String(i).padStart(12, "0")}`;

export function filledPath(template: string): string {
  const parts = template.split(/\{([a-z_]+)\}/);
  const strings = parts.filter((_, i) => i % 2 === 0);
  const names = parts.filter((_, i) => i % 2 === 1);
  const raw = Object.assign([...strings], { raw: strings }) as unknown as TemplateStringsArray;
  return path(raw, ...names.map(fill));
}
