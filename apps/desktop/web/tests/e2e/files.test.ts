// Files and activity in chromium. Photo sends and "모두 읽음" go to the dev server: the page's
// "api_call" and "upload_picked" are answered through the dev server's own test clients.
import { afterEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { screenshot } from "../support/browser";
import { withDevHarness } from "../support/devserver_page";
import { Ids } from "../support/state_fixture";

interface Recorded {
  method: string;
  target: string;
  body: unknown;
  status: number;
}
const png = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==", "base64");

const suite = withDevHarness("files");
/** Set by a test: called before each forwarded request, may queue a failure. */
let beforeForward: ((method: string, path: string) => Promise<void>) | null = null;
afterEach(() => {
  beforeForward = null;
});

const requests = async () => (await suite.dev.fx.control("GET", "/requests")) as Recorded[];

/** The harness signed in as admin: REST through the dev server, page files uploaded to it. */
async function open(view = ""): Promise<Page> {
  const who = suite.dev.admin;
  const upload = async (p: Page) => {
    await p.exposeFunction("__devUpload", async (channelId: string, name: string) => {
      const target = `/api/v1/channels/${channelId}/attachments?filename=${encodeURIComponent(name)}`;
      const a = await who.raw("POST", target, { authorization: `Bearer ${who.token}`, "content-type": "image/png", "content-length": String(png.length) }, png);
      const record = JSON.parse(a.body.toString("utf8")) as { id?: string; message?: string };
      return a.status < 300 ? { ok: record.id } : { err: { code: "http", message: record.message ?? String(a.status) } };
    });
  };
  const page = await suite.open(who, { path: view, ready: "__files", prepare: upload, before: async (args) => beforeForward?.(args.method, args.path) });
  await page.evaluate(() => {
    type Call = { args: Record<string, unknown> };
    const w = window as unknown as {
      __fake: { answer: (n: string, r: (c: Call) => unknown) => void };
      __devUpload: (channel: string, name: string) => Promise<unknown>;
    };
    const names = new Map<string, string>();
    let n = 0;
    w.__fake.answer("begin_paste", (c) => {
      const token = `paste-${++n}`;
      names.set(token, String(c.args.name));
      return { ok: token };
    });
    w.__fake.answer("upload_picked", (c) => w.__devUpload(String(c.args.channelId), names.get(String(c.args.token)) ?? "x.png"));
  });
  return page;
}

const messagePosts = (list: Recorded[]) => list.filter((r) => r.method === "POST" && r.target.endsWith(`/channels/${Ids.dm}/messages`));
const uploads = (list: Recorded[]) => list.filter((r) => r.method === "POST" && r.target.includes(`/channels/${Ids.dm}/attachments`));

describe("photo batches against the dev server", () => {
  it("eleven photos in a DM go by server as 10 + 1, the text on the first", async () => {
    await suite.dev.fx.control("POST", "/requests/clear");
    const p = await open();
    await p.evaluate(() => (window as unknown as { __files: { openPhotos: (n: number, d: string) => void } }).__files.openPhotos(11, "여행 사진"));
    await p.getByText("사진 11장 · 10장씩 2개 메시지로 보냅니다. 설명은 첫 묶음에 표시됩니다.").waitFor();
    expect(await p.locator(".mode-cards").count()).toBe(0);
    await screenshot(p, "files-send-dialog-photos");
    await p.getByRole("button", { name: /^서버에 올리기 · 11개, / }).click();
    await p.waitForFunction(() => (window as unknown as { __files: { pending: () => unknown } }).__files.pending() === null);
    const list = await requests();
    expect(uploads(list)).toHaveLength(11);
    const posts = messagePosts(list).map((r) => r.body as { content: string; attachment_ids: string[] });
    expect(posts.map((b) => [b.content, b.attachment_ids.length])).toEqual([["여행 사진", 10], ["", 1]]);
  });

  it("a retry after a failed second batch posts only the rest and reuses its upload", async () => {
    await suite.dev.fx.control("POST", "/requests/clear");
    let posts = 0;
    beforeForward = async (method, path) => {
      if (method === "POST" && path === `/channels/${Ids.dm}/messages` && ++posts === 2) {
        await suite.dev.fx.control("POST", "/fail", { status: 500, method: "POST", path: `/api/v1/channels/${Ids.dm}/messages`, body: { code: "server", message: "잠시 후 다시 시도해 주세요" } });
      }
    };
    const p = await open();
    await p.evaluate(() => (window as unknown as { __files: { openPhotos: (n: number, d: string) => void } }).__files.openPhotos(11, "두 번째"));
    await p.getByRole("button", { name: /^서버에 올리기/ }).click();
    await p.getByText("10장 전송 완료 · 1장 남음. 잠시 후 다시 시도해 주세요").waitFor();
    expect(await p.locator(".file-list li").count()).toBe(1);
    await screenshot(p, "files-send-dialog-partial-failure");
    await p.getByRole("button", { name: /^남은 사진 다시 보내기 · 1개, / }).click();
    await p.waitForFunction(() => (window as unknown as { __files: { pending: () => unknown } }).__files.pending() === null);
    const list = await requests();
    expect(uploads(list)).toHaveLength(11);
    const bodies = messagePosts(list).map((r) => [r.status, (r.body as { content: string; attachment_ids: string[] }).attachment_ids.length, (r.body as { content: string }).content]);
    expect(bodies).toEqual([[200, 10, "두 번째"], [500, 1, ""], [200, 1, ""]]);
  });
});

describe("activity against the dev server", () => {
  it("모두 읽음 with one failing thread leaves exactly that thread unread", async () => {
    const roots: string[] = [];
    for (const text of ["첫 주제", "둘째 주제"]) {
      const root = (await suite.dev.admin.sealed("POST", `/channels/${Ids.general}/messages`, { content: text })).json as { id: string };
      await suite.dev.jiwoo.sealed("POST", `/channels/${Ids.general}/messages`, { content: `${text} 답글`, thread_id: root.id });
      roots.push(root.id);
    }
    const [first, second] = roots as [string, string];
    await suite.dev.fx.control("POST", "/fail", { status: 500, method: "POST", path: `/api/v1/channels/${Ids.general}/messages/${second}/read`, body: { code: "server", message: "실패" } });
    const p = await open();
    await p.evaluate(
      ([a, b, general]) =>
        (window as unknown as { __files: { patch: (o: unknown) => void } }).__files.patch({
          unreadThreads: { [a as string]: true, [b as string]: true },
          threadBadges: { [a as string]: [general, 1], [b as string]: [general, 1] },
        }),
      [first, second, Ids.general],
    );
    await p.evaluate(() => (window as unknown as { __files: { showActivity: () => void } }).__files.showActivity());
    await p.locator(".activity-card", { hasText: "둘째 주제 답글" }).waitFor();
    await p.getByRole("button", { name: "모두 읽음" }).click();
    await p.getByText("대화 1곳이 아직 안 읽음으로 남아 있습니다. 다시 눌러 주세요.").waitFor();
    const unread = await p.evaluate(() => Object.keys((window as unknown as { __files: { state: () => { unreadThreads: object } } }).__files.state().unreadThreads));
    expect(unread).toEqual([second]);
    await screenshot(p, "activity-read-all-partial");
  });
});

describe("threads against the dev server", () => {
  it("the threads view lists a thread; its panel loads it and turns its alerts off", async () => {
    const root = (await suite.dev.admin.sealed("POST", `/channels/${Ids.general}/messages`, { content: "배포 일정 주제" })).json as { id: string };
    await suite.dev.jiwoo.sealed("POST", `/channels/${Ids.general}/messages`, { content: "금요일 오후 어떠세요?", thread_id: root.id });
    const p = await open();
    p.setDefaultTimeout(5_000);
    await p.evaluate(() => (window as unknown as { __files: { showThreads: () => void } }).__files.showThreads());
    const card = p.locator(".thread-card", { hasText: "배포 일정 주제" });
    await card.waitFor();
    expect(await card.textContent()).toContain("금요일 오후 어떠세요?");
    await screenshot(p, "threads-view");
    await card.getByRole("button", { name: "글 남기기" }).click();
    await p.locator(".thread-panel .thread-count", { hasText: "글 1개" }).waitFor();
    await p.locator(".thread-panel .message", { hasText: "금요일 오후 어떠세요?" }).waitFor();
    await screenshot(p, "thread-panel");
    await p.getByRole("button", { name: "더 보기" }).click();
    await p.getByRole("menuitem", { name: "이 주제 새 글 알림 끄기" }).click();
    await expect.poll(async () => (await requests()).some((r) => r.method === "DELETE" && r.target === `/api/v1/channels/${Ids.general}/messages/${root.id}/follow`)).toBe(true);
  });
});

describe("screens", () => {
  it("a 30 MiB document in a DM defaults to direct transfer, the server card explains the limit", async () => {
    const p = await open();
    await p.evaluate(() =>
      (window as unknown as { __files: { openFiles: (f: unknown[]) => void } }).__files.openFiles([{ name: "설계서.pdf", size: 30 * 1024 * 1024, type: "application/pdf" }]),
    );
    await p.getByRole("radio", { name: /직접 전송/, checked: true }).waitFor();
    expect(await p.getByRole("radio", { name: /서버 업로드/ }).textContent()).toContain("파일당 25.0 MB까지 올릴 수 있습니다.");
    expect(await p.getByRole("button", { name: /^직접 보내기 · 1개, 30.0 MB$/ }).count()).toBe(1);
    await screenshot(p, "files-send-dialog-direct");
  });

  it("attachment and offer cards with the transfer list", async () => {
    const p = await open();
    await p.evaluate(
      ([dm, admin, jiwoo, at]) => {
        const w = window as unknown as { __files: { transfers: (o: unknown) => void; showCards: (m: unknown[]) => void } };
        const m = (n: number, over: object) => ({ id: `01a2cc00-0000-7000-8000-00000000010${n}`, channel_id: dm, author: { user_id: jiwoo, name: "이지우" }, content: "", created_at: new Date(at).toISOString(), ...over });
        const offer = "0190aaaa-0000-7000-8000-0000000000b1";
        w.__files.transfers({
          transfers: {
            t1: { id: "t1", mode: "p2p", direction: "receive", filename: "영상.mp4", total: 1000, bytes: 420, peer: jiwoo, fileId: offer, state: "active", error: null, startedAt: at, endedAt: null, rate: 2048, route: "relay" },
            t2: { id: "t2", mode: "server", direction: "send", filename: "보고서.hwp", total: 100, bytes: 0, peer: null, fileId: null, state: "failed", error: "업로드하지 못했습니다: 용량 초과", startedAt: at + 1, endedAt: at, rate: 0, route: null },
          },
          byFile: { [offer]: "t1" },
        });
        w.__files.showCards([
          m(1, { author: { user_id: admin, name: "김하늘" }, attachments: [{ id: "0190aaaa-0000-7000-8000-0000000000a1", filename: "회의록.txt", content_type: "text/plain", size: 2048, retention: { expires_at: new Date(at + 3 * 86_400_000).toISOString(), extensions: 1 } }] }),
          m(2, { attachments: [{ id: "0190aaaa-0000-7000-8000-0000000000a2", filename: "지난 자료.zip", content_type: "application/zip", size: 5_000_000, retention: { expires_at: "2020-01-01T00:00:00Z", extensions: 3 } }] }),
          m(3, { attachments: [{ id: "0190aaaa-0000-7000-8000-0000000000a3", filename: "큰 문서.pdf", content_type: "application/pdf", size: 30 * 1024 * 1024 }] }),
          m(4, { p2p_files: [{ offer_id: offer, filename: "영상.mp4", content_type: "video/mp4", size: 120 * 1024 * 1024, withdrawn: false }] }),
        ]);
      },
      [Ids.dm, Ids.admin, Ids.jiwoo, Date.now()] as const,
    );
    await p.getByRole("button", { name: "30일 연장" }).waitFor();
    expect(await p.locator(".attachment-card.expired").textContent()).toMatch(/^지난 자료\.zip보관 기간 만료 · 2020년 1월 1일/);
    expect(await p.locator(".attachment-card", { hasText: "큰 문서.pdf" }).textContent()).toContain("30.0 MB · 미리보기 한도 20MB 초과");
    expect(await p.locator(".attachment-card", { hasText: "회의록.txt" }).textContent()).toContain("2.0 KB · 미리보기");
    expect(await p.locator(".offer-card .offer-status").textContent()).toBe("받는 중");
    const rows = p.locator(".transfer-row");
    expect(await rows.allTextContents()).toEqual([
      expect.stringContaining("영상.mp4P2P서버 경유암호화이지우에게서 암호화해서 받는 중 · 42% · 2.0 KB/s"),
      expect.stringContaining("보고서.hwp암호화업로드하지 못했습니다: 용량 초과닫기"),
    ]);
    await screenshot(p, "files-cards-and-transfers");
  });

  it("the drop overlay says where files cannot go", async () => {
    for (const [channel, text] of [[Ids.dm, "여기에 놓아 파일 보내기"], [Ids.voice, "이 채널에는 파일을 보낼 수 없습니다"]] as const) {
      const p = await open(`?view=drop&channel=${channel}`);
      await p.evaluate(() => (window as unknown as { __files: { transfers: (o: unknown) => void } }).__files.transfers({ dragActive: true }));
      expect(await p.locator(".file-drop-overlay").textContent()).toBe(text);
      await screenshot(p, channel === Ids.dm ? "files-drop-overlay" : "files-drop-refused");
      await p.context().close();
    }
  });
});
