import { describe, expect, it } from "vitest";
import type { Member } from "../../state";
import {
  bulkBody,
  choices,
  choose,
  confirmText,
  createUserRequest,
  emptyRegistration,
  employmentView,
  firstGridError,
  gridRow,
  initialDraft,
  parseHireDate,
  pasteBlock,
  todayKst,
  type EmploymentRecord,
  type GridRow,
} from "./staff";

describe("dates", () => {
  it("counts the next day as today from 15:00 UTC", () => {
    expect(todayKst(Date.parse("2026-12-31T14:59:59Z"))).toBe("2026-12-31");
    expect(todayKst(Date.parse("2026-12-31T23:30:00Z"))).toBe("2027-01-01");
  });

  it.each([
    ["20240301", "2024-03-01"],
    ["2024.3.1.", "2024-03-01"],
    ["2024. 3. 1", "2024-03-01"],
    ["2024/12/31", "2024-12-31"],
    ["20240230", null],
    ["1899-12-31", null],
    ["2201-01-01", null],
    ["2024-3-1..", null],
    ["2024년 3월", null],
  ])("%s reads as %s", (text, date) => {
    expect(parseHireDate(text)).toBe(date);
  });
});

it("a registration leaves out empty optional values and trims the rest", () => {
  const req = createUserRequest({ ...emptyRegistration(), display_name: " 김신입 ", username: "kim", email: "k@x.kr", password: "secret12", job_grade: "  ", phone: " 02-1 " });
  expect(req).toEqual({ email: "k@x.kr", username: "kim", display_name: "김신입", password: "secret12", temporary_password: true, phone: "02-1" });
});

describe("employment editor", () => {
  const today = "2027-01-01";
  const working: EmploymentRecord = { id: "u", hire_date: "2020-03-02", resignation_date: null, is_disabled: false };
  const resigned: EmploymentRecord = { id: "u", hire_date: "2020-03-02", resignation_date: "2026-06-30", is_disabled: true };

  it("offers cancel, resign and rehire to a resigned person, never suspension", () => {
    expect(choices(resigned).map((c) => c.label)).toEqual(["퇴사 취소 (재직)", "퇴사", "재입사"]);
    expect(choices(working).map((c) => c.value)).toEqual(["재직", "계정 정지", "퇴사"]);
  });

  it("builds the target record, label and rules", () => {
    const resign = employmentView(working, { ...initialDraft(working, today), choice: "퇴사" }, today);
    expect(resign.target).toEqual({ id: "u", hire_date: "2020-03-02", resignation_date: today, is_disabled: true });
    expect(resign).toMatchObject({ label: "퇴사 처리", danger: true, error: null });
    expect(confirmText("김", resign)).toBe("김 님의 상태를 변경할까요? (퇴사 처리 · 2027-01-01)");
    expect(employmentView(working, { choice: "퇴사", date: "2020-03-02", resignation: "2027-01-02" }, today).error).toBe("퇴사일은 입사일 당일부터 오늘까지 입력하세요.");
    expect(employmentView(working, { choice: "퇴사", date: "2020-03-02", resignation: "2020-03-01" }, today).error).not.toBeNull();

    const rehire = choose(resigned, initialDraft(resigned, today), "재입사", today);
    expect(rehire.date).toBe(today);
    const v = employmentView(resigned, rehire, today);
    expect(v).toMatchObject({ label: "재입사 처리", rehire: true, danger: false, dateLabel: "재입사일", dateMax: today });
    expect(v.target).toEqual({ id: "u", hire_date: today, resignation_date: null, is_disabled: false });
    expect(employmentView(resigned, { ...rehire, date: "2026-06-30" }, today).error).toBe("재입사일은 이전 퇴사일 다음 날부터 오늘까지 입력하세요.");
    expect(choose(resigned, rehire, "재직", today).date).toBe("2020-03-02");

    const cancel = employmentView(resigned, { ...initialDraft(resigned, today), choice: "재직" }, today);
    expect(cancel).toMatchObject({ label: "퇴사 취소", dateDisabled: true, hint: "기존 계정과 역할로 다시 로그인할 수 있습니다." });
    const unchanged = employmentView(working, initialDraft(working, today), today);
    expect(unchanged).toMatchObject({ label: "인사정보 저장", changed: false });
    expect(employmentView(working, { ...initialDraft(working, today), date: "2020-04-01" }, today)).toMatchObject({ label: "인사정보 저장", changed: true, statusChanged: false });
  });
});

describe("bulk grid", () => {
  const member = (id: string, profile: Record<string, unknown> = {}): Member => ({ user: { id, username: id, display_name: `이름${id}` }, role_ids: [], online: false, profile });
  const rows: GridRow[] = [
    gridRow(member("a", { job_grade: "대리" }), { id: "a", hire_date: "2020-01-01", resignation_date: null, is_disabled: false }, null),
    gridRow(member("b", { department: "옛부서" }), { id: "b", hire_date: null, resignation_date: "2021-01-01", is_disabled: true }, "개발팀"),
  ];

  it("pastes a block, keeping blank cells, and refuses out-of-range or unit departments whole", () => {
    const pasted = pasteBlock(rows, {}, "과장\t20220301\r\n\t2020.1.2.\r\n", 0, 0);
    expect(pasted).toEqual({ edits: { a: { job_grade: "과장", hire_date: "20220301" }, b: { hire_date: "2020.1.2." } } });
    expect(pasteBlock(rows, {}, "x\ty", 0, 6)).toEqual({ error: "표 범위를 벗어나 붙여넣지 않았습니다. 시작 셀과 행·열 수를 확인하세요." });
    expect(pasteBlock(rows, {}, "x\ny\nz", 0, 0)).toHaveProperty("error");
    expect(pasteBlock(rows, {}, "영업팀\n마케팅", 0, 6)).toEqual({ error: "@b 부서는 조직도에서만 변경할 수 있어 붙여넣지 않았습니다." });
    expect(pasteBlock(rows, {}, "영업팀\n개발팀", 0, 6)).toEqual({ edits: { a: { department: "영업팀" } } });
  });

  it.each([
    [{ a: { hire_date: "20240230" } }, "@a 입사일을 확인하세요. 예) 20240301"],
    [{ b: { hire_date: "2021-01-02" } }, "@b 입사일이 퇴사일보다 늦습니다."],
    [{ a: { title: "가".repeat(81) } }, "@a 직책은 줄바꿈 없이 80자까지 입력하세요."],
    [{ a: { display_name: "김\u0007" } }, "@a 이름은 줄바꿈 없이 64자까지 입력하세요."],
    [{ a: { title: "가".repeat(80), job_grade: "  " } }, null],
  ])("validates %j", (edits, error) => {
    expect(firstGridError(rows, edits)).toBe(error);
  });

  it("sends only changed columns with their previous values", () => {
    expect(bulkBody(rows, { a: { job_grade: "대리", hire_date: "2020. 2. 3", phone: " 02 " }, b: { title: " " } })).toEqual([
      { id: "a", hire_date: { previous: "2020-01-01", value: "2020-02-03" }, phone: { previous: "", value: "02" } },
    ]);
  });
});
