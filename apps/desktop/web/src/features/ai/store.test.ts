import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { settle, withFakeNative } from "../../../tests/support/fake_bridge";
import { addSuggestion, aiStore, ask, dismissSuggestion, loadStatus, stop } from "./store";

const box = withFakeNative();
afterEach(() => vi.useRealTimers());
beforeEach(() => aiStore.setState({ status: null, chats: {}, suggestions: {}, reports: {}, translations: {}, fetchedChannels: {} }));

const suggestion = (id: string, message_id: string) => ({ id, message_id, channel_id: "c", kind: "task", title: "보고서", all_day: false, attendee_ids: [] });

describe("ai store", () => {
  it("keeps one suggestion per message and dismisses even when the server fails", async () => {
    addSuggestion(suggestion("s1", "m1"));
    addSuggestion(suggestion("s2", "m1"));
    addSuggestion({ id: 3 });
    expect(Object.keys(aiStore.getState().suggestions)).toEqual(["s1"]);
    box.fake.answer("api_call", { err: { code: "x", message: "no" } });
    dismissSuggestion("s1");
    await settle();
    expect(aiStore.getState().suggestions).toEqual({});
  });

  it("counts a failed status load as everything off", async () => {
    box.fake.answer("api_call", { err: { code: "x", message: "down" } });
    expect(await loadStatus(true)).toMatchObject({ enabled: false, languages: [] });
  });

  it("notes how far a stopped answer got, and sends only finished exchanges as history", async () => {
    vi.useFakeTimers();
    let polls = 0;
    box.fake.answer("api_call", (call) => {
      if (call.args.method === "POST") return { ok: { job_id: "j" } };
      if (call.args.method === "DELETE") return { ok: null };
      polls++;
      return { ok: polls === 1 ? { status: "done", text: "첫 답" } : { status: "running", text: "쓰는 중" } };
    });
    await ask("all", "workspace_ask", {}, "첫 질문");
    const second = ask("all", "workspace_ask", {}, "둘째 질문");
    await settle();
    stop("all");
    await vi.advanceTimersByTimeAsync(1_000);
    await second;
    const chat = aiStore.getState().chats.all ?? [];
    expect(chat.map((e) => [e.question, e.pending, e.answer?.note ?? null])).toEqual([["첫 질문", false, null], ["둘째 질문", false, "여기까지 쓰고 멈췄습니다"]]);
    const posted = box.fake.callsOf("api_call").filter((c) => c.args.method === "POST").map((c) => (c.args.body as { history: unknown }).history);
    expect(posted[1]).toEqual([{ role: "user", text: "첫 질문" }, { role: "assistant", text: "첫 답" }]);
  });

  it("asks a file's first suggestion as the default prompt, with the question and history otherwise", async () => {
    box.fake.answer("api_call", (call) => (call.args.method === "POST" ? { ok: { job_id: "j" } } : { ok: { status: "done", text: "요약" } }));
    await ask("file:a", "file", { attachment_id: "a", defaultPrompt: "파일 요약" }, "파일 요약");
    await ask("file:a", "file", { attachment_id: "a", defaultPrompt: "파일 요약" }, "금액은?");
    await ask("all", "workspace_ask", {}, "질문");
    const bodies = box.fake.callsOf("api_call").filter((c) => c.args.method === "POST").map((c) => c.args.body);
    expect(bodies[0]).toMatchObject({ kind: "file", attachment_id: "a", prompt: null, history: [], fresh: false });
    expect(bodies[0]).not.toHaveProperty("defaultPrompt");
    expect(bodies[1]).toMatchObject({ prompt: "금액은?", history: [{ role: "user", text: "파일 요약" }, { role: "assistant", text: "요약" }] });
    expect(bodies[2]).toMatchObject({ kind: "workspace_ask", question: "질문" });
  });
});
