// Pages whose "api_call" goes through the dev server's own sealed test client, so requests
// and answers are the server's. The fixture is built by `npm run build` in tools/devserver.
import { beforeAll } from "vitest";
import type { Page } from "playwright-core";
import { newPage, watchPage, type BrowserSession } from "./browser";
import { withCheckedPages } from "./checked_pages";
import { withHarness } from "./harness_session";

export interface DevClient {
  token: string;
  sealed(method: string, path: string, body?: unknown): Promise<{ status: number; json: unknown }>;
  raw(method: string, target: string, headers: Record<string, string>, body?: Buffer): Promise<{ status: number; body: Buffer }>;
}
export interface DevSignedIn {
  fx: { control(method: string, path: string, body?: unknown): Promise<unknown>; stop(): Promise<void> };
  admin: DevClient;
  jiwoo: DevClient;
}
export interface ApiArgs {
  method: string;
  path: string;
  query: Record<string, unknown> | null;
  body: unknown;
}

const fixture = new URL("../../../../../tools/devserver/dist/test/support/fixture.js", import.meta.url).href;

export async function startDevServer(): Promise<DevSignedIn> {
  const { startSignedIn } = (await import(/* @vite-ignore */ fixture)) as { startSignedIn: () => Promise<DevSignedIn> };
  return startSignedIn();
}

/** A dev server with admin and jiwoo signed in, for one test file's harness pages: `name`'s
 * harness is served beside `files`, every page opened through `open` is checked after its test. */
export function withDevHarness(name: string, files?: string) {
  let dev: DevSignedIn | undefined;
  const harness = withHarness(name, { files, after: async () => dev?.fx.stop() });
  const pages = withCheckedPages();
  beforeAll(async () => {
    dev = await startDevServer();
  }, 60_000);
  return {
    get dev(): DevSignedIn {
      if (!dev) throw new Error("dev server not started");
      return dev;
    },
    /** A harness page signed in as `who`. */
    async open(who: DevClient, options: DevPageOptions): Promise<Page> {
      const { page, seen } = await openDevPage(harness.session, harness.origin, who, options);
      pages.add(page, seen);
      return page;
    },
  };
}

/** What the fake native side answers for one "api_call", as the dev server answered it for `who`. */
export function devAnswer(who: DevClient): (args: ApiArgs) => Promise<unknown> {
  return async (args) => {
    const query = args.query ? `?${new URLSearchParams(Object.entries(args.query).map(([k, v]) => [k, String(v)]))}` : "";
    const a = await who.sealed(args.method, `${args.path}${query}`, args.body ?? undefined);
    return a.status < 300 ? { ok: a.json ?? null } : { err: a.json ?? { code: "http", message: String(a.status) } };
  };
}

export interface DevPageOptions {
  /** Called before the page's request goes to the server (to queue a failure for it, say). */
  before?: (args: ApiArgs) => Promise<void>;
  /** Set up before the page loads (a paused clock, the viewport). */
  prepare?: (page: Page) => Promise<void>;
  /** What the harness puts on `window` once it has started. */
  ready: string;
  /** Appended to the origin's "/" (a view, a query). */
  path?: string;
}

/** A harness page at `origin` signed in as `who`; `seen` collects policy violations and page errors. */
export async function openDevPage(session: BrowserSession, origin: string, who: DevClient, options: DevPageOptions): Promise<{ page: Page; seen: { violations: string[]; errors: string[] } }> {
  const page = await newPage(session);
  const seen = await watchPage(page);
  await options.prepare?.(page);
  await page.exposeFunction("__devApi", async (args: ApiArgs) => {
    await options.before?.(args);
    return devAnswer(who)(args);
  });
  await page.goto(`${origin}/${options.path ?? ""}`);
  await page.waitForFunction((key) => key in window, options.ready);
  await page.evaluate(() => {
    const w = window as unknown as { __fake: { answer: (n: string, r: unknown) => void }; __devApi: (a: unknown) => Promise<unknown> };
    w.__fake.answer("api_call", (c: { args: unknown }) => w.__devApi(c.args));
  });
  return { page, seen };
}
