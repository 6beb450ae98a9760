import { act } from "react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { settle, withFakeNative } from "../../../tests/support/fake_bridge";
import { sessionStore, type Message } from "../../state";
import { ReceiptsDialog } from "./receipts";
import { withDomRoot } from "../../../tests/support/dom_root";

const native = withFakeNative();
const dom = withDomRoot();
const message: Message = { id: "0190aaaa-0000-7000-8000-0000000000a1", channel_id: "0190aaaa-0000-7000-8000-000000000001", author: { user_id: "me", name: "나" }, content: "공지", created_at: "2026-12-31T00:00:00Z" };
const member = (id: string, name: string, title?: string) => ({ user: { id, username: id, display_name: name }, role_ids: [], online: false, profile: { title, org_unit_id: "d" } });

beforeEach(() => {
  vi.useFakeTimers();
  sessionStore.setState({
    members: { a: member("a", "하나", "팀장"), b: member("b", "가람") },
    orgUnits: [{ id: "c", name: "본사", position: 0 }, { id: "d", parent_id: "c", name: "개발팀", position: 0 }],
  });
});
afterEach(() => {
  vi.useRealTimers();
});

it("lists unread then read, sorted and searchable, and polls every 5 s without overlapping", async () => {
  native.fake.answer("api_call", { ok: [{ user_id: "a", read: true }, { user_id: "b", read: false }, { user_id: "x", read: false }] });
  await dom.render(<ReceiptsDialog message={message} onClose={() => undefined} />);
  await act(async () => settle());
  const text = (sel: string) => Array.from(document.querySelectorAll(sel)).map((e) => e.textContent);
  expect(text("section h4")).toEqual(["안 읽음 2명", "읽음 1명"]);
  expect(text(".receipts-unread li b")).toEqual(["가람", "알 수 없는 사용자"]);
  expect(text(".receipts-read .detail")).toEqual(["본사 › 개발팀 · 팀장 · @a"]);
  native.fake.answer("api_call", { held: true, ok: [] });
  await act(async () => void vi.advanceTimersByTime(5_000));
  await act(async () => void vi.advanceTimersByTime(5_000));
  expect(native.fake.callsOf("api_call").length).toBe(2);
  const search = document.querySelector("input[type=search]") as HTMLInputElement;
  await act(async () => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set?.call(search, "팀장");
    search.dispatchEvent(new Event("input", { bubbles: true }));
  });
  expect(text("section h4")).toEqual(["안 읽음 0 / 2명", "읽음 1 / 1명"]);
  expect(text(".receipts-unread .empty")).toEqual(["검색 결과가 없습니다."]);
});
