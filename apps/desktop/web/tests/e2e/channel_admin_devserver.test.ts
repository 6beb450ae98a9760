// The administration dialogs in chromium against the dev server: the page's "api_call" goes
// through the dev server's own sealed test client, so requests and answers are the server's.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { screenshot } from "../support/browser";
import { withDevHarness, type DevClient } from "../support/devserver_page";
import { fixturesDir } from "../viewer/fixtures";
import { Ids } from "../support/state_fixture";

const suite = withDevHarness("channel_admin", fixturesDir);

/** The page signed in as `who`: its REST requests answered by the dev server. */
async function open(who: DevClient): Promise<Page> {
  return suite.open(who, { ready: "__admin" });
}

const setModal = (p: Page, modal: unknown) => p.evaluate((m) => (window as unknown as { __admin: { setModal: (m: unknown) => void } }).__admin.setModal(m), modal);

describe("against the dev server", () => {
  it("a new category opens on 권한 and its overwrite is stored exactly", async () => {
    const p = await open(suite.dev.admin);
    await setModal(p, { kind: "category" });
    await p.locator(".category-create input").fill("외부 협력");
    await p.getByRole("button", { name: "만들기" }).click();
    await p.waitForSelector(".category-settings .perm-editor");
    await p.selectOption(".perm-targets select", `user:${Ids.jiwoo}`);
    await p.locator('.perm-row[data-bit="SEND_MESSAGES"] .tri-deny').click();
    await p.getByRole("button", { name: "저장", exact: true }).click();
    await p.locator(".perm-target", { hasText: "이지우" }).waitFor();
    const id = await p.evaluate(() => ((window as unknown as { __admin: { state: () => { categories: { id: string; name: string }[] } } }).__admin.state().categories.find((c) => c.name === "외부 협력")?.id));
    expect((await suite.dev.admin.sealed("GET", `/categories/${id}/overwrites`)).json).toEqual([{ kind: "user", target_id: Ids.jiwoo, allow: 0, deny: 2048 }]);
    await screenshot(p, "admin-dev-category-permissions");
  });

  it("the seeded owner of 잡담 dismisses its moderator from the member list; the record follows the answer", async () => {
    const p = await open(suite.dev.admin);
    await p.evaluate((random) => {
      const w = window as unknown as { __admin: { patch: (s: unknown) => void; openPanel: (p: unknown) => void; state: () => { channels: Record<string, object> } } };
      const s = w.__admin.state();
      // As a plain owner: without MANAGE_CHANNELS in the channel.
      w.__admin.patch({ channels: { ...s.channels, [random]: { ...s.channels[random], my_permissions: 3072 } } });
      w.__admin.openPanel({ kind: "members", channelId: random });
    }, Ids.random);
    await p.locator(`.member-row[data-user="${Ids.jiwoo}"] .member-menu`).click();
    await p.getByText("관리자에서 해제").click();
    await p.waitForFunction((random) => ((window as unknown as { __admin: { state: () => { channelMod: Record<string, { moderators: string[] }> } } }).__admin.state().channelMod[random]?.moderators.length === 0), Ids.random);
    expect(((await suite.dev.admin.sealed("GET", `/channels/${Ids.random}/moderation`)).json as { moderators: string[] }).moderators).toEqual([]);
  });

  it("a pending webhook address is issued by its creator through URL 발급", async () => {
    await suite.dev.fx.control("POST", "/webhooks/pending-url", { on: true });
    await suite.dev.admin.sealed("POST", `/channels/${Ids.notice}/webhooks`, { name: "배치서버" });
    await suite.dev.fx.control("POST", "/webhooks/pending-url", { on: false });
    const p = await open(suite.dev.admin);
    await p.evaluate(() => {
      const w = window as unknown as { __fake: { answer: (n: string, r: unknown) => void }; __devApi: (a: unknown) => Promise<{ ok?: unknown }> };
      // The webhook list is a native command; the door would send this request for it.
      w.__fake.answer("list_webhooks", (c: { args: { channelId: string } }) => w.__devApi({ method: "GET", path: `/channels/${c.args.channelId}/webhooks`, query: null, body: null }));
    });
    await setModal(p, { kind: "channelSettings", channelId: Ids.notice });
    await p.getByRole("tab", { name: "웹훅" }).click();
    await p.getByText(" · URL 발급 대기", { exact: false }).waitFor();
    await p.getByRole("button", { name: "URL 발급" }).click();
    await p.waitForSelector(".show-once");
    expect(await p.locator(".show-once input").inputValue()).toMatch(/^https:\/\/.+\/api\/v1\/webhooks\//);
    expect(await p.locator(".sample").textContent()).toContain("curl");
  });
});
