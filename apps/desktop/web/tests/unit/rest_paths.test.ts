// Every server request the interface sends, with its ids filled in through the path builder,
// passes the native pass-through's method and path rules.
import { describe, expect, it } from "vitest";
import { filledPath, restPaths } from "../support/rest_paths";

const table = restPaths();

/** The pass-through's own checks of a request target. */
function refused(method: string, target: string): string | null {
  if (!["GET", "POST", "PUT", "PATCH", "DELETE"].includes(method)) return "unsupported method";
  if (!target.startsWith("/") || target === "/gateway") return "invalid path";
  if (["..", "//", "#", "?", "\\"].some((bad) => target.includes(bad))) return "invalid path";
  if (/%2e|%2f|%5c/i.test(target)) return "invalid path";
  if ([...target].some((c) => c.charCodeAt(0) <= 0x20 || c.charCodeAt(0) === 0x7f)) return "invalid path";
  return null;
}

describe("server requests", () => {
  it("all 204 method and path pairs are well-formed once filled", () => {
    expect(table).toHaveLength(204);
    for (const [method, template] of table) {
      const target = filledPath(template);
      expect(refused(method, target), `${method} ${template} → ${target}`).toBeNull();
      expect(target).not.toMatch(/[{}]/);
    }
  });
});
