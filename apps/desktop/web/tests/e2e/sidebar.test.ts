// The sidebar and the conversation header on the built page with the scripted native side:
// sections and rows, the channel menu's requests, the details panel and leaving a conversation.
import { describe, expect, it } from "vitest";
import ready from "../data/ready.json";
import { screenshot, type AppPage } from "../support/browser";
import { browserSuite } from "../support/browser_suite";
import { signedIn } from "../support/signed_in";
import { Ids } from "../support/state_fixture";

const start = browserSuite(
  {
    build_info: { ok: { version: "1.4.0", default_server: "https://127.0.0.1:8443", update_server: null } },
    ...signedIn,
    "api_call GET /notices/unread": { ok: 120 },
    "api_call GET /approvals/status": { ok: { enabled: true, pending: 3 } },
  },
  async (app) => {
    await app.page.setViewportSize({ width: 1280, height: 820 });
    app.page.setDefaultTimeout(5_000);
  },
);

const section = { id: "5a5a5a5a-0000-4000-8000-000000000001", name: "프로젝트", position: 0 };

function payload() {
  const d = structuredClone(ready) as unknown as {
    channels: { id: string; membership?: Record<string, unknown> | null }[];
    reads: { channel_id: string; last_read_id: string | null; mention_count: number; unread_count: number }[];
    sections: unknown[];
  };
  d.sections = [section];
  const dev = d.channels.find((c) => c.id === Ids.dev);
  if (dev) dev.membership = { ...dev.membership, section_id: section.id };
  const notice = d.reads.find((r) => r.channel_id === Ids.notice);
  if (notice) Object.assign(notice, { last_read_id: null, mention_count: 2, unread_count: 5 });
  return d;
}

async function enter(app: AppPage) {
  await app.emit("gateway://status", "connected");
  await app.emit("gateway://event", { t: "ready", d: payload() });
  await app.page.locator(".sidebar .channel-row", { hasText: "일반" }).first().waitFor();
}

const rests = async (app: AppPage) => (await app.calls("api_call")).map((c) => `${String(c.args.method)} ${String(c.args.path)}`);

describe("sidebar", () => {
  it("sections, badges, the channel menu's PATCH and the section move", async () => {
    const app = await start({});
    await enter(app);
    const { page } = app;
    const titles = await page.locator(".section-title").allTextContents();
    expect(titles).toEqual(["프로젝트", "채널", "다이렉트 메시지", "음성 채널"]);
    expect(await page.locator('[data-section="section:' + section.id + '"] .channel-row').allTextContents()).toEqual(["🔒개발팀"]);
    expect(await page.locator(".channel-row.unread", { hasText: "공지사항" }).locator(".mention-badge").textContent()).toBe("2");
    await expect.poll(() => page.locator(".sidebar-nav .nav-badge").allTextContents()).toEqual(["99+", "3"]);
    await screenshot(page, "sidebar");

    const starred = { ...ready.channels.find((c) => c.id === Ids.general), membership: { starred: true } };
    await app.answer(`api_call PATCH /channels/${Ids.general}/members/@me`, { ok: starred });
    await page.locator(".channel-row", { hasText: "일반" }).first().click({ button: "right" });
    await page.locator(".menu").waitFor();
    await screenshot(page, "sidebar-channel-menu");
    await page.locator(".menu-item", { hasText: "즐겨찾기에 추가" }).click();
    await page.locator('[data-section="favorites"] .channel-row', { hasText: "일반" }).waitFor();
    const patch = (await app.calls("api_call")).find((c) => c.args.method === "PATCH");
    expect(patch?.args.body).toEqual({ starred: true });

    // Dragging 개발팀 out of its section moves it at once; a refused request puts it back.
    await app.answer(`api_call PATCH /channels/${Ids.dev}/members/@me`, { err: { code: "http", message: "서버 오류" } });
    const dev = page.locator(".channel-row", { hasText: "개발팀" });
    const box = await dev.boundingBox();
    const target = await page.locator('[data-section="general"] .channel-row').first().boundingBox();
    if (!box || !target) throw new Error("rows not laid out");
    await page.mouse.move(box.x + 20, box.y + 10);
    await page.mouse.down();
    await page.mouse.move(box.x + 24, box.y + 14, { steps: 2 });
    await page.mouse.move(target.x + 30, target.y + 10, { steps: 5 });
    await page.locator(".drag-ghost", { hasText: "개발팀" }).waitFor();
    await screenshot(page, "sidebar-drag");
    await page.mouse.up();
    await expect.poll(async () => (await app.calls("api_call")).filter((c) => c.args.path === `/channels/${Ids.dev}/members/@me`).map((c) => c.args.body)).toEqual([{ starred: false, section_id: null }]);
    await page.locator(`[data-section="section:${section.id}"] .channel-row`, { hasText: "개발팀" }).waitFor();

    // Collapsing is remembered.
    await page.locator(".section-toggle", { hasText: "프로젝트" }).click();
    expect(await page.evaluate(() => localStorage.getItem("qz.sidebar.collapsed"))).toContain(`"section:${section.id}":true`);
  });

  it("the header, the details panel and leaving a direct conversation", async () => {
    const app = await start({ [`api_call GET /channels/${Ids.general}/members`]: { ok: [Ids.admin, Ids.jiwoo, Ids.minjun] } });
    await enter(app);
    const { page } = app;
    await page.locator(".sidebar .channel-row", { hasText: "일반" }).first().click();
    await page.locator(".chat-header h1", { hasText: "일반" }).waitFor();
    await page.locator(".header-members .count", { hasText: "3" }).waitFor();
    await screenshot(page, "header-channel");
    await page.locator(".header-title").click();
    await page.locator(".details-panel h2", { hasText: "# 일반" }).waitFor();
    expect(await page.locator(".details-panel").textContent()).toContain("공개 채널 — 누구나 찾아서 참여할 수 있습니다");
    await screenshot(page, "details-panel");

    const dmRow = page.locator(".channel-row-wrap", { has: page.locator(`[data-channel="${Ids.dm}"]`) });
    await dmRow.locator(".channel-row").click();
    await page.locator(".chat-header .header-title[title='프로필 보기']").waitFor();
    await dmRow.hover();
    await dmRow.locator(".row-leave").click();
    await page.locator(".modal", { hasText: "대화방에서 나갈까요?" }).waitFor();
    await screenshot(page, "leave-dm");
    await page.locator(".modal button", { hasText: "나가기" }).click();
    await page.locator(".planner-toast", { hasText: "대화방에서 나갔습니다." }).waitFor();
    expect(await rests(app)).toContain(`PUT /dms/${Ids.dm}/hide`);
    expect(await page.locator(`[data-channel="${Ids.dm}"]`).count()).toBe(0);
  });

  it("the channel browser joins a channel and the new-message picker opens a conversation", async () => {
    const random = ready.channels.find((c) => c.id === Ids.random);
    const joined = { ...random, membership: {} };
    const app = await start({
      "api_call GET /channels/browse": { ok: ready.channels.filter((c) => c.kind === "text").map((channel) => ({ channel, member_count: 3 })) },
      [`api_call PUT /channels/${Ids.random}/members/@me`]: { ok: joined },
      open_dm: { ok: ready.channels.find((c) => c.id === Ids.dm) },
    });
    await enter(app);
    const { page } = app;
    await page.locator(".sidebar-nav .channel-row", { hasText: "채널 탐색" }).click();
    const row = page.locator(".browser-row", { hasText: "잡담" });
    await row.waitFor();
    await page.locator(".browser-tabs button", { hasText: "참여 안 함" }).click();
    expect(await page.locator(".browser-row").count()).toBe(1);
    await screenshot(page, "channel-browser");
    await row.locator("button", { hasText: "참여" }).click();
    await page.locator('[data-section="general"] .channel-row', { hasText: "잡담" }).waitFor();
    await page.keyboard.press("Escape");

    await page.locator('[data-section="dms"] .section-header').hover();
    await page.locator(".section-menu[aria-label='다이렉트 메시지 메뉴']").click();
    await page.locator(".menu-item", { hasText: "새 메시지…" }).click();
    await page.fill(".picker-search", "지우");
    await screenshot(page, "new-dm");
    await page.locator(".picker-row", { hasText: "이지우" }).click();
    await page.locator(".chat-header h1", { hasText: "이지우" }).waitFor();
    expect((await app.calls("open_dm"))[0]?.args).toEqual({ userId: Ids.jiwoo });
  });
});
