import { describe, expect, it } from "vitest";
import type { Message } from "../../state";
import { isFollowing, isFresh, mergeFront, panelReplies, readActivity, readThreads, type ActivityEntry } from "./logic";

const msg = (id: string, over: Partial<Message> = {}): Message => ({ id, channel_id: "c", author: { user_id: "u", name: "유" }, content: id, created_at: `2026-01-01T00:00:0${id.slice(-1)}Z`, ...over });
const entry = (kind: ActivityEntry["kind"], id: string, at: string, actor = "a", emoji: string | null = null) => ({ kind, message: msg(id), actor_id: actor, emoji, at });

describe("activity", () => {
  it("skips entries missing fields or of unknown kinds", () => {
    const answer = [entry("mention", "m1", "2026-01-01T00:00:00Z"), { kind: "poke", message: msg("m2"), at: "x" }, { kind: "reaction", at: "x" }, { kind: "mention", message: { id: 5 }, at: "x" }, null];
    expect(readActivity(answer).map((e) => e.message.id)).toEqual(["m1"]);
    expect(readActivity({ not: "a list" })).toEqual([]);
  });

  it("puts a fresh page in front, each entry once by kind, message, actor and emoji", () => {
    const shown = [entry("reaction", "m1", "t1", "a", "👍"), entry("mention", "m0", "t0")];
    const page = [entry("reaction", "m2", "t2"), entry("reaction", "m1", "t1", "a", "👍"), entry("reaction", "m1", "t1", "b", "👍")];
    expect(mergeFront(page, shown).map((e) => `${e.message.id}${e.actor_id}`)).toEqual(["m2a", "m1a", "m1b", "m0a"]);
  });

  it("marks as new only entries newer than the previous visit", () => {
    const e = entry("mention", "m1", "2026-01-02T00:00:00Z");
    expect([null, "2026-01-01T00:00:00Z", "2026-01-02T00:00:00Z", "garbage"].map((p) => isFresh(e, p))).toEqual([false, true, false, false]);
  });
});

describe("threads", () => {
  it("reads the user's threads, dropping entries without a root", () => {
    const list = readThreads([{ root: msg("r1"), replies: [msg("x1"), { id: 3 }] }, { replies: [] }, "x"]);
    expect(list.map((t) => [t.root.id, t.replies.length])).toEqual([["r1", 1]]);
  });

  it("follows by the stored flag, else by having written in the thread", () => {
    const messages = [msg("r1", { author: { user_id: "other", name: "" } }), msg("x2", { author: { user_id: "me", name: "" } })];
    expect([isFollowing(undefined, messages, "me"), isFollowing(false, messages, "me"), isFollowing(undefined, messages.slice(0, 1), "me"), isFollowing(true, [], null)]).toEqual([true, false, false, true]);
  });

  it("shows replies without deleted ones, merged with this thread's notices by time", () => {
    const messages = [msg("r0"), msg("a1"), msg("a3", { deleted: true }), msg("a4")];
    const ephemeral = [msg("e2", { thread_id: "r0" }), msg("e5", { thread_id: "other" })];
    expect(panelReplies(messages, ephemeral, "r0").map((m) => m.id)).toEqual(["a1", "e2", "a4"]);
  });
});
