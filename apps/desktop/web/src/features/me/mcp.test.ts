import { execFileSync } from "node:child_process";
import { expect, it } from "vitest";
import { addCommand, mcpEndpoint, scopeLabel } from "./mcp";

it("the endpoint drops every trailing slash", () => {
  expect(mcpEndpoint("https://chat.tamsel.kr//")).toBe("https://chat.tamsel.kr/mcp");
  expect(scopeLabel({ admin: true, integrations: false })).toBe("워크스페이스 관리 포함");
});

it("a POSIX shell reads the command line back as the exact words", () => {
  const key = `k'ey"$(touch /tmp/x)\`;&`;
  const line = addCommand("https://h/o'p/mcp", key);
  const words = execFileSync("/bin/sh", ["-c", `set -- ${line}; printf '%s\\0' "$@"`], { encoding: "utf8" }).split("\0").slice(0, -1);
  expect(words).toEqual(["claude", "mcp", "add", "--transport", "http", "qz-kelvo", "https://h/o'p/mcp", "--header", `Authorization: Bearer ${key}`]);
});
