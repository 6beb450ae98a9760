import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { settle, withFakeNative } from "../../../tests/support/fake_bridge";
import { withDomRoot } from "../../../tests/support/dom_root";
import { sessionStore } from "../../state";
import { AttachmentCard } from "./message_files";

const native = withFakeNative();
const dom = withDomRoot();
const at = Date.parse("2026-12-31T03:00:00Z");
const att = (expires: number, extensions = 0) => ({ id: "0190aaaa-0000-7000-8000-0000000000a1", filename: "회의록.txt", content_type: "text/plain", size: 2048, retention: { expires_at: new Date(expires).toISOString(), extensions } });
const text = () => dom.box.textContent ?? "";
const button = (label: string) => [...dom.box.querySelectorAll("button")].find((b) => b.textContent === label);

beforeEach(() => {
  vi.useFakeTimers({ now: at, toFake: ["setTimeout", "clearTimeout", "Date"] });
  sessionStore.setState({ me: { user: { id: "me", username: "me", display_name: "나" }, permissions: 0 } } as never);
});
afterEach(() => vi.useRealTimers());

describe("attachment card", () => {
  it("switches to the expired line at the expiry instant, re-arming at most a day at a time", async () => {
    await dom.render(<AttachmentCard attachment={att(at + 2 * 86_400_000 + 5)} mine={false} />);
    expect(text()).toContain("만료 · 연장 0/3회");
    expect(button("30일 연장")).toBeUndefined();
    await act(async () => vi.advanceTimersByTime(86_400_000));
    await act(async () => vi.advanceTimersByTime(86_400_000));
    expect(text()).not.toContain("보관 기간 만료");
    await act(async () => vi.advanceTimersByTime(5));
    expect(text()).toMatch(/^회의록\.txt보관 기간 만료 · 2027년 1월 2일/);
    expect(button("다운로드")).toBeUndefined();
  });

  it("the sender extends with the larger count and stops offering at three", async () => {
    native.fake.answer("api_call", (c) => ({ ok: { expires_at: new Date(at + 60 * 86_400_000).toISOString(), extensions: Number((c.args.body as { extensions: number }).extensions) + 1 } }));
    await dom.render(<AttachmentCard attachment={att(at + 86_400_000, 2)} mine />);
    await act(async () => {
      button("30일 연장")?.click();
      await settle();
    });
    expect(native.fake.callsOf("api_call").map((c) => [c.args.method, c.args.path, c.args.body])).toEqual([["POST", "/attachments/0190aaaa-0000-7000-8000-0000000000a1/extend", { extensions: 2 }]]);
    expect(text()).toContain("연장 3/3회");
    expect(button("30일 연장")).toBeUndefined();
  });

  it("an unreadable retention shows the plain card", async () => {
    await dom.render(<AttachmentCard attachment={{ ...att(at), retention: { expires_at: "언젠가", extensions: 0 } } as never} mine />);
    expect(text()).toContain("회의록.txt2.0 KB · 미리보기");
    expect(text()).not.toContain("만료");
  });
});
