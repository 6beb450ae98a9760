import { act } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { settle, withFakeNative } from "../../../tests/support/fake_bridge";
import { withDomRoot } from "../../../tests/support/dom_root";
import { sessionStore, type Channel, type Message } from "../../state";
import { aiStore, type AiSuggestion } from "../ai";
import { plannerStore } from "../planner";
import { MessageItem } from "./message_item";

// Lazily loaded parts arrive slowly while the whole suite runs.
const kLazy = { timeout: 5_000 };
const native = withFakeNative();
const dom = withDomRoot();
const channel: Channel = { id: "0190aaaa-0000-7000-8000-000000000001", kind: "text", name: "일반", my_permissions: 2048 | 16384 | 32768, membership: {} };
const message: Message = { id: "0190aaaa-0000-7000-8000-0000000000a1", channel_id: channel.id, author: { user_id: "u2", name: "지우" }, content: "Please check the notes", created_at: "2026-12-31T00:00:00Z" };
const event: AiSuggestion = {
  id: "s1", message_id: message.id, channel_id: channel.id, kind: "event", title: "팀 회의", starts_at: "2027-01-05T05:00:00Z", ends_at: "2027-01-05T06:00:00Z",
  all_day: false, location: "3층", attendee_ids: ["me", "u2"],
};

beforeEach(() => {
  sessionStore.setState({ me: { user: { id: "me", username: "me", display_name: "나" }, permissions: 0 }, channels: { [channel.id]: channel }, quickReactions: [] });
  aiStore.setState({ status: { enabled: true, languages: [{ code: "ko", name: "한국어" }], can_manage_knowledge: false, can_view_usage: false, voice_notes: false, suggestions: true }, translations: {}, suggestions: { s1: event } });
  plannerStore.setState({ calendars: null });
});
const button = (text: string) => [...document.querySelectorAll("button")].find((b) => b.textContent === text) as HTMLButtonElement | undefined;
const click = async (text: string) => {
  await vi.waitFor(() => expect(button(text)).toBeTruthy(), kLazy);
  await act(async () => button(text)?.click());
  await settle();
};
const calls = () => native.fake.callsOf("api_call").map((c) => c.args as { method: string; path: string; body?: Record<string, unknown> });

describe("AI places of a message", () => {
  it("translates into the stored target and closes again", async () => {
    native.fake.answer("api_call", { ok: { text: "노트를 확인해 주세요." } });
    await dom.render(<MessageItem message={message} channel={channel} compact={false} context="channel" />);
    await click("한국어로 번역");
    expect(calls().at(-1)).toMatchObject({ method: "POST", path: "/ai/translate", body: { message_id: message.id, target: "ko" } });
    await vi.waitFor(() => expect(dom.box.textContent).toContain("노트를 확인해 주세요."), kLazy);
    await click("번역 닫기");
    expect(dom.box.textContent).not.toContain("노트를 확인해 주세요.");
  });

  it("opens the event editor prefilled from a suggestion, and accepts it once the event is saved", async () => {
    native.fake.answer("api_call", (call) => {
      const { method, path } = call.args as { method: string; path: string };
      if (path === "/calendars") return { ok: [{ id: "cal-me", name: "내 일정", color: "#2563eb", hidden: false, my_role: "owner", owner_id: "me", shares: [] }] };
      if (method === "POST" && path === "/events") return { ok: { id: "ev1", calendar_id: "cal-me", title: "팀 회의", all_day: false, starts_at: event.starts_at, ends_at: event.ends_at, reminders: [10], attendees: [], organizer_id: "me", can_edit: true, updated_at: "x" } };
      return { ok: null };
    });
    await dom.render(<MessageItem message={message} channel={channel} compact={false} context="channel" />);
    expect(dom.box.textContent).toContain("AI가 이 메시지에서 찾았습니다. 나에게만 보입니다.");
    await click("일정에 추가");
    await vi.waitFor(() => expect(document.querySelector<HTMLInputElement>(".cal-editor input")?.value).toBe("팀 회의"), kLazy);
    expect(calls().some((c) => c.path.includes("/accept"))).toBe(false);
    await click("저장");
    const made = calls().find((c) => c.method === "POST" && c.path === "/events");
    expect(made?.body).toMatchObject({ calendar_id: "cal-me", title: "팀 회의", location: "3층", starts_at: "2027-01-05T05:00:00.000Z", ends_at: "2027-01-05T06:00:00.000Z", attendee_ids: ["u2"] });
    await vi.waitFor(() => expect(calls().at(-1)).toMatchObject({ method: "POST", path: "/ai/suggestions/s1/accept" }), kLazy);
    expect(aiStore.getState().suggestions).toEqual({});
  });
});
