import { describe, expect, it } from "vitest";
import { compareVersions, progressView } from "./versions";

describe("compareVersions", () => {
  it.each([
    ["1.7.0", "v1.7", 0],
    [" v1.7.0 ", "1.7.0", 0],
    ["1.7.0-beta", "1.7.0", -1],
    ["1.10.0", "1.9.9", 1],
    ["1.7.0-a", "1.7.0-b", -1],
    ["1.7.0-rc", "1.7.0-rc", 0],
    ["1.x.2", "1.0.2", 0],
    ["2", "1.99.99", 1],
    ["1.2.3.9", "1.2.3", 0],
  ])("%s vs %s → %i", (a, b, sign) => expect(Math.sign(compareVersions(a, b))).toBe(sign));
});

describe("progress text", () => {
  it.each([
    [null, null, "내려받을 준비 중…"],
    [{ downloaded: 3_145_728 }, null, "3.0 MB"],
    [{ downloaded: 1_048_576, total: 4_194_304 }, 25, "1.0 MB / 4.0 MB · 25%"],
    [{ downloaded: 5_000_000, total: 4_194_304 }, 100, "4.8 MB / 4.0 MB · 100% · 설치하는 중, 곧 다시 시작합니다"],
    [{ downloaded: 10, total: 0 }, null, "0.0 MB"],
  ])("%j", (progress, percent, text) => expect(progressView(progress)).toEqual({ percent, text }));
});
