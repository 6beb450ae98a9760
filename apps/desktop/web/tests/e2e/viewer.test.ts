// The document viewer on its built harness in chromium, under the shell's policy: every
// fixture format rendered, zoom, link and frame isolation, PDF passwords, the zip bomb cap,
// and the legacy text and OCR workers.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Frame, Page } from "playwright-core";
import { launchBrowser, newPage, screenshot, watchPage, type BrowserSession } from "../support/browser";
import { fixturesDir } from "../viewer/fixtures";
import { buildHarness, serveHarness } from "../harness/build";

let server: Awaited<ReturnType<typeof serveHarness>>;
let origin = "";
let session: BrowserSession;

beforeAll(async () => {
  server = await serveHarness(await buildHarness(), fixturesDir);
  origin = server.origin;
  session = await launchBrowser();
}, 120_000);

afterAll(async () => {
  await session?.close();
  await server?.close();
});

async function open(file: string, type = "application/octet-stream", extra = ""): Promise<{ page: Page; seen: Awaited<ReturnType<typeof watchPage>> }> {
  const page = await newPage(session);
  const seen = await watchPage(page);
  await page.goto(`${origin}/?file=${encodeURIComponent(file)}&type=${encodeURIComponent(type)}${extra}`);
  return { page, seen };
}

async function officeFrame(page: Page): Promise<Frame> {
  const handle = await page.waitForSelector('iframe[title="문서 미리보기"]');
  const frame = await handle.contentFrame();
  if (!frame) throw new Error("no frame");
  return frame;
}

describe("office formats in the sandboxed frame", () => {
  it.each([
    ["word.docx", "분기 보고서 초안"],
    ["word.doc", "회의는 목요일 오후 세 시에 열립니다."],
    // Only the document dialog opens these: their names are not office names.
    ["word.odt", "분기 보고서 초안", "&dialog=1"],
    ["word.rtf", "분기 보고서 초안", "&dialog=1"],
    ["sheet.xlsx", "서울"],
    ["sheet.xls", "부산"],
    ["slides.pptx", "신제품 출시 일정"],
    ["slides.ppt", "두 번째 슬라이드"],
    ["hangul.hwp", "결재 요청: 출장비 12000원"],
    ["hangul.hwpx", "한글 문서 미리보기"],
  ])("%s shows its text", async (file, text, extra = "") => {
    const { page, seen } = await open(file, undefined, extra);
    const frame = await officeFrame(page);
    await page.waitForSelector(".document-state", { state: "detached", timeout: 20_000 });
    await expect.poll(() => frame.locator(".file-render-host").evaluate((h) => h.shadowRoot?.textContent ?? "")).toContain(text);
    await screenshot(page, `viewer-${file}`);
    expect(seen.errors).toEqual([]);
    expect(seen.violations).toEqual([]);
    await page.context().close();
  });

  it("the sandbox is exact per extension", async () => {
    const cases: [string, string][] = [
      ["word.docx", "allow-same-origin"],
      ["sheet.xlsx", "allow-same-origin allow-scripts"],
      ["slides.ppt", "allow-same-origin allow-scripts"],
      ["slides.pptx", "allow-same-origin"],
    ];
    for (const [file, sandbox] of cases) {
      const { page } = await open(file);
      expect(await page.getAttribute('iframe[title="문서 미리보기"]', "sandbox")).toBe(sandbox);
      await page.context().close();
    }
  });

  it("zoom in, out and fit change the zoom state", async () => {
    const { page } = await open("word.docx");
    await page.waitForSelector(".document-zoom");
    const label = page.locator('.document-zoom button[title="너비에 맞추기"]');
    const percent = async () => parseInt((await label.textContent()) ?? "");
    const fitted = await percent();
    await page.click('button[aria-label="확대"]');
    await expect.poll(percent).toBeGreaterThan(fitted);
    await page.click('button[aria-label="축소"]');
    await page.click('button[aria-label="축소"]');
    await expect.poll(percent).toBeLessThan(fitted);
    await label.click();
    await expect.poll(percent).toBe(fitted);
    await page.context().close();
  });

  it("a link in a Word document navigates nowhere, and Escape closes from inside the frame", async () => {
    const { page } = await open("word.docx");
    const frame = await officeFrame(page);
    const link = frame.getByText("외부 링크");
    await link.click();
    await link.click({ button: "middle" });
    expect(frame.url()).toBe("about:srcdoc");
    expect(page.url()).toContain("word.docx");
    expect(page.context().pages().length).toBe(1);
    await page.keyboard.press("Escape");
    await page.waitForSelector("#closed");
    await page.context().close();
  });

  it.each(["word.docx", "sheet.xlsx"])("content in the %s frame cannot reach the page's script", async (file) => {
    const { page } = await open(file);
    await page.waitForSelector(".document-state", { state: "detached", timeout: 20_000 });
    await page.evaluate(() => {
      const frame = document.querySelector("iframe");
      const doc = frame?.contentDocument;
      const host = doc?.querySelector(".file-render-host")?.shadowRoot;
      const hostile = '<img src="data:," onerror="parent.__reached=1"><svg onload="parent.__reached=1"></svg>';
      host?.append(Object.assign(document.createElement("div"), { innerHTML: hostile }));
      const s = doc?.createElement("script");
      if (s && doc) {
        s.textContent = "parent.__reached = 1";
        doc.body.append(s);
      }
    });
    await page.waitForTimeout(300);
    expect(await page.evaluate(() => (window as unknown as { __reached?: number }).__reached)).toBeUndefined();
    await page.context().close();
  });

  it("the zip bomb stops at the cap with the failure text", async () => {
    const { page, seen } = await open("bomb.docx");
    await page.getByText("문서를 표시할 수 없습니다.", { exact: false }).waitFor({ timeout: 20_000 });
    // A retry runs on a fresh frame and viewer, and stops at the cap again.
    await page.getByRole("button", { name: "다시 시도" }).click();
    await page.getByRole("button", { name: "다시 시도" }).waitFor({ timeout: 20_000 });
    await page.getByText("문서를 표시할 수 없습니다.", { exact: false }).waitFor();
    expect(seen.errors).toEqual([]);
    await page.context().close();
  });
});

describe("PDF, text and Markdown", () => {
  it("a PDF shows its first page", async () => {
    const { page, seen } = await open("plain.pdf");
    await page.waitForSelector('canvas[aria-label="1페이지"]:not([hidden])', { timeout: 20_000 });
    expect(await page.locator(".notice-pdf-pages").textContent()).toContain("1 / 1");
    await screenshot(page, "viewer-plain.pdf");
    expect(seen.violations).toEqual([]);
    await page.context().close();
  });

  it("a password PDF says so, also after a retry", async () => {
    const { page } = await open("password.pdf");
    await page.getByText("암호가 필요한 PDF입니다.").waitFor({ timeout: 20_000 });
    await page.getByRole("button", { name: "다시 시도" }).click();
    await page.getByText("암호가 필요한 PDF입니다.").waitFor({ timeout: 20_000 });
    await page.context().close();
  });

  it("EUC-KR text and Markdown read correctly", async () => {
    const { page } = await open("euckr.txt", "text/plain");
    await page.getByText("한글 EUC-KR 문서입니다.", { exact: false }).waitFor();
    await page.context().close();
    const md = await open("notes.md", "text/markdown");
    await md.page.locator(".md-file h1", { hasText: "회의 메모" }).waitFor();
    expect(await md.page.locator(".md-file img").count()).toBe(0);
    await screenshot(md.page, "viewer-notes.md");
    await md.page.context().close();
  });
});

describe("workers", () => {
  const result = async (page: Page) => {
    await page.waitForFunction(() => (window as unknown as { __result?: unknown }).__result !== undefined, null, { timeout: 60_000 });
    return page.evaluate(() => (window as unknown as { __result?: unknown }).__result);
  };

  it("the legacy worker answers the text of a .doc", async () => {
    const { page } = await open("word.doc", "", "&legacy=1");
    expect(await result(page)).toBe("분기 보고서 초안\n회의는 목요일 오후 세 시에 열립니다.\n외부 링크\n항목\t금액\n식비\t12000\n끝.");
    await page.context().close();
  });

  it("the OCR worker reads 12000 from the receipt, null for a non-image", async () => {
    const { page } = await open("receipt.jpg", "", "&ocr=1");
    expect(await result(page)).toBe("12000");
    await page.context().close();
    const bad = await open("notes.md", "", "&ocr=1");
    expect(await result(bad.page)).toBe("null");
    await bad.page.context().close();
  }, 90_000);
});
