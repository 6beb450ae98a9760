import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { settle, withFakeNative } from "../../../tests/support/fake_bridge";
import { sessionStore, type Channel, type Message } from "../../state";
import { Composer } from "./composer";
import { withDomRoot } from "../../../tests/support/dom_root";

// Lazily loaded parts arrive slowly while the whole suite runs.
const kLazy = { timeout: 5_000 };
const native = withFakeNative();
const dom = withDomRoot();
const channel: Channel = { id: "0190aaaa-0000-7000-8000-000000000001", kind: "text", name: "일반", my_permissions: 2048 | 8192 | 32768, membership: {} };
const target: Message = { id: "0190aaaa-0000-7000-8000-0000000000a1", channel_id: channel.id, author: { user_id: "u1", name: "김" }, content: "원문" };

beforeEach(() => {
  sessionStore.setState({ me: { user: { id: "me", username: "me", display_name: "나" }, permissions: 0 }, channels: { [channel.id]: channel }, messages: { [channel.id]: [target] } });
});
afterEach(() => {
  vi.useRealTimers();
});
const area = () => dom.box.querySelector("textarea") as HTMLTextAreaElement;
const type = async (text: string) => {
  await act(async () => {
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")?.set?.call(area(), text);
    area().dispatchEvent(new Event("input", { bubbles: true }));
  });
};
const key = async (init: KeyboardEventInit) => {
  await act(async () => area().dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init })));
  await settle();
};

describe("Composer", () => {
  it("sends trimmed text, and clears only what was sent", async () => {
    native.fake.answer("send_message", { held: true, ok: null });
    await dom.render(<Composer channelId={channel.id} />);
    expect(area().placeholder).toBe("#일반에 메시지 보내기");
    await type("  안녕  ");
    await key({ key: "Enter" });
    expect(native.fake.callsOf("send_message").map((c) => c.args)).toEqual([{ channelId: channel.id, content: "안녕", replyTo: null, threadId: null, alsoInChannel: false }]);
    await type("  안녕  더");
    await act(async () => void native.fake.release("send_message"));
    await settle();
    expect(area().value).toBe("  안녕  더");
  });

  it.each([
    ["runs a slash command with the local offset", false, "/poll 점심 메뉴", "api_call"],
    ["sends the same text as a plain reply", true, "/poll 점심 메뉴", "send_message"],
  ])("%s", async (_, replying, text, command) => {
    if (replying) sessionStore.setState({ replyTargets: { [channel.id]: target.id } });
    await dom.render(<Composer channelId={channel.id} />);
    if (replying) expect(area().placeholder).toBe("답장 입력");
    await type(text);
    await key({ key: "Enter" });
    const call = native.fake.callsOf(command)[0];
    if (command === "api_call") {
      expect(call?.args).toMatchObject({ method: "POST", path: `/channels/${channel.id}/commands`, body: { command: "/poll", text: "점심 메뉴", thread_id: null, tz_offset_minutes: -540 } });
    } else {
      expect(call?.args).toMatchObject({ content: text, replyTo: target.id });
      expect(sessionStore.getState().replyTargets[channel.id]).toBeUndefined();
    }
  });

  it("does not send during composition; typing is signalled at most every 4 s and never for commands", async () => {
    vi.useFakeTimers({ now: new Date("2026-12-31T09:00:00+09:00"), toFake: ["Date"] });
    await dom.render(<Composer channelId={channel.id} />);
    await type("가");
    await key({ key: "Enter", isComposing: true });
    expect(native.fake.callsOf("send_message")).toEqual([]);
    await type("가나");
    vi.setSystemTime(Date.now() + 4_001);
    await type("가나다");
    await type("/x");
    vi.setSystemTime(Date.now() + 4_001);
    await type("/xy");
    expect(native.fake.callsOf("send_typing").length).toBe(2);
  });

  it.each([
    ["the composition ends", true, 0],
    ["the 300 ms wait runs out", false, 300],
  ])("while composing, clears the sent text only once %s", async (_, ends, wait) => {
    vi.useFakeTimers({ toFake: ["setTimeout"] });
    native.fake.answer("send_message", { held: true, ok: null });
    await dom.render(<Composer channelId={channel.id} />);
    await type("안녕");
    await key({ key: "Enter" });
    await act(async () => area().dispatchEvent(new CompositionEvent("compositionstart", { bubbles: true })));
    const blur = vi.spyOn(area(), "blur");
    await act(async () => void native.fake.release("send_message"));
    await settle();
    expect(blur).toHaveBeenCalled();
    expect(document.activeElement).toBe(area());
    await act(async () => void vi.advanceTimersByTime(299));
    expect(area().value).toBe("안녕");
    if (ends) await act(async () => area().dispatchEvent(new CompositionEvent("compositionend", { bubbles: true })));
    await act(async () => void vi.advanceTimersByTime(ends ? wait : 1));
    expect(area().value).toBe("");
  });

  it("pastes a spreadsheet range as a Markdown table", async () => {
    await dom.render(<Composer channelId={channel.id} />);
    await type("표:");
    const data = { getData: (t: string) => (t === "text/plain" ? "a\tb\n1\t2" : "") };
    const event = new Event("paste", { bubbles: true, cancelable: true }) as Event & { clipboardData: unknown };
    event.clipboardData = data;
    area().setSelectionRange(2, 2);
    await act(async () => area().dispatchEvent(event));
    expect(event.defaultPrevented).toBe(true);
    expect(area().value).toBe("표:\n\n| a | b |\n| --- | --- |\n| 1 | 2 |\n\n");
  });

  it.each([
    ["AI on, nobody named ai", true, false, true],
    ["AI off", false, false, false],
    ["a member named ai", true, true, false],
  ])("offers @ai: %s", async (_, aiEnabled, memberAi, offered) => {
    const ai = { user: { id: "u-ai", username: "ai", display_name: "에이아이" } };
    sessionStore.setState({ members: memberAi ? { [ai.user.id]: ai } : {} } as never);
    await dom.render(<Composer channelId={channel.id} aiEnabled={aiEnabled} />);
    await type("질문 @a");
    const labels = [...dom.box.querySelectorAll(".mention-popup [role='option']")].map((o) => o.textContent ?? "");
    expect(labels.some((l) => l.startsWith("@ai") && l.includes("AI 비서에게 묻기"))).toBe(offered);
  });

  it("replaces the text with the writing assistant's answer", async () => {
    native.fake.answer("api_call", (call) => (call.args.path === "/ai/compose" ? { ok: { text: "검토 부탁드립니다." } } : { ok: { enabled: true, languages: [] } }));
    await dom.render(<Composer channelId={channel.id} aiEnabled />);
    await type("검토 좀");
    const button = dom.box.querySelector("button[title='AI 글쓰기 도우미 (다듬기·맞춤법·번역)']") as HTMLButtonElement;
    await act(async () => button.click());
    await settle();
    const byText = (t: string) => [...dom.box.querySelectorAll("button")].find((b) => b.textContent === t) as HTMLButtonElement;
    await vi.waitFor(() => expect(byText("짧고 간결하게")).toBeTruthy(), kLazy);
    await act(async () => byText("짧고 간결하게").click());
    await settle();
    expect(native.fake.callsOf("api_call").find((c) => c.args.path === "/ai/compose")?.args).toMatchObject({ method: "POST", body: { text: "검토 좀", action: "shorten", target: null } });
    await act(async () => byText("바꾸기").click());
    expect(area().value).toBe("검토 부탁드립니다.");
  });
});

describe("Composer files", () => {
  const paste = async (files: File[]) => {
    const data = { files, getData: () => "", types: ["Files"], items: [] } as unknown as DataTransfer;
    const event = new Event("paste", { bubbles: true, cancelable: true }) as ClipboardEvent;
    Object.defineProperty(event, "clipboardData", { value: data });
    await act(async () => area().dispatchEvent(event));
    await settle();
  };
  const image = (name: string) => new File([new Uint8Array([1, 2, 3])], name, { type: "" });

  it("pasted pictures become inline images sent with the text by server, staged first", async () => {
    let token = 0;
    native.fake.answer("begin_paste", () => ({ ok: `t${++token}` }));
    await dom.render(<Composer channelId={channel.id} />);
    await paste([image("a.png"), image("b.jpg")]);
    expect([...dom.box.querySelectorAll(".composer-image button")].map((b) => b.getAttribute("aria-label"))).toEqual(["a.png 삭제", "b.jpg 삭제"]);
    await type("사진 두 장");
    await key({ key: "Enter" });
    await settle();
    expect(native.fake.callsOf("begin_paste").map((c) => c.args)).toEqual([
      { name: "a.png", size: 3, contentType: "image/png" },
      { name: "b.jpg", size: 3, contentType: "image/jpeg" },
    ]);
    expect(native.fake.callsOf("send_files").map((c) => c.args)).toEqual([{ channelId: channel.id, tokens: ["t1", "t2"], mode: "server", content: "사진 두 장", replyTo: null, threadId: null, alsoInChannel: false }]);
    expect(dom.box.querySelector(".composer-image")).toBeNull();
    expect(area().value).toBe("");
  });
});
