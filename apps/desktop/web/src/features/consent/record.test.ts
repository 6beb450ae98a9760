import { describe, expect, it } from "vitest";
import { acceptRecord, isComplete, isSavable, type ConsentRecord } from "./record";

const base: ConsentRecord = {
  user_id: "u1",
  terms_version: "terms-1",
  terms_accepted: true,
  push: false,
  ai: false,
  push_version: "push-2026-12-15-1",
  ai_version: "ai-2026-12-14-1",
};

describe("consent acceptance", () => {
  it.each([
    ["the known record", {}, "accepted"],
    ["another user", { user_id: "u2" }, "refused"],
    ["an empty terms version", { terms_version: "" }, "refused"],
    ["terms_accepted as text", { terms_accepted: "true" }, "refused"],
    ["another push version", { push_version: "push-2027-01-01-1" }, "refused"],
    ["another ai version", { ai_version: "ai-2026-12-14-2" }, "refused"],
    ["an answer of the wrong type", { push: "yes" }, "refused"],
    ["a missing answer", { ai: undefined }, "accepted"],
  ])("%s", (_name, over, outcome) => {
    expect(acceptRecord({ ...base, ...over }, "u1") === null ? "refused" : "accepted").toBe(outcome);
  });

  it.each([
    [{}, true, true],
    [{ push: null }, false, false],
    [{ terms_accepted: false }, false, false],
    [{ push: true, ai: false }, true, true],
  ])("%j: complete %s, savable %s", (over, complete, savable) => {
    const r = { ...base, ...over };
    expect(isComplete(r)).toBe(complete);
    expect(isSavable(r, false)).toBe(savable);
    expect(isSavable(r, true)).toBe(false);
  });
});
