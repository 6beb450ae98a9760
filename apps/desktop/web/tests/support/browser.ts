// Serves dist/ on a loopback port under the shell's content security policy and drives
// Debian's chromium through playwright-core. A CSP violation on any page fails the test.
import { createServer, type Server } from "node:http";
import { readFile, mkdir } from "node:fs/promises";
import { existsSync } from "node:fs";
import { join, normalize, extname, resolve, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { execFileSync } from "node:child_process";
import { chromium, type Browser, type Locator, type Page } from "playwright-core";
import { fakeScript } from "./fake_script";

const here = dirname(fileURLToPath(import.meta.url));
export const webRoot = resolve(here, "../..");
export const distDir = join(webRoot, "dist");
export const outputDir = join(webRoot, "test-output");

// The shell's policy with its eight directives; the command-channel and preview origins
// are not needed here because the fake bridge lives inside the page.
export const contentSecurityPolicy = [
  "default-src 'self' ipc:",
  "script-src 'self' 'wasm-unsafe-eval'",
  "img-src 'self' data: blob: https: http: qzfile:",
  "media-src 'self' blob: mediastream:",
  "connect-src 'self' ipc: ws: wss: http: https:",
  "style-src 'self' 'unsafe-inline'",
  "font-src 'self' data:",
  "worker-src 'self' blob:",
].join("; ");

const types: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".woff2": "font/woff2",
  ".wasm": "application/wasm",
  ".json": "application/json",
  ".png": "image/png",
  ".gz": "application/gzip",
};

/** Serves files on a loopback port, pages under the shell's policy. `fileFor` maps a decoded
 * request path to its file, or null where the path may not be served (403). */
export async function serveFiles(fileFor: (path: string) => string | null): Promise<{ origin: string; close: () => Promise<void> }> {
  const server: Server = createServer((req, res) => {
    const file = fileFor(decodeURIComponent(new URL(req.url ?? "/", "http://localhost").pathname));
    if (!file) return void res.writeHead(403).end();
    readFile(file).then(
      (body) => {
        const headers: Record<string, string> = { "content-type": types[extname(file)] ?? "application/octet-stream" };
        if (extname(file) === ".html") headers["content-security-policy"] = contentSecurityPolicy;
        res.writeHead(200, headers).end(body);
      },
      () => res.writeHead(404).end(),
    );
  });
  await new Promise<void>((ok) => server.listen(0, "127.0.0.1", ok));
  const address = server.address();
  if (!address || typeof address === "string") throw new Error("no port");
  return {
    origin: `http://127.0.0.1:${address.port}`,
    close: () => new Promise<void>((ok) => server.close(() => ok())),
  };
}

export async function serveDist(): Promise<{ origin: string; close: () => Promise<void> }> {
  if (!existsSync(join(distDir, "index.html"))) throw new Error("dist/ is missing: run npm run build");
  return serveFiles((requested) => {
    const path = normalize(requested);
    const file = join(distDir, path === "/" || !extname(path) ? "/index.html" : path);
    return file.startsWith(distDir) ? file : null;
  });
}

function chromiumPath(): string {
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {
      // try the next name
    }
  }
  throw new Error("chromium is not on PATH (Debian package chromium)");
}

export interface BrowserSession {
  browser: Browser;
  close: () => Promise<void>;
}

export async function launchBrowser(extraArgs: string[] = []): Promise<BrowserSession> {
  // playwright gives every launch a fresh temporary profile and adds --headless itself.
  const args = [
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
  ];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  args.push(...extraArgs);
  const browser = await chromium.launch({ executablePath: chromiumPath(), args, headless: true });
  return { browser, close: () => browser.close() };
}

// A page in a fresh context with the Korean locale and Seoul time, as users see it.
export async function newPage(session: BrowserSession): Promise<Page> {
  const context = await session.browser.newContext({
    locale: "ko-KR",
    timezoneId: "Asia/Seoul",
    viewport: { width: 1280, height: 800 },
  });
  return context.newPage();
}

// Collects CSP violations and uncaught page errors so the test can assert there were none.
export async function watchPage(page: Page): Promise<{ violations: string[]; errors: string[] }> {
  const seen = { violations: [] as string[], errors: [] as string[] };
  await page.exposeFunction("__qzReportViolation", (text: string) => seen.violations.push(text));
  await page.addInitScript(() => {
    document.addEventListener("securitypolicyviolation", (e) => {
      (window as unknown as { __qzReportViolation: (t: string) => void }).__qzReportViolation(
        `${e.violatedDirective} ${e.blockedURI}`,
      );
    });
  });
  page.on("pageerror", (err) => seen.errors.push(String(err)));
  page.on("console", (msg) => {
    if (msg.type() === "error" && /Content Security Policy/.test(msg.text())) seen.violations.push(msg.text());
  });
  return seen;
}

export async function screenshot(page: Page, name: string): Promise<void> {
  await mkdir(outputDir, { recursive: true });
  await page.screenshot({ path: join(outputDir, `${name}.png`) });
}

export interface AppPage {
  page: Page;
  seen: { violations: string[]; errors: string[] };
  emit: (event: string, payload?: unknown) => Promise<void>;
  answer: (name: string, answer: unknown) => Promise<void>;
  calls: (name: string) => Promise<{ name: string; args: Record<string, unknown> }[]>;
}

interface FakeHandle {
  answer(name: string, answer: unknown): void;
  emit(event: string, payload?: unknown): void;
  calls: { name: string; args: Record<string, unknown> }[];
}

type FakeWindow = { __qzFake: FakeHandle };

/**
 * On a paused clock: moves it on in small steps until `selector` is in the document. React
 * reveals a lazy screen on a timer of its own once its code has arrived, and on a busy machine
 * the code may arrive only after a single long step, leaving that timer waiting for ever.
 */
export async function runClockUntil(page: Page, selector: string, stepMs = 100, deadlineMs = 10_000): Promise<void> {
  const end = Date.now() + deadlineMs;
  while ((await page.locator(selector).count()) === 0) {
    if (Date.now() > end) throw new Error(`${selector} did not appear`);
    await page.clock.runFor(stepMs);
    await new Promise((r) => setTimeout(r, 20));
  }
}

/**
 * Hovers `row`, then clicks `target`, which shows only on hover; while it stays hidden the
 * pointer comes back over the row, as a timeline row can still move while its neighbours are
 * measured and leave the pointer beside it.
 */
export async function clickOnHover(row: Locator, target: Locator, attempts = 5): Promise<void> {
  for (let i = 1; ; i++) {
    await row.hover();
    try {
      await target.click({ timeout: 1_500 });
      return;
    } catch (e) {
      if (i >= attempts) throw e;
    }
  }
}

/** Opens the built page with the fake native side answering `answers` by command name. */
export async function openApp(
  session: BrowserSession,
  origin: string,
  answers: Record<string, unknown>,
  options: { clock?: boolean; initScripts?: string[]; expose?: Record<string, (arg: never) => unknown>; beforeGoto?: (page: Page) => Promise<void> } = {},
): Promise<AppPage> {
  const page = await newPage(session);
  const seen = await watchPage(page);
  for (const [name, fn] of Object.entries(options.expose ?? {})) await page.exposeFunction(name, fn);
  if (options.clock) {
    // Paused, so only the test moves time, however slow the machine is.
    await page.clock.install({ time: new Date("2026-12-31T09:00:00+09:00") });
    await page.clock.pauseAt(new Date("2026-12-31T09:00:01+09:00"));
  }
  await page.addInitScript({ content: await fakeScript() });
  for (const content of options.initScripts ?? []) await page.addInitScript({ content });
  await page.addInitScript((table) => {
    const fake = (window as unknown as FakeWindow).__qzFake;
    for (const [name, answer] of Object.entries(table)) fake.answer(name, answer);
  }, answers);
  await options.beforeGoto?.(page);
  await page.goto(`${origin}/`);
  const emit = (event: string, payload?: unknown) =>
    page.evaluate(([e, p]) => (window as unknown as FakeWindow).__qzFake.emit(e, p), [event, payload] as const);
  const answer = (name: string, value: unknown) =>
    page.evaluate(([n, v]) => (window as unknown as FakeWindow).__qzFake.answer(n, v), [name, value] as const);
  const calls = (name: string) =>
    page.evaluate((n) => (window as unknown as FakeWindow).__qzFake.calls.filter((c) => c.name === n).map((c) => ({ name: c.name, args: c.args })), name);
  return { page, seen, emit, answer, calls };
}
