// The channel administration dialogs on their built harness in chromium, under the shell's
// policy, with the scripted native side: the exact commands and requests they send, and a
// screenshot per dialog and tab.
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { launchBrowser, newPage, outputDir, screenshot, watchPage, webRoot, type BrowserSession } from "../support/browser";
import { buildHarness, serveHarness } from "../harness/build";
import { fixturesDir } from "../viewer/fixtures";
import { Ids } from "../support/state_fixture";

let server: Awaited<ReturnType<typeof serveHarness>>;
let session: BrowserSession;
let seen: { violations: string[]; errors: string[] } | null = null;
let page: Page | null = null;

beforeAll(async () => {
  server = await serveHarness(await buildHarness(join(webRoot, "tests/channel_admin/harness"), join(outputDir, "channel_admin-harness")), fixturesDir);
  session = await launchBrowser();
}, 120_000);
afterAll(async () => {
  await session?.close();
  await server?.close();
});
afterEach(async () => {
  expect(seen?.violations, "content security policy").toEqual([]);
  expect(seen?.errors, "page errors").toEqual([]);
  await page?.context().close();
  page = null;
});

interface Call {
  name: string;
  args: Record<string, unknown>;
}
type Harness = {
  __fake: { calls: Call[]; answer: (name: string, rule: unknown) => void };
  __admin: { setModal: (m: unknown) => void; openPanel: (p: unknown) => void; patch: (s: unknown) => void; moveCategory: (id: string, d: number) => Promise<void>; state: () => Record<string, unknown> };
};

async function open(query = "", clock = false): Promise<Page> {
  page = await newPage(session);
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
  seen = await watchPage(page);
  if (clock) await page.clock.install({ time: new Date("2026-12-31T03:00:00Z") });
  await page.goto(`${server.origin}/${query}`);
  await page.waitForFunction(() => "__admin" in window);
  return page;
}

const calls = (p: Page, name: string) => p.evaluate((n) => (window as unknown as Harness).__fake.calls.filter((c) => c.name === n).map((c) => c.args), name);
const restCalls = async (p: Page) => (await calls(p, "api_call")).map((a) => `${String(a.method)} ${String(a.path)}`);
const setModal = (p: Page, modal: unknown) => p.evaluate((m) => (window as unknown as Harness).__admin.setModal(m), modal);

describe("channel settings", () => {
  it("the permissions tab: allow 18432, ✕ on 메시지 보내기, 저장 sends allow 16384 deny 2048; every tab drawn", async () => {
    const p = await open();
    await p.evaluate((role) => {
      const w = window as unknown as Harness;
      w.__fake.answer("list_overwrites", { ok: [{ kind: "role", target_id: role, allow: 18432, deny: 0 }] });
      w.__fake.answer("list_webhooks", { ok: [] });
      w.__fake.answer("api_call", (c: Call) => {
        const path = String(c.args.path);
        if (path.endsWith("/voice/admission")) return { ok: { enabled: false, exempt: [] } };
        if (path.endsWith("/integrations")) return { ok: { can_manage: true, svn_poll_secs: 300, hook_base_url: "http://localhost:8080", connections: [], subscriptions: [] } };
        if (path.endsWith("/outgoing-webhooks")) return { ok: [] };
        return { ok: null };
      });
    }, Ids.roleEveryone);
    await setModal(p, { kind: "channelSettings", channelId: Ids.general });
    await p.waitForSelector(".channel-settings");
    expect(await p.locator(".channel-settings [role=tab]").allTextContents()).toEqual(["일반", "입장 설정", "권한", "연동", "웹훅"]);
    await screenshot(p, "admin-settings-general");
    for (const [tab, name] of [["입장 설정", "admission"], ["연동", "integrations"], ["웹훅", "webhooks"]] as const) {
      await p.getByRole("tab", { name: tab }).click();
      if (name === "admission") {
        // An answer without the two microphone switches, as older servers give it.
        await p.waitForSelector(".voice-policy");
        expect(await p.locator(".voice-policy > label input").evaluateAll((els) => els.map((e) => (e as HTMLInputElement).checked))).toEqual([false, false, false]);
      }
      await screenshot(p, `admin-settings-${name}`);
    }
    await p.getByRole("tab", { name: "권한" }).click();
    await p.locator(".perm-target").click();
    await p.locator('.perm-row[data-bit="SEND_MESSAGES"] .tri-deny').click();
    await screenshot(p, "admin-settings-permissions");
    await p.getByRole("button", { name: "저장", exact: true }).click();
    await p.waitForFunction(() => (window as unknown as Harness).__fake.calls.some((c) => c.name === "set_overwrite"));
    expect((await calls(p, "set_overwrite"))[0]).toEqual({ channelId: Ids.general, kind: "role", targetId: Ids.roleEveryone, allow: 16384, deny: 2048 });
  });

  it.each([
    ["moderator", { my_permissions: 1024 + 2048 }, true, ["일반", "입장 설정", "연동"]],
    ["webhook-only user", { my_permissions: 1024 + 16 }, false, ["연동", "웹훅"]],
    ["department channel", { org_unit_id: "9d0c6d3e-0000-4000-8000-0000000000aa" }, false, ["일반", "입장 설정", "연동", "웹훅"]],
  ] as const)("tabs of a %s", async (name, over, moderator, tabs) => {
    const p = await open();
    await p.evaluate(
      ([id, me, o, mod, dept]) => {
        const w = window as unknown as Harness;
        const s = w.__admin.state() as { channels: Record<string, object>; me: { permissions: number } };
        w.__fake.answer("api_call", { ok: { enabled: false, exempt: [] } });
        w.__admin.patch({
          channels: { ...s.channels, [id]: { ...s.channels[id], ...o } },
          channelMod: mod ? { [id]: { channel_id: id, moderators: [me], blocks: [] } } : {},
          ...(dept ? { me: { ...s.me, permissions: 1024 } } : {}),
        });
      },
      [Ids.general, Ids.admin, over, moderator, name === "department channel"] as const,
    );
    await setModal(p, { kind: "channelSettings", channelId: Ids.general });
    await p.waitForSelector(".channel-settings");
    expect(await p.locator(".channel-settings [role=tab]").allTextContents()).toEqual(tabs);
    await screenshot(p, `admin-tabs-${name.replace(/\s/g, "-")}`);
  });
});

describe("categories", () => {
  const cats = [
    { id: "9d0c6d3e-0000-4000-8000-000000000001", name: "사내", position: 2 },
    { id: "9d0c6d3e-0000-4000-8000-000000000002", name: "외부 협력", position: 2 },
  ];
  it("moving a channel out of its category and reordering send the exact requests", async () => {
    const p = await open();
    await p.evaluate(
      ([c, id]) => {
        const w = window as unknown as Harness;
        const s = w.__admin.state() as { channels: Record<string, object> };
        w.__admin.patch({ categories: c, channels: { ...s.channels, [id]: { ...s.channels[id], category_id: c[0]?.id } } });
        w.__fake.answer("list_overwrites", { ok: [] });
        w.__fake.answer("update_channel", { ok: { ...s.channels[id], category_id: undefined } });
        w.__fake.answer("api_call", { ok: [] });
      },
      [cats, Ids.general] as const,
    );
    await setModal(p, { kind: "moveCategory", channelId: Ids.general });
    await p.waitForSelector(".move-category");
    await p.selectOption(".move-category select", "");
    await p.getByText("카테고리에서 빼도 채널 권한은 지금 그대로 유지됩니다.").waitFor();
    await screenshot(p, "admin-move-category");
    await p.getByRole("button", { name: "옮기기" }).click();
    await p.waitForSelector(".move-category", { state: "detached" });
    expect((await calls(p, "update_channel"))[0]).toEqual({ channelId: Ids.general, req: { category_id: null, sync_permissions: false } });

    await p.evaluate((id) => (window as unknown as Harness).__admin.moveCategory(id, -1), cats[1]!.id);
    expect((await calls(p, "api_call")).filter((a) => a.method === "PATCH").map((a) => [a.path, a.body])).toEqual([
      [`/categories/${cats[1]!.id}`, { position: 1 }],
      [`/categories/${cats[0]!.id}`, { position: 2 }],
    ]);
  });

  it("creating a category opens its settings on 권한; names stop at 40 characters", async () => {
    const p = await open();
    await p.evaluate(() => {
      const w = window as unknown as Harness;
      w.__fake.answer("api_call", (c: Call) => (c.args.method === "POST" ? { ok: { id: "9d0c6d3e-0000-4000-8000-0000000000c1", name: "프로젝트", position: 0 } } : { ok: [] }));
    });
    await setModal(p, { kind: "category" });
    await p.locator(".category-create input").fill("가".repeat(41));
    expect(await p.locator(".category-create input").inputValue()).toHaveLength(40);
    await screenshot(p, "admin-category-create");
    await p.locator(".category-create input").fill("프로젝트");
    await p.getByRole("button", { name: "만들기" }).click();
    await p.waitForSelector(".category-settings");
    expect(await p.locator(".category-settings [role=tab][aria-selected=true]").textContent()).toBe("권한");
    await screenshot(p, "admin-category-settings");
  });
});

describe("members", () => {
  it("250 picks are invited as 100, 100 and 50; a failure offers 다시 추가 from the failed batch", async () => {
    const p = await open();
    await p.evaluate((general) => {
      const w = window as unknown as Harness;
      const s = w.__admin.state() as { members: Record<string, object> };
      const extra: Record<string, object> = {};
      for (let i = 0; i < 247; i++) {
        const id = `7e57e57e-0000-4000-8000-${String(i).padStart(12, "0")}`;
        extra[id] = { user: { id, username: `u${i}`, display_name: `사람${i}` }, role_ids: [], online: true };
      }
      w.__admin.patch({ members: { ...s.members, ...extra }, channelMembers: { [general]: ["5f0e3c2a-8b41-4d7e-9a10-000000000001"] } });
      let n = 0;
      w.__fake.answer("api_call", () => (++n === 3 ? { err: { code: "x", message: "일시적인 오류" } } : { ok: null }));
    }, Ids.general);
    await p.evaluate((id) => (window as unknown as Harness).__admin.setModal({ kind: "invite", channelId: id }), Ids.general);
    await p.locator('.invite input[aria-label="전체 구성원"]').check();
    await screenshot(p, "admin-invite");
    await p.getByRole("button", { name: "250명 추가" }).click();
    await p.getByRole("button", { name: "다시 추가" }).waitFor();
    expect(await p.locator(".invite .error-text").textContent()).toBe("일시적인 오류");
    await p.getByRole("button", { name: "다시 추가" }).click();
    await p.waitForSelector(".invite", { state: "detached" });
    expect((await calls(p, "api_call")).map((a) => (a.body as { user_ids: string[] }).user_ids.length)).toEqual([100, 100, 50, 50]);
  });

  it("the member list orders people and offers menus by ability", async () => {
    const p = await open();
    await p.evaluate(
      ([general, me]) => {
        const w = window as unknown as Harness;
        const s = w.__admin.state() as { channels: Record<string, object> };
        const ids = ["5f0e3c2a-8b41-4d7e-9a10-000000000001", "5f0e3c2a-8b41-4d7e-9a10-000000000002", "5f0e3c2a-8b41-4d7e-9a10-000000000003", "5f0e3c2a-8b41-4d7e-9a10-000000000004"];
        w.__fake.answer("api_call", { ok: ids });
        w.__admin.patch({
          channels: { ...s.channels, [general]: { ...s.channels[general], my_permissions: 3072 } },
          channelMod: { [general]: { channel_id: general, owner_id: me, moderators: [], blocks: [] } },
        });
        w.__admin.openPanel({ kind: "members", channelId: general });
      },
      [Ids.general, Ids.admin] as const,
    );
    await p.waitForSelector(".member-row[data-user]");
    expect(await p.locator(".member-row[data-user] .name").allTextContents()).toEqual(["김하늘", "박민준", "이지우", "최서연"]);
    expect(await p.locator(`.member-row[data-user="${Ids.minjun}"] .member-menu`).count()).toBe(0);
    await p.locator(`.member-row[data-user="${Ids.jiwoo}"] .member-menu`).click();
    expect(await p.locator(".menu-label").allTextContents()).toEqual(["관리자로 지정", "채널에서 내보내기"]);
    await screenshot(p, "admin-member-list");
  });
});

describe("webhooks and integrations", () => {
  it("the webhook address is gone after reopening", async () => {
    const p = await open();
    await p.evaluate(() => {
      const w = window as unknown as Harness;
      w.__fake.answer("create_webhook", { ok: { id: "w1", name: "관리 서버", url: "https://127.0.0.1:9/api/v1/webhooks/w1/t0ken" } });
      w.__fake.answer("list_webhooks", { ok: [{ id: "w1", name: "관리 서버", created_at: "2026-12-31T01:00:00Z" }] });
      w.__fake.answer("api_call", { ok: [] });
    });
    const settings = { kind: "channelSettings", channelId: Ids.general };
    await setModal(p, settings);
    await p.getByRole("tab", { name: "웹훅" }).click();
    await p.getByRole("button", { name: "웹훅 만들기" }).click();
    await p.waitForSelector(".show-once");
    await p.getByRole("button", { name: "복사" }).click();
    await p.getByRole("button", { name: "복사됨" }).waitFor();
    expect(await p.evaluate(() => navigator.clipboard.readText())).toBe("https://127.0.0.1:9/api/v1/webhooks/w1/t0ken");
    await screenshot(p, "admin-webhook-once");
    await setModal(p, null);
    await setModal(p, { ...settings });
    await p.getByRole("tab", { name: "웹훅" }).click();
    await p.getByText("관리 서버").first().waitFor();
    expect(await p.locator(".show-once").count()).toBe(0);
  });

  it("연동 refuses an address with a user before any request, then asks at 350 ms and every 10 s", async () => {
    const p = await open("", true);
    await p.evaluate(() => {
      const w = window as unknown as Harness & { __status: string };
      w.__status = "pending";
      w.__fake.answer("api_call", (c: Call) =>
        String(c.args.path).endsWith("/integrations") ? { ok: { can_manage: true, svn_poll_secs: 20, connections: [], subscriptions: [] } } : { ok: { origin: "https://git.example.com", status: w.__status } },
      );
    });
    await setModal(p, { kind: "channelSettings", channelId: Ids.general });
    await p.getByRole("tab", { name: "연동" }).click();
    await p.getByRole("button", { name: "GitLab 계정 연결" }).click();
    // Virtual time from here: nothing timed runs until the test moves the clock.
    await p.clock.pauseAt(new Date("2026-12-31T04:00:00Z"));
    // An empty address stands for the provider's public service, whose state is asked too.
    await p.clock.runFor(350);
    const before = (await restCalls(p)).length;
    await p.locator('.integ-form input[type="url"]').fill("https://me:pw@git.example.com");
    await p.clock.runFor(20_000);
    expect(await p.locator(".integ-form .error-text").textContent()).toBe("계정 정보, 쿼리, #이 없는 HTTPS 주소를 입력하세요.");
    expect(await restCalls(p)).toHaveLength(before);
    await p.locator('.integ-form input[type="url"]').fill("https://git.example.com/group/app");
    await p.clock.runFor(349);
    expect(await restCalls(p)).toHaveLength(before);
    await p.clock.runFor(1);
    await p.getByText("관리자 승인 대기 중입니다. 처리되면 이 화면에 반영됩니다.").waitFor();
    await p.clock.runFor(9_999);
    expect(await restCalls(p)).toHaveLength(before + 1);
    await p.evaluate(() => void ((window as unknown as { __status: string }).__status = "approved"));
    await p.clock.runFor(1);
    await p.getByText("연결할 수 있는 서버입니다.").waitFor();
    expect((await calls(p, "api_call")).at(-1)?.body).toEqual({ provider: "gitlab", base_url: "https://git.example.com" });
    await screenshot(p, "admin-integrations-approved");
  });
});

describe("apps", () => {
  it("review grants only held bits, the token shows once, and the 26th command is refused", async () => {
    const p = await open("?apps");
    await p.evaluate(() => {
      const w = window as unknown as Harness;
      const bot = (id: string, username: string, over: object) => ({
        bot: { id, username, display_name: username },
        owner_id: "5f0e3c2a-8b41-4d7e-9a10-000000000002",
        requested_permissions: 1024 + 2048,
        granted_permissions: 0,
        intents: 9,
        installed: false,
        request: "pending",
        ...over,
      });
      const s = w.__admin.state() as { me: object };
      w.__admin.patch({ me: { ...s.me, permissions: 256 + 2 ** 34 + 1024 } });
      w.__fake.answer("api_call", (c: Call) => {
        const key = `${String(c.args.method)} ${String(c.args.path)}`;
        if (key === "GET /apps") return { ok: [bot("a1b2c3d4-0000-4000-8000-000000000001", "reviewbot", {})] };
        if (key.endsWith("/review")) return { ok: bot("a1b2c3d4-0000-4000-8000-000000000001", "reviewbot", { installed: true, request: "approved", granted_permissions: 1024 }) };
        if (key === "POST /apps") return { ok: { token: "tok-once", app: bot("a1b2c3d4-0000-4000-8000-000000000002", "newbot", { request: null }) } };
        if (key.startsWith("GET /bots/")) return { ok: { interaction_url: "", commands: [], has_signing_secret: false } };
        return { ok: null };
      });
    });
    await p.waitForSelector(".review-card");
    await screenshot(p, "admin-apps-review");
    expect(await p.locator(".review-card input[type=checkbox]").evaluateAll((els) => els.map((e) => [(e as HTMLInputElement).checked, (e as HTMLInputElement).disabled]))).toEqual([
      [true, false],
      [false, true],
    ]);
    await p.locator(".review-card").getByRole("button", { name: "승인" }).click();
    await p.locator(".app-status.ok").waitFor();
    expect((await calls(p, "api_call")).find((a) => String(a.path).endsWith("/review"))?.body).toEqual({ approve: true, permissions: 1024 });
    await p.getByPlaceholder("앱 이름 (예: 버그 처리 봇)").fill("새 봇");
    await p.getByPlaceholder("아이디 (영문)").fill("newbot");
    await p.getByRole("button", { name: "앱 만들기" }).click();
    await p.waitForSelector(".app-create .show-once");
    expect(await p.locator(".app-create .show-once input").inputValue()).toBe("tok-once");
    const add = p.getByRole("button", { name: "+ 명령 추가" });
    for (let i = 0; i < 25; i++) await add.click();
    expect(await add.isDisabled()).toBe(true);
    expect(await p.locator(".command-block").count()).toBe(25);
    await screenshot(p, "admin-apps-editor");
    expect(JSON.stringify(await p.evaluate(() => (window as unknown as Harness).__admin.state()))).not.toContain("tok-once");
  });
});
