// The administration and personal screens on their harness in chromium, under the shell's
// policy, with the fake native side: tabs by permission, registration, employment rules,
// grid paste refusals, organisation drag and drop, role locks and the show-once key.
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { fakeScript } from "../support/fake_script";
import { launchBrowser, newPage, outputDir, screenshot, watchPage, webRoot, type BrowserSession } from "../support/browser";
import { Ids } from "../support/state_fixture";
import { buildHarness, serveHarness } from "../harness/build";

let server: Awaited<ReturnType<typeof serveHarness>>;
let session: BrowserSession;
let pages: { page: Page; seen: Awaited<ReturnType<typeof watchPage>> }[] = [];

beforeAll(async () => {
  const root = await buildHarness(join(webRoot, "tests/admin/harness"), join(outputDir, "admin-harness"));
  server = await serveHarness(root, join(webRoot, "tests/data"));
  session = await launchBrowser();
}, 120_000);
afterAll(async () => {
  await session?.close();
  await server?.close();
});
afterEach(async () => {
  for (const p of pages) {
    expect(p.seen.violations, "content security policy").toEqual([]);
    expect(p.seen.errors, "page errors").toEqual([]);
    await p.page.context().close();
  }
  pages = [];
});

const bit = (n: number) => 2 ** n;
const P = { ADMINISTRATOR: 0, MANAGE_ROLES: 2, MANAGE_USERS: 3, MANAGE_ORG: 7, MANAGE_SERVER: 9, SEND_MESSAGES: 11, USE_MCP: 33 };
const all = 2 ** 35 - 1;

interface Open {
  perms?: number;
  invisible?: boolean;
  modal?: unknown;
  panel?: unknown;
  api?: Record<string, unknown>;
  native?: Record<string, unknown>;
  clock?: string;
}

async function open(o: Open): Promise<Page> {
  const page = await newPage(session);
  const seen = await watchPage(page);
  pages.push({ page, seen });
  if (o.clock) await page.clock.install({ time: new Date(o.clock) });
  await page.addInitScript({ content: await fakeScript() });
  await page.addInitScript(
    ([api, native]) => {
      const w = window as unknown as { __api: unknown; __qzFake: { answer(n: string, a: unknown): void } };
      w.__api = api;
      for (const [name, answer] of Object.entries(native)) w.__qzFake.answer(name, answer);
    },
    [o.api ?? {}, o.native ?? {}] as const,
  );
  const q = new URLSearchParams();
  q.set("perms", String(o.perms ?? all));
  if (o.modal) q.set("modal", JSON.stringify(o.modal));
  if (o.panel) q.set("panel", JSON.stringify(o.panel));
  if (o.invisible) q.set("invisible", "1");
  await page.goto(`${server.origin}/?${q}`);
  return page;
}

const apiCalls = (page: Page) => page.evaluate(() => (window as unknown as { __apiCalls: { method: string; path: string; query: unknown; body: unknown }[] }).__apiCalls);
const nativeCalls = (page: Page, name: string) =>
  page.evaluate((n) => (window as unknown as { __qzFake: { calls: { name: string; args: Record<string, unknown> }[] } }).__qzFake.calls.filter((c) => c.name === n).map((c) => c.args), name);

const records = [
  { id: Ids.admin, hire_date: "2015-03-02", resignation_date: null, is_disabled: false },
  { id: Ids.jiwoo, hire_date: "2020-03-02", resignation_date: null, is_disabled: false },
  { id: Ids.minjun, hire_date: "2022-07-01", resignation_date: null, is_disabled: false },
  { id: "5f0e3c2a-8b41-4d7e-9a10-000000000004", hire_date: null, resignation_date: null, is_disabled: false },
];

describe("administration dialog", () => {
  it.each([
    ["only MANAGE_SERVER", bit(P.MANAGE_SERVER), ["서버 설정"]],
    ["MANAGE_ROLES", bit(P.MANAGE_ROLES), ["사원관리", "역할"]],
    ["an administrator", all, ["사원관리", "역할", "사용자 그룹", "조직도", "앱", "저장소 승인", "채팅 신고", "서버 설정"]],
  ])("shows the tabs of %s", async (_name, perms, tabs) => {
    const page = await open({ perms, modal: { kind: "admin" }, api: { "GET /admin/settings/p2p-relay": { mode: "auto", max_file_mb: 0, max_concurrent: 20, max_total_mbps: 0, active: 1, transfers: 1234, bytes: 5_000_000, since: "2026-12-31T00:00:00Z" } } });
    await page.waitForSelector(".admin-tabs");
    expect(await page.locator(".admin-tabs [role=tab]").allTextContents()).toEqual(tabs);
    if (tabs.length === 1) await page.waitForSelector(".server-settings");
    await screenshot(page, `admin-tabs-${tabs.length}`);
  });

  it("registers a person with only the filled optional values", async () => {
    const created = { user: { id: "new-1", username: "newbie", display_name: "신입" }, role_ids: [], online: false, profile: {} };
    const page = await open({ modal: { kind: "admin", tab: "members" }, api: { "GET /admin/employment": records }, native: { create_user: { ok: created } } });
    await page.getByRole("button", { name: "+ 입사 등록" }).click();
    const form = page.locator(".staff-register");
    await form.getByLabel("이름", { exact: true }).fill(" 신입 ");
    await form.getByLabel("아이디 (영문)").fill("newbie");
    await form.getByLabel("이메일").fill("new@kelvo.test");
    await form.getByLabel(/임시 비밀번호/).fill("abc12345");
    await form.getByLabel("휴대전화 번호 (선택)").fill(" 010-9999-0000 ");
    await screenshot(page, "admin-registration");
    await form.getByRole("button", { name: "입사 등록" }).click();
    await page.getByText("신입 계정을 만들었습니다. 초기 비밀번호를 전달해 주세요.").waitFor();
    expect(await nativeCalls(page, "create_user")).toEqual([
      { req: { email: "new@kelvo.test", username: "newbie", display_name: "신입", password: "abc12345", temporary_password: true, mobile: "010-9999-0000" } },
    ]);
    expect(await page.getByLabel("사원 검색").inputValue()).toBe("newbie");
    expect(await form.getByLabel(/임시 비밀번호/).inputValue()).toBe("");
  });

  it("at 23:30 UTC counts the next day as today in the employment editor", async () => {
    const page = await open({ clock: "2026-12-31T23:30:00Z", modal: { kind: "admin", tab: "members" }, api: { "GET /admin/employment": records } });
    await page.locator(".staff-row", { hasText: "이지우" }).click();
    const editor = page.locator(".employment");
    await editor.getByLabel("재직 상태").selectOption("퇴사");
    const resign = editor.getByLabel("퇴사일");
    expect(await resign.inputValue()).toBe("2027-01-01");
    expect(await resign.getAttribute("max")).toBe("2027-01-01");
    await editor.getByRole("button", { name: "퇴사 처리" }).click();
    await editor.getByText("이지우 님의 상태를 변경할까요? (퇴사 처리 · 2027-01-01)").waitFor();
    await screenshot(page, "admin-employment");
    await editor.getByRole("button", { name: "퇴사 처리 확정" }).click();
    await page.waitForFunction(() => (window as unknown as { __apiCalls: { method: string }[] }).__apiCalls.some((c) => c.method === "PUT"));
    const put = (await apiCalls(page)).find((c) => c.method === "PUT");
    expect(put?.path).toBe(`/admin/employment/${Ids.jiwoo}`);
    expect(put?.body).toEqual({ previous: records[1], next: { id: Ids.jiwoo, hire_date: "2020-03-02", resignation_date: "2027-01-01", is_disabled: true }, rehire: false });
  });

  it("refuses grid pastes past the edge or into a unit's department", async () => {
    const page = await open({ modal: { kind: "admin", tab: "members" }, api: { "GET /admin/employment": records } });
    await page.getByRole("button", { name: "일괄 수정" }).click();
    await page.waitForSelector(".staff-grid");
    const paste = (label: string, text: string) =>
      page.getByLabel(label).evaluate((el, t) => {
        const data = new DataTransfer();
        data.setData("text/plain", t);
        el.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
      }, text);
    await paste("jiwoo 이름", "가\t나\t다");
    await page.getByText("표 범위를 벗어나 붙여넣지 않았습니다. 시작 셀과 행·열 수를 확인하세요.").waitFor();
    await paste("jiwoo 이름", "새이름\t영업팀");
    await page.getByText("@jiwoo 부서는 조직도에서만 변경할 수 있어 붙여넣지 않았습니다.").waitFor();
    expect(await page.getByLabel("jiwoo 이름").inputValue()).toBe("이지우");
    await paste("jiwoo 직급", "과장\t20240230");
    await page.getByText("@jiwoo 입사일을 확인하세요. 예) 20240301").waitFor();
    expect(await page.locator("td.changed").count()).toBe(2);
    await screenshot(page, "admin-grid");
  });

  it("locks the bits a role editor lacks", async () => {
    const perms = bit(P.MANAGE_ROLES) + bit(P.SEND_MESSAGES) + bit(P.USE_MCP);
    const page = await open({ perms, modal: { kind: "admin", tab: "roles" } });
    await page.getByRole("button", { name: "팀장" }).click();
    const check = (label: string) => page.locator(".perm-check", { hasText: label }).first().locator("input");
    expect(await check("관리자").isDisabled()).toBe(true);
    expect(await check("계정 관리").isDisabled()).toBe(true);
    expect(await check("AI 도구 연결 (MCP)").isDisabled()).toBe(false);
    // A bit the role already holds can be taken away though the editor lacks it.
    expect(await check("채널 관리").isDisabled()).toBe(false);
    expect(await page.locator(".perm-check.locked").count()).toBeGreaterThan(20);
    await screenshot(page, "admin-roles");
  });
});

describe("organisation editor", () => {
  async function dragRow(page: Page, from: string, to: string, ratio: number, release = true) {
    const a = await page.locator(`.org-row[data-unit="${from}"] .org-name`).boundingBox();
    const b = await page.locator(`.org-row[data-unit="${to}"]`).boundingBox();
    if (!a || !b) throw new Error("rows not shown");
    await page.mouse.move(a.x + 5, a.y + a.height / 2);
    await page.mouse.down();
    await page.mouse.move(a.x + 15, a.y + a.height / 2 + 10, { steps: 3 });
    await page.mouse.move(b.x + b.width / 2, b.y + b.height * ratio, { steps: 5 });
    if (release) await page.mouse.up();
  }

  it("sends the drop bodies and refuses a unit onto its own child", async () => {
    const page = await open({ modal: { kind: "admin", tab: "org" } });
    await page.getByRole("button", { name: "모두 펼치기" }).click();
    await dragRow(page, "u-app", "u-sales", 0.5);
    await dragRow(page, "u-sales", "u-web", 0.1);
    await dragRow(page, "u-dev", "u-web", 0.5, false);
    expect(await page.locator('.org-row[data-unit="u-web"]').getAttribute("class")).toContain("drop-deny");
    await screenshot(page, "org-drop-deny");
    await page.mouse.up();
    await page.waitForFunction(() => (window as unknown as { __apiCalls: unknown[] }).__apiCalls.length >= 2);
    const calls = (await apiCalls(page)).map((c) => [c.method, c.path, c.body]);
    expect(calls).toEqual([
      ["PATCH", "/org/units/u-app", { parent_id: "u-sales" }],
      ["PATCH", "/org/units/u-sales", { parent_id: "u-dev", position: 0 }],
    ]);
    await screenshot(page, "org-editor");
  });

  it("the directory groups people by unit and finds a phone by its digits", async () => {
    const page = await open({ panel: { kind: "org" } });
    await page.waitForSelector(".org-directory");
    await screenshot(page, "org-directory");
    await page.getByTitle("본사 부서 그룹 만들기").click();
    await page.getByRole("dialog", { name: "부서 그룹 만들기" }).waitFor();
    await page.getByLabel("조직도 검색").fill("1234 5678");
    expect(await page.locator(".org-person .org-person-name").allTextContents()).toEqual([" 이지우"]);
  });
});

describe("personal AI-tool keys", () => {
  it("shows the issued key once, with a quoted command line, and keeps it out of storage", async () => {
    const page = await open({
      modal: { kind: "personalMcp" },
      api: { "GET /users/@me/mcp": { enabled: false, admin: false, integrations: false, keys: [] }, "POST /users/@me/mcp": { token: "key-'x'" } },
    });
    await page.getByRole("button", { name: "개인 키 발급" }).click();
    const boxes = page.locator(".show-once input");
    await boxes.first().waitFor();
    expect(await boxes.first().inputValue()).toBe("key-'x'");
    expect(await boxes.nth(1).inputValue()).toContain(`'Authorization: Bearer key-'\\''x'\\'''`);
    const post = (await apiCalls(page)).find((c) => c.method === "POST");
    expect(post?.query).toEqual({ integrations: false, admin: false });
    await screenshot(page, "mcp-issued");
    expect(await page.evaluate(() => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }))).not.toContain("key-");
    await page.getByRole("button", { name: "닫기" }).click();
    expect(await page.locator(".show-once").count()).toBe(0);
  });

  it("keeps the inputs when the answer has no key", async () => {
    const page = await open({
      perms: all,
      modal: { kind: "personalMcp" },
      api: { "GET /users/@me/mcp": { enabled: false, admin: false, integrations: false, keys: [] }, "POST /users/@me/mcp": {} },
    });
    await page.getByLabel("웹훅·저장소 연동 관리 허용").check();
    await page.getByRole("button", { name: "개인 키 발급" }).click();
    await page.locator(".mcp-modal .error-text").waitFor();
    expect(await page.getByLabel("웹훅·저장소 연동 관리 허용").isChecked()).toBe(true);
    expect(await page.locator(".show-once").count()).toBe(0);
  });
});

describe("own status, photo and panel", () => {
  it("a preset sets its emoji, text and expiry", async () => {
    const page = await open({ clock: "2026-12-31T01:00:00Z", modal: { kind: "status" } });
    await page.getByRole("button", { name: /회의 중/ }).click();
    await page.getByRole("button", { name: "저장" }).click();
    await page.waitForFunction(() => (window as unknown as { __apiCalls: unknown[] }).__apiCalls.length > 0);
    const [put] = await apiCalls(page);
    const body = put?.body as { emoji: string; text: string; expires_at: string };
    expect([put?.method, put?.path, body.emoji, body.text]).toEqual(["PUT", "/users/@me/status", "📅", "회의 중"]);
    expect(Math.abs(Date.parse(body.expires_at) - Date.parse("2026-12-31T02:00:00Z"))).toBeLessThan(60_000);
  });

  it("refuses a 20 MB picture before reading it", async () => {
    const page = await open({ modal: { kind: "profileEdit" } });
    await page.getByLabel("프로필 사진 파일").setInputFiles({ name: "big.png", mimeType: "image/png", buffer: Buffer.alloc(20 * 1024 * 1024) });
    await page.getByText("15MB 이하의 사진을 선택해 주세요.").waitFor();
    await page.getByLabel("프로필 사진 파일").setInputFiles({ name: "a.gif", mimeType: "image/gif", buffer: Buffer.alloc(10) });
    await page.getByText("JPG, PNG 또는 WebP 사진을 선택해 주세요.").waitFor();
    await screenshot(page, "me-profile-edit");
  });

  it("while appearing offline the panel says so and the away toggle is disabled", async () => {
    const page = await open({ invisible: true });
    await page.locator(".user-panel").getByText("오프라인으로 표시 중").waitFor();
    await page.locator(".user-panel-button").click();
    expect(await page.getByRole("menuitem", { name: "나를 자리 비움으로 설정" }).isDisabled()).toBe(true);
    expect(await page.getByRole("menuitem", { name: "오프라인 표시 해제" }).count()).toBe(1);
    expect(await page.getByRole("menuitem", { name: "워크스페이스 관리" }).count()).toBe(1);
    await screenshot(page, "me-user-menu");
  });

  it.each([
    ["org-export", { modal: { kind: "orgExport", unitId: "u-dev" } }, ".org-export"],
    ["org-move-member", { modal: { kind: "moveMember", userId: Ids.jiwoo } }, ".move-member"],
    ["org-profile-card", { panel: { kind: "profile", userId: Ids.jiwoo } }, ".profile-card"],
    ["admin-manage-member", { modal: { kind: "manageMember", userId: Ids.minjun }, api: { "GET /admin/employment": records } }, ".employment"],
    ["admin-groups", { modal: { kind: "admin", tab: "groups" } }, ".split"],
    ["admin-reports", { modal: { kind: "admin", tab: "reports" }, api: { "GET /admin/message-reports": [{ id: "r1", reason: "spam", reporter: "이지우", created_at: "2026-12-30T01:00:00Z", author_name: "박민준", author_username: "minjun", source: "#잡담", sent_at: "2026-12-30T00:58:00Z", content: "무료 쿠폰", filenames: ["a.png"] }] } }, ".report-card"],
    ["me-dnd-schedule", { modal: { kind: "dndSchedule" } }, "input[type=time]"],
  ] as [string, Open, string][])("draws %s", async (name, o, selector) => {
    const page = await open(o);
    await page.waitForSelector(selector);
    await screenshot(page, name);
  });
});

// The same screens with "api_call" forwarded, sealed, to the seeded dev server as the admin.
describe("against the dev server", () => {
  type Answer = { status: number; json: unknown };
  type DevClient = { sealed(method: string, path: string, body?: unknown): Promise<Answer> };
  let fx: { stop(): Promise<void> } | null = null;
  let admin: DevClient;

  beforeAll(async () => {
    const fixture = join(webRoot, "../../../tools/devserver/dist/test/support/fixture.js");
    const mod = (await import(/* @vite-ignore */ fixture)) as { startSignedIn(): Promise<{ fx: { stop(): Promise<void> }; admin: DevClient }> };
    ({ fx, admin } = await mod.startSignedIn());
  }, 60_000);
  afterAll(async () => {
    await fx?.stop();
  });

  async function openDev(o: Open): Promise<Page> {
    const page = await newPage(session);
    const seen = await watchPage(page);
    pages.push({ page, seen });
    await page.exposeFunction("__devApi", async (method: string, path: string, query: Record<string, unknown> | null, body: unknown) => {
      const q = query ? new URLSearchParams(Object.entries(query).map(([k, v]) => [k, String(v)])).toString() : "";
      const a = await admin.sealed(method, q ? `${path}?${q}` : path, body === null ? undefined : body);
      if (a.status >= 400) return { err: a.json };
      return { ok: a.status === 204 ? null : a.json };
    });
    await page.addInitScript({ content: await fakeScript() });
    const q = new URLSearchParams();
    q.set("perms", String(all));
    if (o.modal) q.set("modal", JSON.stringify(o.modal));
    await page.goto(`${server.origin}/?${q}`);
    return page;
  }

  it("lists the seeded open reports and records a decision", async () => {
    const page = await openDev({ modal: { kind: "admin", tab: "reports" } });
    await page.locator(".report-card").nth(1).waitFor();
    expect(await page.locator(".report-card h4").allTextContents()).toEqual(["욕설·괴롭힘", "스팸·사기"]);
    await page.locator(".report-card").first().getByRole("button", { name: "반려" }).click();
    await page.getByRole("button", { name: "반려 확인" }).click();
    await page.getByText("신고를 ‘반려’로 기록했습니다.").waitFor();
    expect(await page.locator(".report-card").count()).toBe(1);
    await page.getByRole("button", { name: "처리 내역" }).click();
    await page.locator(".report-card").nth(1).waitFor();
    await screenshot(page, "dev-admin-reports");
  });

  it("saves employment and relay settings", async () => {
    const page = await openDev({ modal: { kind: "admin", tab: "members" } });
    await page.locator(".staff-row", { hasText: "박민준" }).click();
    const editor = page.locator(".employment");
    await editor.getByLabel("입사일").fill("2021-08-02");
    await editor.getByRole("button", { name: "인사정보 저장" }).click();
    await page.getByText("박민준 님의 인사정보를 저장했습니다. 현재 상태는 재직입니다.").waitFor();
    await screenshot(page, "dev-admin-members");

    await page.getByRole("tab", { name: "서버 설정" }).click();
    const concurrent = page.getByLabel("동시 전송 수");
    await concurrent.fill("700");
    expect(await concurrent.inputValue()).toBe("500");
    await page.getByRole("button", { name: "저장", exact: true }).click();
    await page.getByText("저장했습니다.").waitFor();
    const relay = await admin.sealed("GET", "/admin/settings/p2p-relay");
    expect((relay.json as { max_concurrent: number }).max_concurrent).toBe(500);
  });

  it("issues a personal key from the server", async () => {
    const page = await openDev({ modal: { kind: "personalMcp" } });
    await page.getByRole("button", { name: /키 새로 발급|개인 키 발급/ }).click();
    const key = page.locator(".show-once input").first();
    await key.waitFor();
    expect(await key.inputValue()).toMatch(/^qzm_/);
    await screenshot(page, "dev-mcp");
  });
});
