// One built harness page, served under the shell's policy, and one browser for a test file.
import { join } from "node:path";
import { afterAll, beforeAll } from "vitest";
import { launchBrowser, outputDir, webRoot, type BrowserSession } from "./browser";
import { buildHarness, serveHarness } from "../harness/build";

export interface HarnessSession {
  readonly origin: string;
  readonly session: BrowserSession;
}

export interface HarnessOptions {
  /** The folder served beside the page (fixtures); the built harness itself by default. */
  files?: string;
  /** Runs after the browser and the server are closed. */
  after?: () => Promise<void>;
}

/** Builds `tests/<name>/harness` into test-output before the file's tests and closes all after. */
export function withHarness(name: string, options: HarnessOptions = {}): HarnessSession {
  let server: Awaited<ReturnType<typeof serveHarness>> | undefined;
  let session: BrowserSession | undefined;
  beforeAll(async () => {
    const root = await buildHarness(join(webRoot, `tests/${name}/harness`), join(outputDir, `${name}-harness`));
    server = await serveHarness(root, options.files ?? root);
    session = await launchBrowser();
  }, 180_000);
  afterAll(async () => {
    await session?.close();
    await server?.close();
    await options.after?.();
  });
  return {
    get origin() {
      if (!server) throw new Error("harness not started");
      return server.origin;
    },
    get session() {
      if (!session) throw new Error("browser not started");
      return session;
    },
  };
}
