// The work screens on their harness in chromium, under the shell's policy, in Seoul time with
// the page clock set to February 2026: the month grid and its request, the recurrence scope
// question, leave rules, an approval passing two approvers, a receipt read by the OCR worker,
// an AI job polled to its answer, a notice with a table, and a legacy .doc in the library.
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { launchBrowser, newPage, outputDir, screenshot, watchPage, webRoot, type BrowserSession } from "../support/browser";
import { withCheckedPages } from "../support/checked_pages";
import { fixturesDir } from "../viewer/fixtures";
import { buildHarness, serveHarness } from "../harness/build";

let server: Awaited<ReturnType<typeof serveHarness>>;
let session: BrowserSession;

beforeAll(async () => {
  server = await serveHarness(await buildHarness(join(webRoot, "tests/work/harness"), join(outputDir, "work-harness")), fixturesDir);
  session = await launchBrowser();
}, 120_000);
afterAll(async () => {
  await session?.close();
  await server?.close();
});
const pages = withCheckedPages();

async function open(query: string, page?: Page): Promise<Page> {
  if (!page) {
    page = await newPage(session);
    const seen = await watchPage(page);
    await page.clock.install({ time: new Date("2026-02-10T09:00:00+09:00") });
    pages.add(page, seen);
    page.setDefaultTimeout(8_000);
  }
  await page.goto(`${server.origin}/?${query}`);
  return page;
}

type Call = { args: { method: string; path: string; query: Record<string, unknown> | null; body: Record<string, unknown> | null } };
const apiCalls = (page: Page) =>
  page.evaluate(() => (window as unknown as { __qzFake: { calls: { name: string; args: unknown }[] } }).__qzFake.calls.filter((c) => c.name === "api_call").map((c) => ({ args: c.args }))) as Promise<Call[]>;

describe("calendar", () => {
  it("shows February 2026 from 1 February to 14 March and asks for 31 January to 16 March", async () => {
    const page = await open("view=calendar&reset=1");
    await page.waitForSelector(".cal-month .cal-item");
    expect(await page.getAttribute(".cal-month", "data-range")).toBe("2026-02-01..2026-03-14");
    expect(await page.textContent(".cal-title")).toBe("2026년 2월");
    const events = (await apiCalls(page)).filter((c) => c.args.path === "/events");
    expect(events[0]?.args.query).toEqual({ from: "2026-01-30T15:00:00.000Z", to: "2026-03-15T15:00:00.000Z" });
    expect(await page.locator('.cal-day[data-day="2026-02-12"]').textContent()).toContain("부산 출장");
    expect(await page.locator('.cal-day[data-day="2026-02-05"]').textContent()).toContain("박민준 · 휴가");
    await screenshot(page, "work-calendar-month");
  });

  it("asks for the scope of a recurring event and sends no rule for one occurrence", async () => {
    const page = await open("view=calendar&reset=1");
    await page.locator('.cal-day[data-day="2026-02-09"] .cal-item', { hasText: "주간 회의" }).click();
    await page.getByRole("button", { name: "수정", exact: true }).click();
    await page.locator(".cal-editor input").first().fill("주간 회의 (변경)");
    await page.getByRole("button", { name: "저장" }).click();
    await page.waitForSelector(".cal-scope");
    expect(await page.textContent(".cal-scope")).toContain("반복 일정입니다. 어떤 일정을 수정할까요?");
    await screenshot(page, "work-calendar-scope");
    await page.getByRole("button", { name: "이 일정만" }).click();
    await page.waitForSelector(".cal-editor", { state: "detached" });
    const patch = (await apiCalls(page)).find((c) => c.args.method === "PATCH");
    expect(patch?.args.body).toMatchObject({ scope: "this", occurrence_start: "2026-02-09T01:00:00.000Z", event: { title: "주간 회의 (변경)", recurrence: null } });
  });
});

describe("calendar views and editing", () => {
  it("draws the week, day and list views and the task screen", async () => {
    const page = await open("view=calendar&reset=1");
    await page.waitForSelector(".cal-month .cal-item");
    for (const [tab, name] of [["주", "week"], ["일", "day"], ["목록", "list"]] as const) {
      await page.getByRole("tab", { name: tab, exact: true }).click();
      await page.waitForSelector(name === "list" ? ".cal-list" : ".cal-time");
      await screenshot(page, `work-calendar-${name}`);
    }
    expect(await page.textContent(".cal-list")).toContain("점심 약속");
    await open("view=tasks", page);
    await page.waitForSelector(".tasks-main");
    await screenshot(page, "work-tasks");
  });

  it("a project: its tasks by status, finished ones hidden on request, name and status saved", async () => {
    const page = await open("view=tasks&reset=1");
    await page.getByPlaceholder("프로젝트 이름 (원하는 결과)").fill("홈페이지 개편");
    await page.keyboard.press("Enter");
    const add = page.getByPlaceholder("바로 할 일 추가 (Enter)");
    await add.fill("시안 받기");
    await page.keyboard.press("Enter");
    await add.fill("문구 확정");
    await page.keyboard.press("Enter");
    await page.locator(".tasks-project li", { hasText: "시안 받기" }).getByLabel("완료").check();
    await page.locator('.tasks-project h4:has-text("완료")').waitFor();
    await page.getByLabel("완료한 일 숨기기").check();
    expect(await page.locator(".tasks-project li").allTextContents()).toEqual([expect.stringContaining("문구 확정")]);
    await page.getByLabel("프로젝트 상태").selectOption("done");
    await page.getByRole("button", { name: "저장", exact: true }).click();
    await expect.poll(async () => (await apiCalls(page)).find((c) => c.args.method === "PATCH" && c.args.path.startsWith("/gtd/projects/"))?.args.body).toMatchObject({ name: "홈페이지 개편", status: "done" });
    await page.getByLabel("완료된 프로젝트 숨기기").uncheck();
    await page.getByRole("button", { name: "홈페이지 개편 (완료)" }).waitFor();
    await screenshot(page, "work-project");
  });

  it("saves a repeat interval and end count, and moves an event by dragging it", async () => {
    const page = await open("view=calendar&reset=1");
    await page.waitForSelector(".cal-month .cal-item");
    await page.getByRole("button", { name: "+ 일정" }).click();
    await page.getByLabel("제목", { exact: true }).fill("격주 점검");
    await page.getByLabel("반복").selectOption("weekly");
    await page.getByLabel("간격").fill("2");
    await page.locator(".cal-repeat select").selectOption("count");
    expect(await page.getByLabel("반복 횟수").inputValue()).toBe("10");
    await screenshot(page, "work-calendar-editor");
    await page.getByRole("button", { name: "저장" }).click();
    await page.waitForSelector(".cal-editor", { state: "detached" });
    const post = (await apiCalls(page)).find((c) => c.args.method === "POST" && c.args.path === "/events");
    expect(post?.args.body?.recurrence).toEqual({ freq: "weekly", interval: 2, by_weekday: [2], until: null, count: 10 });

    await page.dragAndDrop('.cal-day[data-day="2026-02-10"] .cal-item:has-text("점심 약속")', '.cal-day[data-day="2026-02-12"]');
    await page.waitForSelector('.cal-day[data-day="2026-02-12"] .cal-item:has-text("점심 약속")');
    const patch = (await apiCalls(page)).find((c) => c.args.method === "PATCH" && c.args.path === "/events/ev-lunch");
    expect(patch?.args.body?.event).toMatchObject({ starts_at: "2026-02-12T03:30:00.000Z", ends_at: "2026-02-12T04:30:00.000Z" });
    expect(await page.locator(".cal-drag-hint").count()).toBe(0);
  });
});

/** A new document of `form` with its title; for leave forms also the kind, one approver and the loaded preview. */
async function compose(page: Page, form: string, title: string, leaveKind?: string) {
  await page.getByRole("button", { name: "새 문서" }).click();
  await page.getByRole("button", { name: form }).click();
  await page.locator(".ap-compose input").first().fill(title);
  if (!leaveKind) return;
  await page.locator(".ap-leave select").first().selectOption(leaveKind);
  await pickApprover(page, "이지우");
  await page.waitForSelector(".ap-leave-preview");
}

async function pickApprover(page: Page, name: string) {
  const role = page.locator('.ap-role[data-role="approvers"]');
  await role.locator("input").fill(name);
  await role.getByRole("button", { name, exact: true }).click();
}

describe("approvals", () => {
  it("a half day sends start = end and an over-balance request is refused", async () => {
    const page = await open("view=approvals&reset=1");
    await page.getByRole("button", { name: "새 문서" }).click();
    await page.getByRole("button", { name: "휴가 신청서" }).click();
    await page.locator(".ap-compose input").first().fill("반차 신청");
    const kind = page.locator(".ap-leave select").first();
    await kind.selectOption("annual");
    await page.locator(".ap-leave input[type=date]").nth(0).fill("2026-02-16");
    await page.locator(".ap-leave input[type=date]").nth(1).fill("2026-02-20");
    await page.waitForSelector(".ap-leave-preview .over");
    await pickApprover(page, "이지우");
    await page.getByRole("button", { name: "상신", exact: true }).click();
    expect(await page.textContent(".ap-compose")).toContain("사용 가능한 휴가보다 많이 신청했습니다.");
    await kind.selectOption("am");
    await page.waitForSelector(".ap-leave-preview p:not(.over)");
    await screenshot(page, "work-leave-rules");
    await page.getByRole("button", { name: "상신", exact: true }).click();
    await page.waitForSelector(".ap-doc");
    const post = (await apiCalls(page)).find((c) => c.args.method === "POST" && c.args.path === "/approvals/documents");
    expect(post?.args.body?.leave).toEqual({ kind: "am", start: "2026-02-16", end: "2026-02-16" });
  });

  it("asks for the leave kind's own fields and sends them after the form's", async () => {
    const page = await open("view=approvals&reset=1");
    await compose(page, "휴가 신청서", "경조 휴가", "family");
    await page.getByRole("button", { name: "상신", exact: true }).click();
    expect(await page.textContent(".ap-compose")).toContain("필수 항목을 입력하세요.");
    await page.getByLabel("경조 사유 *").selectOption("자녀 결혼");
    await page.getByRole("button", { name: "상신", exact: true }).click();
    await page.waitForSelector(".ap-doc");
    const post = (await apiCalls(page)).find((c) => c.args.method === "POST" && c.args.path === "/approvals/documents");
    expect(post?.args.body).toMatchObject({ values: ["자녀 결혼"], leave: { kind: "family" } });
  });

  it("passes two approvers in turn, showing the buttons only to the one whose turn it is", async () => {
    const page = await open("view=approvals&reset=1");
    await page.getByRole("button", { name: "새 문서" }).click();
    await page.getByRole("button", { name: "업무 협조 요청" }).click();
    await page.locator(".ap-compose input").first().fill("서버 증설 협조");
    await page.getByLabel("요청 부서 *").fill("인프라팀");
    await pickApprover(page, "이지우");
    await pickApprover(page, "박민준");
    await page.getByRole("button", { name: "상신", exact: true }).click();
    await page.waitForSelector(".ap-doc");
    expect(await page.getByRole("button", { name: "승인" }).count()).toBe(0);
    const doc = async (me: number) => {
      await open(`view=approvals&me=${me}`, page);
      await page.getByRole("button", { name: "전체 문서" }).click();
      await page.getByRole("button", { name: "서버 증설 협조" }).click();
      await page.waitForSelector(".ap-history");
    };
    await doc(3);
    expect(await page.locator(".ap-actions button").count()).toBe(0);
    await doc(2);
    await screenshot(page, "work-approval-first");
    await page.getByRole("button", { name: "승인", exact: true }).click();
    await page.waitForSelector('.ap-history li[data-state="current"]:has-text("박민준")');
    expect(await page.locator(".ap-actions button").count()).toBe(0);
    await doc(3);
    await page.getByRole("button", { name: "최종 승인" }).click();
    await page.waitForSelector(".ap-status.approved");
    await screenshot(page, "work-approval-done");
  });

  it("reads a receipt photo with the OCR worker into the quick expense document", async () => {
    const page = await open("view=approvals&reset=1");
    await page.getByRole("button", { name: "빠른 지출결의" }).click();
    expect(await page.locator(".ap-compose input").first().inputValue()).toBe("지출결의서 · 2026-02-10");
    await page.setInputFiles(".receipts input[type=file]", join(fixturesDir, "receipt.jpg"));
    await page.waitForSelector('.receipt-list li[data-status="read"]', { timeout: 60_000 });
    expect(await page.getByLabel("금액(원)", { exact: true }).inputValue()).toBe("12000");
    expect(await page.getByLabel("총액(원) *").inputValue()).toBe("12000");
    expect(await page.textContent(".receipt-total")).toContain("12,000원 (일만이천원)");
    await screenshot(page, "work-receipt");
  }, 90_000);
});

describe("approval lines and leave", () => {
  it("applies a saved line per role, picks from the organisation tree and checks added rows", async () => {
    const page = await open("view=approvals&reset=1");
    await page.getByRole("tab", { name: "결재선" }).click();
    await page.getByPlaceholder("예) 팀장 → 본부장").fill("팀장 → 본부장");
    await pickApprover(page, "이지우");
    await pickApprover(page, "박민준");
    const recipients = page.locator('.ap-role[data-role="recipients"]');
    await recipients.locator("input").fill("최서연");
    await recipients.getByRole("button", { name: "최서연", exact: true }).click();
    await page.getByRole("button", { name: "저장", exact: true }).click();
    await page.waitForSelector('.ap-lines li:has-text("팀장 → 본부장")');

    await page.getByRole("tab", { name: "결재함" }).click();
    await compose(page, "업무 협조 요청", "화면 시안 검토");
    await page.getByLabel("요청 부서 *").fill("개발팀");
    await page.getByLabel("내 결재선").selectOption({ label: "팀장 → 본부장" });
    await page.getByRole("button", { name: "결재자만 불러오기" }).click();
    const names = (role: string) => page.locator(`.ap-role[data-role="${role}"] ol > li`).allTextContents();
    expect(await names("approvers")).toEqual(["이지우×", "박민준×"]);
    expect(await names("recipients")).toEqual([]);
    const executors = page.locator('.ap-role[data-role="executors"]');
    await executors.getByRole("button", { name: "조직도" }).click();
    await executors.getByRole("button", { name: "최서연 · 디자이너" }).click();
    expect(await names("executors")).toEqual(["최서연×"]);
    await page.getByRole("button", { name: "행 추가" }).click();
    await screenshot(page, "work-approval-lines");
    await page.getByRole("button", { name: "상신", exact: true }).click();
    expect(await page.textContent(".ap-compose")).toContain("추가한 행에 값을 입력하세요.");
    await page.getByLabel("요청 부서 (2행)").fill("디자인팀");
    await page.getByRole("button", { name: "상신", exact: true }).click();
    await page.waitForSelector(".ap-doc");
    const post = (await apiCalls(page)).find((c) => c.args.method === "POST" && c.args.path === "/approvals/documents");
    expect(post?.args.body).toMatchObject({ additional_rows: [{ "요청 부서": "디자인팀" }], executors: [expect.stringMatching(/04$/)] });
    expect(await page.textContent(".ap-rows-table")).toContain("디자인팀");
    await page.emulateMedia({ media: "print" });
    expect(await page.textContent(".ap-print h1")).toBe("업 무 협 조 전");
    await screenshot(page, "work-approval-print");
    await page.emulateMedia({ media: "screen" });
  });

  it("asks an evidence form for its file, except for a re-application for the same pregnancy", async () => {
    const page = await open("view=approvals&reset=1");
    await compose(page, "태아 검진 신청", "태아 검진", "prenatal");
    await page.getByRole("button", { name: "상신", exact: true }).click();
    expect(await page.textContent(".ap-compose")).toContain("증빙 파일을 첨부하세요.");
    await page.setInputFiles('.ap-compose input[type=file]', { name: "메모.txt", mimeType: "text/plain", buffer: Buffer.from("x") });
    expect(await page.textContent(".ap-compose")).toContain("PDF, PNG, JPG 파일만 첨부할 수 있습니다.");
    await page.setInputFiles('.ap-compose input[type=file]', join(fixturesDir, "receipt.jpg"));
    await page.getByText("receipt.jpg").waitFor();
    await screenshot(page, "work-approval-evidence");
    await page.getByLabel("같은 임신에 대한 재신청").check();
    await page.getByRole("button", { name: "상신", exact: true }).click();
    await page.waitForSelector(".ap-doc");
    const post = (await apiCalls(page)).find((c) => c.args.method === "POST" && c.args.path === "/approvals/documents");
    expect(post?.args.body).toMatchObject({ same_pregnancy: true, leave: { kind: "prenatal" } });
    expect(String(post?.args.body?.evidence).slice(0, 4)).toBe("/9j/");
  });

  it("shows my leave with its service year and grant history, and a common bulk value", async () => {
    const page = await open("view=approvals&reset=1");
    await page.getByRole("tab", { name: "연차 관리" }).click();
    await page.waitForSelector(".ap-my-leave");
    const mine = await page.textContent(".ap-my-leave");
    expect(mine).toContain("5년 · 2026-05-17 ~ 2027-05-16");
    expect(mine).toContain("사용 가능11일");
    expect(mine).toContain("2026년 연차 정기 부여");
    await screenshot(page, "work-my-leave");
    await page.getByRole("tab", { name: "직원별 연차" }).click();
    await page.getByRole("button", { name: "2026년 연차 일괄 부여" }).click();
    await page.getByLabel("동일 일수").fill("10");
    await page.getByRole("button", { name: "동일 일수 적용" }).click();
    expect(await page.textContent(".modal")).toContain("2명의 부여 일수가 줄어듭니다.");
    await page.locator(".modal").getByRole("button", { name: "부여", exact: true }).click();
    await page.waitForSelector(".modal", { state: "detached" });
    const put = (await apiCalls(page)).find((c) => c.args.method === "PUT" && c.args.path === "/approvals/leave");
    expect(put?.args.body).toMatchObject({ year: 2026, reason: "2026년 연차 정기 부여" });
    expect((put?.args.body?.items as unknown[]).length).toBe(3);
    await page.getByRole("row", { name: /이지우/ }).getByRole("button", { name: "이력" }).click();
    expect(await page.textContent(".ap-grants")).toContain("15일 → 10일");
    await screenshot(page, "work-grant-history");
  });
});

describe("AI and documents", () => {
  it("polls an AI job to its answer, and shows a failed start", async () => {
    const page = await open("panel=ai&reset=1");
    await page.getByRole("tab", { name: "회사 전체" }).click();
    await page.getByRole("button", { name: "결제 모듈 배포는 누구에게 물어보면 돼?" }).click();
    await page.waitForSelector('.ai-answer[data-status="done"]');
    expect(await page.textContent(".ai-answer")).toContain("회의 일정은 매주 월요일 오전 10시입니다.");
    await screenshot(page, "work-ai-job");
    const jobs = (await apiCalls(page)).filter((c) => c.args.path.startsWith("/ai/jobs/"));
    expect(jobs.length).toBe(3);
    await page.evaluate(() => (window as unknown as { __failNextJob: () => void }).__failNextJob());
    await page.locator(".ai-input textarea").fill("다음 질문");
    await page.keyboard.press("Enter");
    await page.waitForSelector(".ai-error");
    expect(await page.textContent(".ai-error")).toBe("AI 응답이 실패했습니다");
  });

  it("writes a notice with a table, saves it and reads it back", async () => {
    const page = await open("view=notices&reset=1");
    await page.getByRole("button", { name: "공지 등록" }).click();
    await page.getByLabel("제목", { exact: true }).fill("2월 당직표");
    await page.waitForSelector(".ProseMirror");
    await page.getByRole("button", { name: "표 삽입" }).click();
    await page.getByRole("button", { name: "표 만들기" }).click();
    await page.locator(".ProseMirror th").first().click();
    await page.keyboard.type("이름");
    await page.locator(".ProseMirror td").first().click();
    await page.keyboard.type("김하늘");
    await screenshot(page, "work-notice-editor");
    await page.getByRole("button", { name: "저장" }).click();
    await page.waitForSelector(".notice-read table");
    const post = (await apiCalls(page)).find((c) => c.args.method === "POST" && c.args.path === "/notices");
    expect(String(post?.args.body?.body)).toMatch(/\|\s*이름\s*\|/);
    expect(await page.textContent(".notice-read table")).toContain("김하늘");
    await screenshot(page, "work-notice-read");
  });

  it("uploads a legacy .doc to the library with its text read on this device", async () => {
    const page = await open("view=library&reset=1");
    await page.getByRole("button", { name: "자료 등록" }).click();
    await page.setInputFiles(".library-register input[type=file]", join(fixturesDir, "word.doc"));
    await page.getByRole("button", { name: "등록", exact: true }).click();
    await page.waitForSelector('.library-register li[data-state="done"]', { timeout: 30_000 });
    const post = (await apiCalls(page)).find((c) => c.args.method === "POST" && c.args.path === "/ai/knowledge");
    expect(String(post?.args.body?.legacy_text)).toContain("분기 보고서 초안");
    await page.getByRole("button", { name: "닫기" }).click();
    await page.getByRole("button", { name: "word" }).click();
    await page.waitForSelector(".library-content");
    expect(await page.textContent(".library-content")).toContain("회의는 목요일 오후 세 시에 열립니다.");
    await screenshot(page, "work-library-doc");
  }, 60_000);
});
