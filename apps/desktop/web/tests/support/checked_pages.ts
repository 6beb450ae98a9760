// Pages a test opened on a harness: after each test, none may have broken the content
// security policy or thrown, and all are closed.
import { afterEach, expect } from "vitest";
import type { Page } from "playwright-core";
import type { watchPage } from "./browser";

export function withCheckedPages(): { add: (page: Page, seen: Awaited<ReturnType<typeof watchPage>>) => void } {
  let pages: { page: Page; seen: Awaited<ReturnType<typeof watchPage>> }[] = [];
  afterEach(async () => {
    for (const { page, seen } of pages) {
      expect(seen.violations, "content security policy").toEqual([]);
      expect(seen.errors, "page errors").toEqual([]);
      await page.context().close();
    }
    pages = [];
  });
  return { add: (page, seen) => void pages.push({ page, seen }) };
}
