import { describe, expect, test } from "vitest";
import type { Channel, Member } from "../../state";
import { countText, fileBadge, highlightSpans, matchChannels, matchPeople, searchTerms, serverQuery, withRecent } from "./terms";

const channel = (id: string, name: string, topic: string | null, joined: boolean): Channel => ({ id, kind: "text", name, topic, my_permissions: 0, membership: joined ? {} : null });
const member = (id: string, name: string, title = "", disabled = false, bot = false): Member => ({
  user: { id, username: id, display_name: name, is_bot: bot }, role_ids: [], online: false, is_disabled: disabled, profile: { title },
});

describe("search terms", () => {
  test.each([
    ['"분기 보고" from:@jiwoo', ["분기 보고"]],
    ["배포  일정\t준비", ["배포", "일정", "준비"]],
    ["in:#dev has:파일 이후:2026-01-01 bug", ["bug"]],
    ["from: 혼자", ["from:", "혼자"]],
    ['"열린 따옴표', ["열린 따옴표"]],
    ['"" 빈', ["빈"]],
  ])("%s", (query, terms) => expect(searchTerms(query)).toEqual(terms));

  test("a quoted phrase with from: matches channels on the phrase only", () => {
    const own = [channel("a", "분기-보고", "분기 보고 모음", true), channel("b", "분기", "보고", false), channel("c", "잡담", null, true)];
    const hits = matchChannels(searchTerms('"분기 보고" from:@jiwoo'), own, []);
    expect(hits.map((h) => h.channel.id)).toEqual(["a"]);
  });

  test("channels: own copy preferred, joined first then by name, leading # ignored", () => {
    const browse = [{ channel: channel("x", "개발", "옛 주제", false), member_count: 4 }, { channel: channel("y", "가개발", null, false), member_count: 2 }];
    const hits = matchChannels(["#개발"], [channel("x", "개발", "새 주제", true)], browse);
    expect(hits.map((h) => [h.channel.id, h.channel.topic, h.memberCount])).toEqual([["x", "새 주제", 4], ["y", null, 2]]);
  });

  test("people: whole-name match, then prefix, then the rest; no bots or disabled", () => {
    const people = [member("1", "김민수 팀장"), member("2", "민수"), member("3", "박민수"), member("4", "민수봇", "", false, true), member("5", "민수진", "", true), member("6", "민수아")];
    expect(matchPeople(["@민수"], "@민수", people, []).map((m) => m.user.id)).toEqual(["2", "6", "1", "3"]);
  });

  test("highlights every occurrence, longest term first, as text spans", () => {
    expect(highlightSpans("Report <b>report</b> rep", ["rep", "report"])).toEqual([
      { text: "Report", mark: true }, { text: " <b>", mark: false }, { text: "report", mark: true }, { text: "</b> ", mark: false }, { text: "rep", mark: true },
    ]);
  });

  test.each([
    ["a.PDF", null, "PDF"], ["b.docm", null, "DOC"], ["c.ods", null, "XLS"], ["d.tsv", null, "TSV"], ["e.key", null, "PPT"], ["f.hwpx", null, "HWP"],
    ["g.heic", "image/heic", "IMG"], ["h.mov", "video/quicktime", "VID"], ["i.tgz", null, "ZIP"], ["j.markdown", "text/markdown", "MARK"], ["README", null, "FILE"],
  ])("badge of %s", (name, type, badge) => expect(fileBadge(name, type)).toBe(badge));

  test("period operator uses the local date", () => {
    const now = new Date(2026, 0, 3, 0, 30);
    expect([serverQuery("x", "any", now), serverQuery("x", "today", now), serverQuery("", "week", now), serverQuery("x", "year", now)]).toEqual([
      "x", "x after:2026-01-02", "after:2025-12-27", "x after:2025-01-03",
    ]);
  });

  test("recent searches: newest first, no repeats, the ninth drops the oldest", () => {
    const eight = ["8", "7", "6", "5", "4", "3", "2", "1"];
    expect(withRecent(eight, " 9 ")).toEqual(["9", "8", "7", "6", "5", "4", "3", "2"]);
    expect(withRecent(eight, "3")).toEqual(["3", "8", "7", "6", "5", "4", "2", "1"]);
    expect(withRecent(eight, "  ")).toEqual(eight);
  });

  test("counts above 999", () => expect([countText(999), countText(1000)]).toEqual(["999", "999+"]));
});
