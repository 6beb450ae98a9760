// The sidebar on the built page with every REST request answered by the dev server (its own
// sealed test client), checked against what the server recorded (`GET /requests`).
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import ready from "../data/ready.json";
import { screenshot, type AppPage } from "../support/browser";
import { browserSuite } from "../support/browser_suite";
import { signedIn } from "../support/signed_in";
import { Ids } from "../support/state_fixture";
import { devAnswer, startDevServer, type DevClient as Client, type DevSignedIn as SignedIn } from "../support/devserver_page";

let dev: SignedIn;
beforeAll(async () => {
  dev = await startDevServer();
}, 60_000);
afterAll(async () => dev?.fx.stop());

const start = browserSuite(
  { build_info: { ok: { version: "1.4.0", default_server: "https://127.0.0.1:8443", update_server: null } }, ...signedIn },
  async (app) => {
    await app.page.setViewportSize({ width: 1280, height: 860 });
    app.page.setDefaultTimeout(8_000);
  },
);

/** Every "api_call" of the page goes to the dev server as `who`. */
async function relay(app: AppPage, who: Client) {
  await app.page.exposeFunction("__devApi", devAnswer(who));
  await app.page.evaluate(() => {
    const w = window as unknown as { __qzFake: { answer: (n: string, r: unknown) => void }; __devApi: (a: unknown) => Promise<unknown> };
    w.__qzFake.answer("api_call", (c: { args: unknown }) => w.__devApi(c.args));
  });
}

type Recorded = { method: string; target: string; body: unknown; status: number };
const sidebarRequests = async (): Promise<string[]> =>
  ((await dev.fx.control("GET", "/requests")) as Recorded[])
    .filter((r) => /\/(users\/@me\/sections|channels\/[^/]+\/(members\/@me|placement)|channels\/browse|notices\/unread|approvals\/status)/.test(r.target))
    .map((r) => `${r.method} ${r.target.replace(/^\/api\/v1/, "")} ${r.status}`);

async function enter(app: AppPage, channels: unknown[]) {
  await app.emit("gateway://status", "connected");
  await app.emit("gateway://event", { t: "ready", d: { ...structuredClone(ready), channels } });
  await app.page.locator(".sidebar .channel-row", { hasText: "일반" }).first().waitFor();
}

describe("sidebar against the dev server", () => {
  it("sections, a section move, leaving a section, badges and the browser's join and leave", async () => {
    const unread = ((await dev.admin.sealed("GET", "/notices/unread")).json as { count: number }).count;
    const channels = (await dev.admin.sealed("GET", "/channels")).json as unknown[];
    await dev.fx.control("POST", "/requests/clear");
    const app = await start({});
    await relay(app, dev.admin);
    await enter(app, channels);
    const { page } = app;
    await expect.poll(() => page.locator(".sidebar-nav .nav-badge").first().textContent()).toBe(String(unread));

    // Menu buttons show on hover.
    await page.locator('[data-section="general"] .section-header').hover();
    await page.getByRole("button", { name: "채널 메뉴" }).click();
    await page.locator(".menu-item", { hasText: "섹션 만들기…" }).click();
    await page.getByPlaceholder("예: 프로젝트, 팀, 외부 협력").fill("프로젝트");
    await page.getByRole("button", { name: "만들기", exact: true }).click();
    await page.locator(".section-title", { hasText: "프로젝트" }).waitFor();

    await page.locator(".channel-row", { hasText: "일반" }).first().click({ button: "right" });
    await page.locator(".menu-item", { hasText: "섹션으로 이동" }).click();
    await page.locator(".menu-item", { hasText: "프로젝트" }).click();
    await page.locator('[data-section^="section:"] .channel-row', { hasText: "일반" }).waitFor();
    const general = ((await dev.admin.sealed("GET", "/channels")).json as { id: string; membership: { section_id: string | null } }[]).find((c) => c.id === Ids.general);
    expect(general?.membership.section_id).toMatch(/^[0-9a-f-]{36}$/);
    await screenshot(page, "sidebar-dev-section");

    await page.locator('[data-section^="section:"] .section-header').hover();
    await page.getByRole("button", { name: "프로젝트 메뉴" }).click();
    await page.locator(".menu-item", { hasText: "섹션 삭제" }).click();
    await expect.poll(() => page.locator(".section-title").allTextContents()).not.toContain("프로젝트");

    await page.locator(".sidebar-nav .channel-row", { hasText: "채널 탐색" }).click();
    const random = page.locator(".browser-row", { hasText: "잡담" });
    await random.getByRole("button", { name: "참여" }).click();
    await random.getByRole("button", { name: "나가기" }).waitFor();
    await screenshot(page, "sidebar-dev-browser");
    await random.getByRole("button", { name: "나가기" }).click();
    await random.getByRole("button", { name: "참여" }).waitFor();

    const id = general?.membership.section_id;
    const recorded = await sidebarRequests();
    // The two badge loads at start run side by side, so either may be recorded first.
    expect(recorded.slice(0, 2).sort()).toEqual(["GET /approvals/status 200", "GET /notices/unread 200"]);
    expect(recorded.slice(2, 9)).toEqual([
      "POST /users/@me/sections 200",
      `PATCH /channels/${Ids.general}/members/@me 200`,
      `DELETE /users/@me/sections/${id} 204`,
      "GET /channels/browse 200",
      `PUT /channels/${Ids.random}/members/@me 200`,
      "GET /channels/browse 200",
      `DELETE /channels/${Ids.random}/members/@me 204`,
    ]);
  });

  it("seeded channels turn folders on; the bulk manager mutes two, one by one; the online panel lists a colleague", async () => {
    await dev.fx.control("POST", "/seed/channels", { count: 30 });
    await dev.fx.control("POST", "/requests/clear");
    const app = await start({});
    await relay(app, dev.admin);
    await enter(app, (await dev.admin.sealed("GET", "/channels")).json as unknown[]);
    const { page } = app;
    await page.locator(".section-title", { hasText: "일반 채널" }).waitFor();
    await page.locator(".channel-row.bulk").click();
    await page.locator(".bulk-manager [role=tab]", { hasText: "참여 중인 채널" }).waitFor();
    await page.getByLabel("채널 이름 검색").fill("채널-000");
    await page.locator(".bulk-body .bulk-row").first().waitFor();
    await screenshot(page, "sidebar-dev-bulk");
    const rows = page.locator(".bulk-body .bulk-row");
    await rows.nth(0).locator("input").check();
    await rows.nth(1).locator("input").check();
    await page.getByLabel("작업 선택").selectOption("mute");
    await page.getByRole("button", { name: "적용" }).click();
    await page.locator(".bulk-outcome", { hasText: "2개 처리 완료" }).waitFor();
    await screenshot(page, "sidebar-dev-bulk-done");
    const patches = (await sidebarRequests()).filter((r) => r.startsWith("PATCH"));
    expect(patches).toHaveLength(2);

    await page.locator(".bulk-manager [role=tab]", { hasText: "자동 정리 설정" }).click();
    await screenshot(page, "sidebar-dev-bulk-settings");
    await page.keyboard.press("Escape");

    await app.emit("gateway://event", { t: "presence_devices", d: { devices: { [Ids.jiwoo]: ["mobile", "desktop"] }, auto_away: [] } });
    await page.locator(".top-online").click();
    await page.locator(".online-row", { hasText: "이지우" }).waitFor();
    expect(await page.locator(".online-row .line2").first().textContent()).toMatch(/^모바일 우선 · /);
    await screenshot(page, "sidebar-dev-online");
  });
});
