// One served dist/ and one browser per test file; every opened page is checked for policy
// violations and page errors after its test, then closed.
import { afterAll, afterEach, beforeAll, expect } from "vitest";
import { launchBrowser, openApp, serveDist, type AppPage, type BrowserSession } from "./browser";

export function browserSuite(defaults: Record<string, unknown> = {}, setup: (app: AppPage) => Promise<void> = async () => undefined) {
  let server: Awaited<ReturnType<typeof serveDist>>;
  let session: BrowserSession;
  let open: AppPage[] = [];
  beforeAll(async () => {
    server = await serveDist();
    session = await launchBrowser();
  });
  afterAll(async () => {
    await session?.close();
    await server?.close();
  });
  afterEach(async () => {
    for (const app of open) {
      expect(app.seen.violations, "content security policy").toEqual([]);
      expect(app.seen.errors, "page errors").toEqual([]);
      await app.page.context().close();
    }
    open = [];
  });
  return async function start(answers: Record<string, unknown>, options: Parameters<typeof openApp>[3] = {}): Promise<AppPage> {
    const app = await openApp(session, server.origin, { ...defaults, ...answers }, options);
    open.push(app);
    await setup(app);
    return app;
  };
}
