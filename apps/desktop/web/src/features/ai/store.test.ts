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
});
