import { describe, expect, it } from "vitest";
import { argumentHelp, type ArgumentCommand } from "./arguments";

const poll: ArgumentCommand = {
  name: "poll",
  options: [
    { type: "string", name: "title", description: "제목", required: true },
    { type: "integer", name: "hours", required: false },
    { type: "string", name: "mode", choices: [{ name: "공개", value: "public" }, { name: "익명", value: "anon" }] },
  ],
};
const deploy: ArgumentCommand = {
  name: "deploy",
  usage_hint: "/deploy <start|stop>",
  options: [
    { type: "subcommand", name: "start", description: "시작", options: [{ type: "string", name: "env", required: true }, { type: "boolean", name: "dry" }] },
    { type: "subcommand", name: "stop", options: [] },
  ],
};

describe("argument guidance", () => {
  it.each<[string, ArgumentCommand, string | undefined, string[]]>([
    ["/poll ", poll, "필수 · title — 제목 (텍스트)", []],
    ["/poll 점심 ", poll, "선택 · hours (정수)", []],
    // A named argument, then a second word: the next unnamed argument.
    ["/poll title=점심 3", poll, "선택 · hours (정수)", []],
    ["/poll 점심 3 ", poll, "선택 · mode · 공개 | 익명", []],
    ["/poll 점심 3 an", poll, "선택 · mode", ["/poll 점심 3 anon "]],
    ["/poll mode:공", poll, "선택 · mode", ["/poll mode:public "]],
    ["/deploy s", deploy, "/deploy <start|stop>", ["/deploy start ", "/deploy stop "]],
    ["/deploy go ", deploy, "하위 명령: start, stop", []],
    ["/deploy start prod ", deploy, "선택 · dry (예/아니오)", []],
  ])("%j", (head, command, hint, inserts) => {
    const help = argumentHelp(head, command);
    expect([help?.hint, help?.candidates.map((c) => c.insert)]).toEqual([hint, inserts]);
  });

  it("subcommand entries carry their usage; commands without options get no help", () => {
    expect(argumentHelp("/deploy st", deploy)?.candidates.map((c) => c.hint)).toEqual(["<env> [dry]", ""]);
    expect(argumentHelp("/x a", { name: "x", options: [] })).toBeNull();
  });
});
