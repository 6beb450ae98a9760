// Search, forwarding, reporting, saved items and scheduled messages in chromium against the
// dev server.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { runClockUntil, screenshot } from "../support/browser";
import { withDevHarness, type ApiArgs } from "../support/devserver_page";
import { fixturesDir } from "../viewer/fixtures";
import { Ids } from "../support/state_fixture";

type AppWindow = { __app: { setModal: (m: unknown) => void; setView: (v: unknown) => void; applyEvent: (e: unknown) => void } };

const suite = withDevHarness("finding", fixturesDir);

/** The page signed in as the admin; `before` may act on a request before the server gets it. */
async function open(options: { clock?: boolean; before?: (args: ApiArgs) => Promise<void> } = {}): Promise<Page> {
  const prepare = async (p: Page) => {
    await p.setViewportSize({ width: 1100, height: 760 });
    p.setDefaultTimeout(5_000);
    if (!options.clock) return;
    await p.clock.install({ time: new Date("2026-12-31T09:00:00+09:00") });
    await p.clock.pauseAt(new Date("2026-12-31T09:00:01+09:00"));
  };
  return suite.open(suite.dev.admin, { before: options.before, prepare, ready: "__app" });
}

async function postAsJiwoo(content: string): Promise<Record<string, unknown>> {
  const sent = await suite.dev.jiwoo.sealed("POST", `/channels/${Ids.general}/messages`, { content });
  return sent.json as Record<string, unknown>;
}

const searchesSent = async () =>
  ((await suite.dev.fx.control("GET", "/requests")) as { method: string; target: string }[]).filter((r) => r.method === "GET" && /\/search\?/.test(r.target)).map((r) => new URL(r.target, "https://x").searchParams.get("q"));

describe("against the dev server", () => {
  it("sends one search per 250 ms pause and shows the server's hits", async () => {
    await postAsJiwoo("배포 일정 공유드립니다");
    const p = await open({ clock: true });
    await suite.dev.fx.control("POST", "/requests/clear");
    await p.evaluate(() => (window as unknown as AppWindow).__app.setView({ kind: "search", query: "" }));
    await runClockUntil(p, '.search-view input[placeholder="메시지, 파일 이름·내용, 채널, 사람 검색"]');
    const field = p.getByPlaceholder("메시지, 파일 이름·내용, 채널, 사람 검색");
    await screenshot(p, "search-start");
    for (const chunk of ["배", "포", " 일"]) {
      await field.pressSequentially(chunk);
      await p.clock.runFor(200);
    }
    expect(await searchesSent()).toEqual([]);
    await field.pressSequentially("정");
    await p.clock.runFor(250);
    await expect.poll(searchesSent).toEqual(["배포 일정"]);
    await p.clock.runFor(1_000);
    await p.locator(".search-card").first().waitFor();
    expect(await searchesSent()).toEqual(["배포 일정"]);
    await p.getByRole("tab", { name: /메시지 \d+건/ }).click();
    await screenshot(p, "search-messages");
  });

  it("forwards to three targets with the second failing", async () => {
    const m = await postAsJiwoo("전달할 공지 초안");
    let forwards = 0;
    const p = await open({
      before: async (a) => {
        if (a.method === "POST" && a.path.endsWith("/forward") && ++forwards === 2) await suite.dev.fx.control("POST", "/fail", { status: 500, method: "POST", body: { code: "server", message: "일시적인 오류" } });
      },
    });
    await p.evaluate((msg) => {
      const w = window as unknown as AppWindow;
      w.__app.applyEvent({ t: "message_create", d: msg });
      w.__app.setModal({ kind: "forward", message: msg });
    }, m);
    for (const name of ["#공지사항", "🔒개발팀", "이지우"]) await p.locator(".forward-targets button", { hasText: name }).click();
    await screenshot(p, "forward-selected");
    await p.getByRole("button", { name: "3곳에 전달" }).click();
    await p.locator(".forward-failures").waitFor();
    expect(await p.locator(".forward-failures").textContent()).toBe("개발팀 · 일시적인 오류");
    expect(await p.locator(".forward-targets button[aria-pressed=true] .row-name").allTextContents()).toEqual(["🔒개발팀"]);
    expect(await p.locator(".row-done").count()).toBe(2);
    await screenshot(p, "forward-partial");
    const timeline = async (id: string) => ((await suite.dev.admin.sealed("GET", `/channels/${id}/messages`)).json as { content: string }[]).map((x) => x.content);
    expect((await timeline(Ids.notice)).at(-1)).toBe("전달할 공지 초안");
    expect((await timeline(Ids.dm)).at(-1)).toBe("전달할 공지 초안");
    expect(await timeline(Ids.dev)).not.toContain("전달할 공지 초안");
    await p.getByRole("button", { name: "1곳에 전달" }).click();
    await p.getByText("✓ 1개 대화방에 전달했습니다.").waitFor();
  });

  it("reporting the same message twice answers that it was already reported", async () => {
    const m = await postAsJiwoo("광고성 메시지");
    const p = await open();
    await p.evaluate((msg) => (window as unknown as AppWindow).__app.applyEvent({ t: "message_create", d: msg }), m);
    const report = async () => {
      await p.evaluate((msg) => (window as unknown as AppWindow).__app.setModal({ kind: "report", message: msg }), m);
      await p.getByLabel("스팸·사기").check();
      await p.getByRole("button", { name: "신고하기" }).click();
      await p.getByRole("status").waitFor();
      const text = await p.getByRole("status").textContent();
      return text;
    };
    expect(await report()).toBe("신고가 접수되었습니다.");
    await screenshot(p, "report-received");
    await p.getByRole("button", { name: "확인" }).click();
    expect(await report()).toBe("이미 신고한 메시지입니다.");
    await p.getByRole("button", { name: "사용자 차단" }).click();
    await screenshot(p, "report-duplicate-block");
  });

  it("saved items, scheduled messages and the switcher", async () => {
    const m = await postAsJiwoo("내일 회의 자료 확인");
    const item = (await suite.dev.admin.sealed("POST", "/users/@me/saved", { message_id: m.id, remind_at: "2026-12-30T01:00:00Z" })).json;
    const later = (await suite.dev.admin.sealed("POST", `/channels/${Ids.general}/scheduled`, { content: "새해 인사", send_at: new Date(Date.now() + 86_400_000).toISOString(), thread_id: null })).json;
    const p = await open();
    await p.evaluate(([saved, scheduled]) => {
      const w = window as unknown as AppWindow;
      w.__app.applyEvent({ t: "saved_upsert", d: saved });
      w.__app.applyEvent({ t: "scheduled_upsert", d: scheduled });
      w.__app.setView({ kind: "saved" });
    }, [item, later] as const);
    await p.locator(".saved-card .overdue").waitFor();
    await p.locator(".saved-card .message").first().waitFor();
    expect(await p.locator(".saved-when").textContent()).toMatch(/^기한 지남 · /);
    await p.getByTitle("알림 설정").click();
    await screenshot(p, "saved-reminder-menu");
    await p.getByText("알림 없애기").click();
    // The harness has no gateway: the server's answer is read back instead of its event.
    const remindOf = async () => ((await suite.dev.admin.sealed("GET", "/users/@me/saved")).json as { item: { id: string; remind_at: string | null } }[]).find((e) => e.item.id === (item as { id: string }).id)?.item.remind_at;
    await expect.poll(remindOf).toBeNull();

    await p.evaluate(() => (window as unknown as AppWindow).__app.setView({ kind: "scheduled" }));
    await p.getByRole("button", { name: "편집" }).click();
    await p.locator(".scheduled-editor textarea").fill("새해 복 많이 받으세요");
    await p.getByRole("button", { name: "저장" }).click();
    await p.locator(".scheduled-editor").waitFor({ state: "detached" });
    await p.evaluate((d) => (window as unknown as AppWindow).__app.applyEvent({ t: "scheduled_upsert", d: { ...(d as object), content: "새해 복 많이 받으세요" } }), later);
    await p.getByText("새해 복 많이 받으세요").waitFor();
    await screenshot(p, "scheduled");

    await p.evaluate(() => (window as unknown as AppWindow).__app.setModal({ kind: "quickSwitcher" }));
    await p.getByPlaceholder("사람, 채널, 메시지, 파일 검색").fill("지우");
    await p.getByText("“지우” 전체 검색").waitFor();
    await screenshot(p, "switcher");
  });
});
