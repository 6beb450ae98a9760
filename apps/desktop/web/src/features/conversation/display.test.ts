import { describe, expect, it } from "vitest";
import type { Message } from "../../state";
import { buildRows, displayList, type Row } from "./display";

const at = (s: number) => new Date(Date.UTC(2026, 11, 31, 0, 0, s)).toISOString();
let n = 0;
const msg = (s: number, over: Partial<Message> = {}): Message => ({
  id: `0190${String(++n).padStart(4, "0")}`,
  channel_id: "c",
  author: { user_id: "u1", name: "김" },
  content: "x",
  created_at: at(s),
  ...over,
});
const shape = (rows: Row[]) => rows.map((r) => (r.kind === "message" ? (r.compact ? "c" : "M") : r.kind === "day" ? "D" : "N")).join("");
const rowsOf = (list: Message[], readMarker: string | null | undefined = undefined, context: "channel" | "thread" = "channel") =>
  shape(buildRows(displayList(list, [], context), { context, readMarker, meId: "me" }));

describe("grouping", () => {
  it.each<[string, () => Message[], string]>([
    ["419 s groups", () => [msg(0), msg(419)], "DMc"],
    ["420 s starts a group", () => [msg(0), msg(420)], "DMM"],
    ["another author", () => [msg(0), msg(1, { author: { user_id: "u2", name: "이" } })], "DMM"],
    ["same webhook, other name", () => [msg(0, { author: { webhook_id: "w", name: "A" } }), msg(1, { author: { webhook_id: "w", name: "B" } })], "DMM"],
    ["same webhook and name", () => [msg(0, { author: { webhook_id: "w", name: "A" } }), msg(1, { author: { webhook_id: "w", name: "A" } })], "DMc"],
    ["reply quote", () => [msg(0), msg(1, { reply_preview: { author_id: "u1", author_name: "김", excerpt: "x", thread_id: null } })], "DMM"],
    ["command line", () => [msg(0), msg(1, { command: { user_id: "u1", text: "/poll" } })], "DMM"],
    ["thread reply shown in the channel", () => [msg(0), msg(1, { thread_id: "t", also_in_channel: true })], "DMM"],
    // 14:59:59 and 15:00:00 UTC straddle midnight in Seoul.
    ["a new local day", () => [msg(14 * 3600 + 59 * 60 + 59), msg(15 * 3600)], "DMDM"],
    ["after a deleted thread root", () => [msg(0, { deleted: true, thread: { reply_count: 1, last_reply_at: null, participant_ids: [] } }), msg(1)], "DMM"],
  ])("%s", (_, list, expected) => {
    expect(rowsOf(list())).toBe(expected);
  });

  it("thread lists have no leading day divider and group replies", () => {
    expect(rowsOf([msg(0, { thread_id: "t" }), msg(5, { thread_id: "t" })], undefined, "thread")).toBe("Mc");
  });
});

describe("new-message divider and display list", () => {
  it("stands before the first newer message by someone else, never before mine", () => {
    const list = [msg(0), msg(1, { author: { user_id: "me", name: "나" } }), msg(2, { author: { user_id: "u2", name: "이" } })];
    expect(rowsOf(list, list[0]?.id)).toBe("DMMNM");
    expect(rowsOf(list, null)).toBe("DNMMM");
    expect(rowsOf(list, undefined)).toBe("DMMM");
  });

  it("drops deleted messages but keeps a channel root with replies; merges ephemeral ones by time", () => {
    const gone = msg(0, { deleted: true });
    const root = msg(1, { deleted: true, thread: { reply_count: 2, last_reply_at: null, participant_ids: [] } });
    const kept = msg(3);
    const eph = msg(2, { thread_id: null });
    const threadEph = msg(2, { thread_id: "t" });
    expect(displayList([gone, root, kept], [eph, threadEph], "channel").map((e) => [e.message.id, e.ephemeral])).toEqual([
      [root.id, false],
      [eph.id, true],
      [kept.id, false],
    ]);
    expect(displayList([root], [], "thread")).toEqual([]);
  });
});
