import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { byText, click } from "../../../tests/support/dom";
import { withDomRoot } from "../../../tests/support/dom_root";
import { settle, withFakeNative } from "../../../tests/support/fake_bridge";
import { baseState, Ids } from "../../../tests/support/state_fixture";
import { applyEvent, sessionStore } from "../../state";
import { savedItem, savedOrder } from "./order";
import { SavedView } from "./saved_view";
import { ScheduledView } from "./scheduled_view";

const native = withFakeNative();
const dom = withDomRoot();
const id = (n: number) => `01a2dd00-0000-7000-8000-${String(n).padStart(12, "0")}`;
const item = (n: number, over: Record<string, unknown> = {}) => ({ id: id(n), message_id: null, channel_id: null, note: `메모 ${n}`, remind_at: null, completed_at: null, created_at: `2026-12-0${n}T00:00:00Z`, ...over });

beforeEach(() => {
  vi.useFakeTimers({ now: new Date("2026-12-31T10:00:00+09:00"), toFake: ["Date", "setInterval", "clearInterval", "setTimeout", "clearTimeout"] });
  sessionStore.setState(baseState());
  native.fake.answer("api_call GET /users/@me/saved", { ok: [] });
});
afterEach(() => vi.useRealTimers());

describe("saved order", () => {
  it("puts reminders first by time, then the rest newest first, per tab; bad times read as none", () => {
    const items = [
      item(1), item(2, { remind_at: "2026-12-31T12:00:00Z" }), item(3), item(4, { remind_at: "2026-12-30T00:00:00Z" }),
      item(5, { completed_at: "2026-12-30T00:00:00Z" }), item(6, { remind_at: "내일" }),
    ].map((k) => savedItem(k));
    expect(savedOrder(items, false).map((i) => i.note)).toEqual(["메모 4", "메모 2", "메모 6", "메모 3", "메모 1"]);
    expect(savedOrder(items, true).map((i) => i.note)).toEqual(["메모 5"]);
  });
});

describe("saved view", () => {
  it("marks a past reminder overdue and moves a completed item when its event arrives", async () => {
    sessionStore.setState({ saved: { [id(1)]: item(1, { remind_at: "2026-12-31T00:30:00Z" }), [id(2)]: item(2, { message_id: Ids.general }) } });
    native.fake.answer("api_call", { ok: null });
    await dom.render(<SavedView />);
    const heads = [...dom.box.querySelectorAll(".saved-card")].map((c) => c.textContent);
    expect(heads[0]).toMatch(/^기한 지남 · 오늘 오전 9:30/);
    expect(heads[1]).toContain("메시지를 볼 수 없습니다");
    expect(byText(dom.box, "[role=tab]", "진행 중 2")).toBeDefined();

    await click(dom.box.querySelector(".saved-head button[title='완료']"));
    const patch = native.fake.callsOf("api_call").find((c) => c.args.method === "PATCH");
    expect(patch?.args).toMatchObject({ path: `/users/@me/saved/${id(1)}`, body: { completed: true } });
    expect(dom.box.querySelectorAll(".saved-card")).toHaveLength(2);
    await act(async () => applyEvent({ t: "saved_upsert", d: item(1, { remind_at: "2026-12-31T00:30:00Z", completed_at: "2026-12-31T01:00:00Z" }) }));
    expect(byText(dom.box, "[role=tab]", "진행 중 1")).toBeDefined();
    expect(dom.box.querySelectorAll(".saved-card")).toHaveLength(1);
    await click(byText(dom.box, "[role=tab]", "완료됨"));
    expect(dom.box.querySelector(".saved-card.completed .overdue")).toBeNull();
  });
});

describe("scheduled view", () => {
  const scheduled = (n: number, sendAt: string) => ({ id: id(n), channel_id: Ids.general, content: `예약 ${n}`, send_at: sendAt, thread_id: null });

  it("lists by send time, saves trimmed edits and shows a failed delete under the card", async () => {
    sessionStore.setState({ scheduled: { [id(1)]: scheduled(1, "2027-01-02T00:00:00Z"), [id(2)]: scheduled(2, "2027-01-01T00:00:00Z") } });
    native.fake.answer("api_call", (call) => (call.args.method === "DELETE" ? { err: { code: "network", message: "연결 실패" } } : { ok: null }));
    await dom.render(<ScheduledView />);
    expect(dom.box.querySelector(".view-header p")?.textContent).toBe("2개 예약됨");
    expect([...dom.box.querySelectorAll(".scheduled-content")].map((e) => e.textContent)).toEqual(["예약 2", "예약 1"]);
    const first = dom.box.querySelector(".scheduled-card") as HTMLElement;
    await click(byText(first, "button", "편집"));
    const area = first.querySelector("textarea") as HTMLTextAreaElement;
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")?.set?.call(area, "  고친 내용 ");
      area.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await click(byText(first, "button", "저장"));
    await act(() => settle());
    expect(native.fake.callsOf("api_call").at(-1)?.args).toMatchObject({ method: "PATCH", path: `/scheduled/${id(2)}`, body: { content: "고친 내용" } });
    expect(first.querySelector("textarea")).toBeNull();
    await click(byText(first, "button", "삭제"));
    await act(() => settle());
    expect(first.textContent).toContain("연결 실패");
  });
});
