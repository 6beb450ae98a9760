import { describe, expect, it } from "vitest";
import {
  addToLine, bulkChanges, bulkRows, copyName, currentApprover, documentActions, expenseForm, grantUnits, labelProblem,
  leaveDates, leaveOver, removeFromLine, seoulDate, signBoxes, stepState, submitProblem, type ApprovalDocument, type Line, type SubmitInput,
} from "./logic";

const doc = (over: Partial<ApprovalDocument>): ApprovalDocument => ({
  id: "d", title: "t", status: "pending", requester: "r", current_step: 1, approvers: ["a", "b"], executors: ["x"], recipients: [], executed_by: [], ...over,
});

describe("whose turn", () => {
  it.each([
    [{ current_step: 1 }, "a"], [{ current_step: 2 }, "b"], [{ current_step: 3 }, null], [{ current_step: 0 }, null],
    [{ status: "approved", current_step: 2 }, null],
  ] as [Partial<ApprovalDocument>, string | null][])("%j", (over, who) => expect(currentApprover(doc(over))).toBe(who));

  it("offers each action only to its person", () => {
    expect(documentActions(doc({}), "a")).toMatchObject({ decide: true, finalStep: false });
    expect(documentActions(doc({}), "b").decide).toBe(false);
    expect(documentActions(doc({ current_step: 2 }), "b")).toMatchObject({ decide: true, finalStep: true });
    expect(documentActions(doc({ status: "approved" }), "x").execute).toBe(true);
    expect(documentActions(doc({ status: "approved", executed_by: ["x"] }), "x").execute).toBe(false);
    expect(documentActions(doc({}), "r")).toMatchObject({ withdraw: true, resubmit: false });
    expect(documentActions(doc({ status: "rejected" }), "r")).toMatchObject({ withdraw: false, resubmit: true });
  });

  it("states each approver's step", () => {
    expect([0, 1].map((i) => stepState(doc({ current_step: 2 }), i))).toEqual(["approved", "current"]);
    expect([0, 1].map((i) => stepState(doc({ status: "rejected" }), i))).toEqual(["rejected", "closed"]);
    expect(signBoxes(["팀장", "본부장", "대표이사"], doc({ current_step: 2 }), ["a", "b"], { a: "가", b: "나" })).toEqual([
      { role: "팀장", name: "가", state: "승인" }, { role: "본부장", name: "나", state: "대기" }, { role: "대표이사", name: "미지정", state: "—" },
    ]);
  });
});

describe("approval line", () => {
  const empty: Line = { approvers: [], executors: [], recipients: [] };
  it("refuses the 21st person and me outside executors", () => {
    let line = empty;
    for (let i = 0; i < 20; i++) line = (addToLine(line, "approvers", `p${i}`, "me") as { line: Line }).line;
    expect(addToLine(line, "approvers", "p20", "me")).toEqual({ error: "역할별로 최대 20명까지 지정할 수 있습니다." });
    expect(addToLine(empty, "recipients", "me", "me")).toEqual({ error: "본인은 시행자로만 지정할 수 있습니다." });
    expect(addToLine(empty, "executors", "me", "me")).toEqual({ line: { ...empty, executors: ["me"] } });
    expect(removeFromLine({ ...empty, approvers: ["f"] }, "approvers", "f", ["f"])).toEqual({ error: "고정 결재자는 변경할 수 없습니다." });
  });

  const ok: SubmitInput = {
    me: "me", line: { approvers: ["a"], executors: [], recipients: [] }, members: { a: { id: "a" }, b: { id: "b", bot: true } },
    title: "t", body: "b", requiredMissing: false, emptyExtraRow: false, receipts: null, totalMissing: false,
    evidenceRequired: false, evidenceOk: false, leave: null,
  };
  it.each([
    [{}, null],
    [{ line: { approvers: ["a", "me"], executors: [], recipients: [] } }, "본인은 시행자로만 지정할 수 있습니다."],
    [{ line: { approvers: ["a"], executors: ["b"], recipients: [] } }, "지정할 수 없는 직원이 포함되어 있습니다. 결재선을 확인하세요."],
    [{ line: { approvers: ["gone"], executors: [], recipients: [] } }, "지정할 수 없는 직원이 포함되어 있습니다. 결재선을 확인하세요."],
    [{ line: { approvers: [], executors: [], recipients: [] } }, "결재자를 한 명 이상 지정하세요."],
    [{ title: " " }, "제목을 입력하세요."],
    [{ receipts: { busy: true, complete: true, present: true } }, "영수증 금액을 확인하세요."],
    [{ evidenceRequired: true }, "증빙 파일을 첨부하세요."],
    [{ leave: { loaded: false, over: false } }, "휴가 일수를 확인하는 중입니다."],
    [{ leave: { loaded: true, over: true } }, "사용 가능한 휴가보다 많이 신청했습니다."],
  ] as [Partial<SubmitInput>, string | null][])("submit %j", (over, problem) => expect(submitProblem({ ...ok, ...over })).toBe(problem));
});

describe("leave", () => {
  it("half days end on their start and only balance kinds are blocked", () => {
    expect(leaveDates("am", "2026-02-10", "2026-02-12")).toEqual({ start: "2026-02-10", end: "2026-02-10" });
    expect(leaveOver("annual", [{ units: 4, available: 3 }])).toBe(true);
    expect(leaveOver("sick", [{ units: 4, available: 3 }])).toBe(false);
    expect(leaveOver("annual", "nope")).toBe(false);
  });

  it.each([
    ["7.5", 12, 4, { error: "사용 및 결재 중인 일수보다 적게 부여할 수 없습니다." }],
    ["7.25", 0, 0, { error: "0.5일 단위로 0에서 366 사이의 일수를 입력하세요." }],
    ["367", 0, 0, { error: "0.5일 단위로 0에서 366 사이의 일수를 입력하세요." }],
    ["", 0, 0, { error: "0.5일 단위로 0에서 366 사이의 일수를 입력하세요." }],
    ["8", 12, 4, { units: 16 }],
    ["0", 0, 0, { units: 0 }],
  ])("grant %s with used %d pending %d", (text, used, reserved, out) => expect(grantUnits(text, used, reserved)).toEqual(out));

  it("bulk grant leaves out the unhired, starts from the allowance or suggestion, sends changes", () => {
    const rows = bulkRows([
      { employee: "a", hire_date: "2020-03-01", allowance: 30, suggested: 32, used: 0, reserved: 0 },
      { employee: "b", hire_date: "2026-01-02", allowance: null, suggested: 22, used: 0, reserved: 0 },
      { employee: "c", hire_date: "2027-01-02", allowance: null, suggested: 22, used: 0, reserved: 0 },
      { employee: "d", hire_date: null, allowance: 10, suggested: null, used: 0, reserved: 0 },
    ], 2026);
    expect(rows.map((r) => [r.employee, r.value])).toEqual([["a", 30], ["b", 22]]);
    const changed = bulkChanges(rows.map((r) => (r.employee === "a" ? { ...r, value: 28 } : r)));
    expect(changed).toEqual({
      items: [{ employee: "a", hire_date: "2020-03-01", previous: 30, allowance: 28 }, { employee: "b", hire_date: "2026-01-02", previous: 0, allowance: 22 }],
      reductions: 1,
    });
  });
});

describe("forms", () => {
  it("finds the expense form, copies names and checks labels", () => {
    const f = (name: string, over = {}) => ({ id: name, version: 1, name, kind: "general" as const, category: "기타문서", active: true, ...over });
    expect(expenseForm([f("휴가", { kind: "leave" }), f("지출 결의서")])?.id).toBe("지출 결의서");
    expect(expenseForm([f("지출결의", { active: false })])).toBeNull();
    expect(copyName("가".repeat(60))).toBe(`${"가".repeat(56)} 복사본`);
    expect(labelProblem(["a", " "])).toBe("항목 이름을 입력하세요.");
    expect(labelProblem(["a", " a "])).toBe("항목 이름이 중복됩니다.");
    expect(seoulDate(new Date("2026-02-10T16:00:00Z"))).toBe("2026-02-11");
  });
});
