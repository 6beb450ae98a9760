import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { settle, withFakeNative } from "../../../tests/support/fake_bridge";
import { sessionStore, type Channel, type Message } from "../../state";
import { ChatToolCard } from "./cards";
import type { Poll } from "./logic";
import { withDomRoot } from "../../../tests/support/dom_root";

const native = withFakeNative();
const dom = withDomRoot();
const channel: Channel = { id: "0190aaaa-0000-7000-8000-000000000001", kind: "text", name: "일반", my_permissions: 2048, membership: {} };
const poll: Poll = { kind: "poll", title: "점심", options: ["국밥", "냉면"], multiple: false, anonymous: true, deadline: "2026-12-31T09:00:05+09:00", closed: false, participants: 2, counts: [1, 1], version: 5 };
const message = (p: Poll): Message => ({ id: "0190aaaa-0000-7000-8000-0000000000a1", channel_id: channel.id, author: { user_id: "u1", name: "김" }, content: "", chat_tool: p as unknown as Message["chat_tool"] });

beforeEach(() => {
  sessionStore.setState({ me: { user: { id: "me", username: "me", display_name: "나" }, permissions: 0 } });
});
afterEach(() => {
  vi.useRealTimers();
});
const buttons = () => Array.from(document.querySelectorAll("button")).map((b) => b.textContent);

describe("poll card", () => {
  it("switches to closed when the deadline passes while shown", async () => {
    vi.useFakeTimers({ now: new Date("2026-12-31T09:00:00+09:00") });
    await dom.render(<ChatToolCard message={message(poll)} channel={channel} />);
    expect(dom.box.querySelector(".summary")?.textContent).toBe("진행 중 · 익명 · 단일 선택 · 2명 참여");
    expect(buttons()).toEqual(["투표하기 · 결과 보기"]);
    await act(async () => void vi.advanceTimersByTime(5_000));
    expect(dom.box.querySelector(".summary")?.textContent).toBe("마감 · 익명 · 단일 선택 · 2명 참여");
    expect(buttons()).toEqual(["결과 보기"]);
  });

  it("the vote sheet shows the newest version and sends the choice", async () => {
    const older = { ...poll, deadline: null, version: 3, counts: [0, 0] };
    native.fake.answer("api_call", (call) => ({ ok: call.args.method === "GET" ? { poll: older, mine: [] } : { ...poll, version: 6 } }));
    await dom.render(<ChatToolCard message={message({ ...poll, deadline: null })} channel={channel} />);
    await act(async () => (dom.box.querySelector("button") as HTMLButtonElement).click());
    await settle();
    expect(Array.from(document.querySelectorAll(".vote-options .count")).map((c) => c.textContent)).toEqual(["1표", "1표"]);
    await act(async () => (document.querySelectorAll(".vote-options input")[1] as HTMLInputElement).click());
    await act(async () => (Array.from(document.querySelectorAll("button")).find((b) => b.textContent === "투표하기") as HTMLButtonElement).click());
    await settle();
    expect(native.fake.callsOf("api_call").map((c) => [c.args.method, c.args.path, c.args.body ?? null])).toEqual([
      ["GET", `/channels/${channel.id}/messages/${message(poll).id}/poll`, null],
      ["PUT", `/channels/${channel.id}/messages/${message(poll).id}/poll`, { choices: [1] }],
    ]);
    expect(document.querySelector(".vote-sheet")).toBeNull();
  });
});
