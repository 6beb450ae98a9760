import { describe, expect, it } from "vitest";
import { settle, withFakeNative } from "../../../tests/support/fake_bridge";
import { navBadgeStore } from "../../state";
import { readUnread, reloadNoticeBadge } from "./badge";

const box = withFakeNative();

describe("notice badge", () => {
  it.each([[3, 3], [{ count: 120 }, 120], [{ count: "x" }, 0], [-2, 0], [null, 0], ["5", 0], [2.7, 2]] as const)("%j counts %i", (v, n) => expect(readUnread(v)).toBe(n));

  it("keeps the count of the latest load only, and a failure keeps what was shown", async () => {
    const answers: ((v: unknown) => void)[] = [];
    box.fake.answer("api_call", () => new Promise((resolve) => void answers.push((v) => resolve({ ok: v }))));
    const first = reloadNoticeBadge();
    const second = reloadNoticeBadge();
    answers[1]?.({ count: 4 });
    await second;
    answers[0]?.({ count: 9 });
    await first;
    expect(navBadgeStore.getState().notices).toBe(4);
    box.fake.answer("api_call", { err: { code: "x", message: "down" } });
    await reloadNoticeBadge();
    await settle();
    expect(navBadgeStore.getState().notices).toBe(4);
  });
});
