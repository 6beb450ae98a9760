import { describe, expect, it } from "vitest";
import { settle, withFakeNative } from "../../../tests/support/fake_bridge";
import { isKorean, pollDelay, rememberTarget, runAiJob, translateTarget } from "./job";

const box = withFakeNative();

describe("job runner", () => {
  it("waits 350, 450, … 900, 900 ms between polls", () => {
    expect([0, 1, 2, 5, 6, 7].map(pollDelay)).toEqual([350, 450, 550, 850, 900, 900]);
  });

  it("polls to the end, handing over each state, with minutes west", async () => {
    let polls = 0;
    box.fake.answer("api_call", (call) => {
      if (call.args.method === "POST") return { ok: { job_id: "j/1" } };
      polls++;
      return { ok: polls < 3 ? { status: "running", text: "일".repeat(polls) } : { status: "done", text: "끝" } };
    });
    const waits: number[] = [];
    const seen: string[] = [];
    const job = await runAiJob("catch_up", {}, { wanted: () => true, onUpdate: (j) => seen.push(j.text ?? ""), sleep: async (ms) => { waits.push(ms); } });
    expect(job).toEqual({ status: "done", text: "끝" });
    expect(seen).toEqual(["일", "일일", "끝"]);
    expect(waits).toEqual([350, 450]);
    const calls = box.fake.callsOf("api_call").map((c) => c.args);
    expect(calls[0]).toMatchObject({ path: "/ai/jobs", body: { kind: "catch_up", tz_offset: -540 } });
    expect(calls[1]?.path).toBe("/ai/jobs/j%2F1");
  });

  it("cancels on the server when no longer wanted, ignoring the delete's failure", async () => {
    box.fake.answer("api_call", (call) =>
      call.args.method === "POST" ? { ok: { job_id: "j1" } } : call.args.method === "DELETE" ? { err: { code: "x", message: "no" } } : { ok: { status: "running" } });
    let wanted = true;
    const job = await runAiJob("briefing", {}, { wanted: () => wanted, onUpdate: () => { wanted = false; }, sleep: async () => undefined });
    await settle();
    expect(job.status).toBe("cancelled");
    expect(box.fake.callsOf("api_call").at(-1)?.args).toMatchObject({ method: "DELETE", path: "/ai/jobs/j1" });
  });

  it("treats a malformed answer as a failed job", async () => {
    box.fake.answer("api_call", (call) => (call.args.method === "POST" ? { ok: { job_id: "j1" } } : { ok: "garbage" }));
    expect((await runAiJob("briefing", {}, { wanted: () => true, onUpdate: () => undefined })).status).toBe("failed");
  });
});

describe("translation target", () => {
  it.each([
    ["안녕하세요 hi", true],
    ["안녕하세요 hello", false], // exactly half
    ["가나다abcdefg", false], // 3 of 10 letters
    ["12345 !!", false],
    ["회의 a 3", true],
  ])("%j Korean: %s", (text, korean) => expect(isKorean(text)).toBe(korean));

  it("defaults and remembers per kind of text", () => {
    expect(translateTarget("가나다abcdefg")).toBe("ko");
    expect(translateTarget("안녕하세요")).toBe("en");
    rememberTarget("안녕하세요", "ja");
    rememberTarget("안녕하세요", "ko");
    rememberTarget("hello", "zh");
    expect([translateTarget("안녕"), translateTarget("hi")]).toEqual(["ja", "zh"]);
  });
});
