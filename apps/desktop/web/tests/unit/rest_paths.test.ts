// Every server request the interface sends, with its ids filled in through the path builder,
// passes the native pass-through's method and path rules.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { path } from "../../src/state";

const table = readFileSync(join(__dirname, "../data/rest_paths.txt"), "utf8").trim().split("\n").map((line) => line.split(" ") as [string, string]);

const values: Record<string, string | number> = { emoji: "❤️", kind: "role", player_index: 3, key_id: "mcp_key_01" };
const fill = (name: string, i: number) => values[name] ?? `0190a1b2-c3d4-7e5f-8a6b-${String(i).padStart(12, "0")}`;

/** The pass-through's own checks of a request target. */
function refused(method: string, target: string): string | null {
  if (!["GET", "POST", "PUT", "PATCH", "DELETE"].includes(method)) return "unsupported method";
  if (!target.startsWith("/") || target === "/gateway") return "invalid path";
  if (["..", "//", "#", "?", "\\"].some((bad) => target.includes(bad))) return "invalid path";
  if (/%2e|%2f|%5c/i.test(target)) return "invalid path";
  if ([...target].some((c) => c.charCodeAt(0) <= 0x20 || c.charCodeAt(0) === 0x7f)) return "invalid path";
  return null;
}

function build(template: string): string {
  const parts = template.split(/\{([a-z_]+)\}/);
  const strings = parts.filter((_, i) => i % 2 === 0);
  const names = parts.filter((_, i) => i % 2 === 1);
  const raw = Object.assign([...strings], { raw: strings }) as unknown as TemplateStringsArray;
  return path(raw, ...names.map(fill));
}

describe("server requests", () => {
  it("all 204 method and path pairs are well-formed once filled", () => {
    expect(table).toHaveLength(204);
    for (const [method, template] of table) {
      const target = build(template);
      expect(refused(method, target), `${method} ${template} → ${target}`).toBeNull();
      expect(target).not.toMatch(/[{}]/);
    }
  });
});
