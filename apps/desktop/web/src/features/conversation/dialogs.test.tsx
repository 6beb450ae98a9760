import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { settle, withFakeNative } from "../../../tests/support/fake_bridge";
import { withDomRoot } from "../../../tests/support/dom_root";
import { blockStore, sessionStore, type Message } from "../../state";
import { ReportDialog, evidenceText } from "./report_dialog";
import { acceptPick, initialPick, RemindAtDialog, toLocalInput } from "./time_picker";

const native = withFakeNative();
const dom = withDomRoot();
const channelId = "0190aaaa-0000-7000-8000-000000000001";
const message: Message = { id: "0190aaaa-0000-7000-8000-0000000000a1", channel_id: channelId, author: { user_id: "u1", name: "김철수" }, content: "광고입니다", edited_at: null };

const $ = (sel: string) => document.querySelector(sel) as HTMLElement;
const button = (label: string) => Array.from(document.querySelectorAll("button")).find((b) => b.textContent === label) as HTMLButtonElement;
const click = (el: HTMLElement) => act(async () => (el.click(), settle()));
const fill = (el: HTMLInputElement | HTMLTextAreaElement, value: string) =>
  act(async () => {
    Object.getOwnPropertyDescriptor(Object.getPrototypeOf(el), "value")?.set?.call(el, value);
    el.dispatchEvent(new Event("input", { bubbles: true }));
  });

afterEach(() => {
  vi.useRealTimers();
});

describe("time picker", () => {
  it.each([
    ["13:20", "15:00"],
    ["13:00", "14:00"],
    ["23:30", "01:00"],
  ])("starts at the next full hour an hour ahead (%s → %s)", (now, start) => {
    expect(toLocalInput(initialPick(new Date(`2026-12-31T${now}:00`))).slice(-5)).toBe(start);
  });

  it.each([
    ["10:00:10", false],
    ["10:00:30", false],
    ["10:00:31", true],
    ["", false],
  ])("a pick at %s is accepted at 10:00: %s", (at, ok) => {
    expect(acceptPick(at && `2026-12-31T${at}`, new Date("2026-12-31T10:00:00")) !== null).toBe(ok);
  });

  it("saves the reminder at the picked time, and refuses a past one", async () => {
    vi.useFakeTimers({ now: new Date("2026-12-31T10:20:00"), toFake: ["Date"] });
    native.fake.answer("api_call", { ok: null });
    let closed = 0;
    await dom.render(<RemindAtDialog modal={{ kind: "remindAt", title: "언제 알려드릴까요?", messageId: message.id }} onClose={() => closed++} />);
    const field = $("input[type=datetime-local]") as HTMLInputElement;
    expect(field.value).toBe("2026-12-31T12:00");
    await fill(field, "2026-12-31T10:00");
    await click(button("확인"));
    expect($(".time-picker").textContent).toContain("지금보다 이후의 시간을 골라 주세요.");
    await fill(field, "2027-01-01T09:00");
    await click(button("확인"));
    expect(native.fake.callsOf("api_call").map((c) => c.args)).toMatchObject([
      { method: "POST", path: "/users/@me/saved", body: { message_id: message.id, remind_at: new Date("2027-01-01T09:00").toISOString() } },
    ]);
    expect(closed).toBe(1);
  });
});

describe("report dialog", () => {
  beforeEach(() => {
    sessionStore.setState({ messages: { [channelId]: [message] }, threads: {} });
    blockStore.setState({ blocked: {} });
  });

  it("asks details for 'other', reports, and offers to block the author", async () => {
    native.fake.answer("api_call", { ok: { duplicate: true } });
    await dom.render(<ReportDialog modal={{ kind: "report", message }} onClose={() => undefined} />);
    const submit = button("신고하기");
    expect(submit.disabled).toBe(true);
    await click($("input[value=other]"));
    expect(document.body.textContent).toContain("상세 내용 (필수)");
    expect(submit.disabled).toBe(true);
    await fill($("textarea") as HTMLTextAreaElement, "x".repeat(501));
    expect(document.body.textContent).toContain("500자 이내로 적어 주세요.");
    expect(submit.disabled).toBe(true);
    await fill($("textarea") as HTMLTextAreaElement, "  반복 광고  ");
    await click(submit);
    expect(native.fake.callsOf("api_call")[0]?.args).toMatchObject({
      method: "POST",
      path: `/channels/${channelId}/messages/${message.id}/reports`,
      body: { reason: "other", details: "반복 광고", edited_at: null },
    });
    expect(document.body.textContent).toContain("이미 신고한 메시지입니다.");
    native.fake.answer("api_call", { ok: null });
    await click(button("사용자 차단"));
    expect(document.body.textContent).toContain("김철수님을 차단할까요?");
    await click(button("차단"));
    expect(native.fake.callsOf("api_call")[1]?.args).toMatchObject({ method: "PUT", path: "/users/@me/blocks/u1" });
    expect(document.body.textContent).toContain("차단한 사용자입니다.");
  });

  it.each([
    ["edited", { ...message, edited_at: "2026-12-31T01:00:00Z" }],
    ["deleted", undefined],
  ])("cannot report a message %s since opening", async (_, next) => {
    await dom.render(<ReportDialog modal={{ kind: "report", message }} onClose={() => undefined} />);
    await click($("input[value=spam]"));
    expect(button("신고하기").disabled).toBe(false);
    await act(async () => sessionStore.setState({ messages: { [channelId]: next ? [next] : [] } }));
    expect(document.body.textContent).toContain("수정되거나 삭제된 메시지입니다. 다시 확인해 주세요.");
    expect(button("신고하기").disabled).toBe(true);
  });

  it("shows embeds, buttons and files as evidence", () => {
    const m = {
      ...message,
      content: "",
      embeds: [{ author_name: "봇", title: "제목", fields: [{ name: "키", value: "값" }], footer: "끝", image_url: "https://x/y.png" }],
      buttons: [{ label: "열기", action_id: "a" }],
    } as unknown as Message;
    expect(evidenceText(m)).toBe("봇\n제목\n키: 값\n끝\n[이미지]\n열기");
  });
});
