import { describe, expect, it } from "vitest";
import { applySavedLine, emptyRow, rowFields, serviceYear, type Line } from "./logic";
import { readBalances } from "./records";
import { lineProblem, readLines } from "./saved_lines";

const line = (approvers: string[], executors: string[] = [], recipients: string[] = []): Line => ({ approvers, executors, recipients });

describe("applying a saved line", () => {
  const current = line(["fix", "a"], ["x"], ["r"]);
  const saved = line(["b", "me", "b", "c"], ["me", "y"], ["me", "s"]);
  it.each([
    ["whole", null, line(["fix", "b", "c"], ["me", "y"], ["s"])],
    ["approvers only", "approvers", line(["fix", "b", "c"], ["x"], ["r"])],
    ["executors only", "executors", line(["fix", "a"], ["me", "y"], ["r"])],
    ["recipients only", "recipients", line(["fix", "a"], ["x"], ["s"])],
  ] as const)("%s: fixed approvers first, me only as executor, no repeats", (_, role, want) => {
    expect(applySavedLine(current, saved, role, ["fix"], "me")).toEqual(want);
  });

  it("keeps at most 20 per role, fixed approvers included", () => {
    const many = line(Array.from({ length: 25 }, (_, i) => `p${i}`));
    const out = applySavedLine(line([]), many, null, ["fix"], "me");
    expect(out.approvers).toHaveLength(20);
    expect(out.approvers[0]).toBe("fix");
  });

  it("checks a line before saving it", () => {
    expect(lineProblem(" ", line(["a"]))).toBe("결재선 이름을 입력하세요.");
    expect(lineProblem("팀장", line([]))).toBe("한 명 이상 지정하세요.");
    expect(lineProblem("팀장", line(Array.from({ length: 21 }, (_, i) => `p${i}`)))).toBe("역할별로 최대 20명까지 지정할 수 있습니다.");
    expect(lineProblem("팀장", line([], [], ["r"]))).toBeNull();
  });

  it("reads saved lines defensively, favourites first", () => {
    expect(readLines([{ id: "2", name: "나", approvers: ["a", 3, { user_id: "b" }] }, { id: "1", name: "가", favorite: true }, { name: "no id" }, null])).toEqual([
      { id: "1", name: "가", favorite: true, approvers: [], executors: [], recipients: [] },
      { id: "2", name: "나", favorite: false, approvers: ["a", "b"], executors: [], recipients: [] },
    ]);
    expect(readLines({ items: "x" })).toEqual([]);
  });
});

describe("added rows", () => {
  it("repeat the sectioned fields, or all of them without sections", () => {
    expect(rowFields([{ label: "부서" }, { label: "적요", section: "내역" }, { label: "금액", section: "내역" }]).map((f) => f.label)).toEqual(["적요", "금액"]);
    expect(rowFields([{ label: "부서" }, { label: "목적", section: null }]).map((f) => f.label)).toEqual(["부서", "목적"]);
  });
  it.each([[{ a: "", b: "  " }, true], [{ a: "", b: "1" }, false], [{}, true]])("%j empty: %s", (row, want) => expect(emptyRow(row)).toBe(want));
});

describe("service year", () => {
  it.each([
    ["2021-05-17", 2026, { from: "2026-05-17", to: "2027-05-16", years: 5 }],
    ["2024-02-29", 2025, { from: "2025-02-28", to: "2026-02-27", years: 1 }],
    ["2024-02-29", 2027, { from: "2027-02-28", to: "2028-02-28", years: 3 }],
    ["2026-01-01", 2026, { from: "2026-01-01", to: "2026-12-31", years: 0 }],
    ["2027-03-01", 2026, null],
    ["2026/01/01", 2026, null],
  ] as const)("hired %s, in %i", (hired, year, want) => expect(serviceYear(hired, year)).toEqual(want));
});

describe("balances", () => {
  it("carry their grants newest first and survive bad fields", () => {
    const [b] = readBalances([{ employee: "e", used: "x", grants: [{ at: "2026-01-02", reason: "a", previous: 0, allowance: 30 }, { at: "2026-03-01", by: { id: "m" }, previous: 30, allowance: 34 }, 5] }]);
    expect(b).toMatchObject({ employee: "e", hire_date: null, allowance: null, used: 0 });
    expect(b?.grants.map((g) => [g.at, g.by, g.allowance])).toEqual([["2026-03-01", "m", 34], ["2026-01-02", "", 30]]);
  });
});
