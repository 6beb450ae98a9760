import { describe, expect, it } from "vitest";
import { settle, withFakeNative } from "../../../tests/support/fake_bridge";
import { deleteSelected, hideSelected, selectionStore, startSelection, toggleSelected } from "./selection";

const native = withFakeNative();
const cid = "0190aaaa-0000-7000-8000-000000000001";
const id = (i: number) => `0190aaaa-0000-7000-8000-${String(i).padStart(12, "0")}`;

describe("multi-selection deletes", () => {
  it("250 hidden messages take three calls of 100, 100 and 50", async () => {
    const ids = Array.from({ length: 250 }, (_, i) => id(i));
    startSelection(cid, ids[0] ?? "");
    for (const x of ids.slice(1)) toggleSelected(x);
    await hideSelected(cid, ids);
    expect(native.fake.callsOf("api_call").map((c) => (c.args.body as { message_ids: string[] }).message_ids.length)).toEqual([100, 100, 50]);
    expect(selectionStore.getState().ids).toEqual([]);
  });

  it("a failure keeps only the messages not yet deleted, so a retry starts with them", async () => {
    const ids = [id(1), id(2), id(3)];
    selectionStore.setState({ channelId: cid, ids });
    native.fake.answer("delete_message", (call) => (call.args.messageId === id(2) ? { err: { code: "network", message: "연결 끊김" } } : { ok: null }));
    await expect(deleteSelected(cid, ids)).rejects.toBeTruthy();
    await settle();
    expect(selectionStore.getState().ids).toEqual([id(2), id(3)]);
    native.fake.answer("delete_message", { ok: null });
    await deleteSelected(cid, selectionStore.getState().ids);
    expect(native.fake.callsOf("delete_message").map((c) => c.args.messageId)).toEqual([id(1), id(2), id(2), id(3)]);
    expect(selectionStore.getState().ids).toEqual([]);
  });
});
