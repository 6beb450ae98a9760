import { afterEach, describe, expect, it, vi } from "vitest";
import { isClosed, ladderPath, newestPoll, optionCounts, percent, pollSummary, validateLadder, validatePoll, whenDue, type Poll } from "./logic";

const now = new Date("2026-12-31T09:00:00+09:00");

describe("validation, in order", () => {
  it.each<[string, string, string[], Date | null, string | null]>([
    ["no title", " ", ["", "a"], null, "투표 제목을 입력하세요."],
    ["empty option", "점심", ["a", " "], null, "선택 항목을 모두 입력하세요."],
    ["duplicates ignoring case", "점심", ["Kimbap", "kimbap "], new Date(0), "중복된 항목이 있습니다."],
    ["past deadline", "점심", ["a", "b"], now, "미래의 마감 시각을 선택하세요."],
    ["fine", "점심", ["a", "b"], new Date(now.getTime() + 1), null],
  ])("poll: %s", (_, title, options, deadline, error) => {
    expect(validatePoll(title, options, deadline, now)).toBe(error);
  });

  it.each<[string[], string[], string | null]>([
    [["a", ""], ["x", ""], "참여자 이름을 모두 입력하세요."],
    [["A", "a"], ["x", ""], "참여자 이름을 구분해 주세요."],
    [["a", "b"], ["", " "], "서로 다른 결과를 두 가지 이상 입력하세요. 빈칸은 통과입니다."],
    [["a", "b"], ["통과", ""], "서로 다른 결과를 두 가지 이상 입력하세요. 빈칸은 통과입니다."],
    [["a", "b", "c"], ["커피 사기", "", ""], null],
  ])("ladder %j %j", (players, prizes, error) => {
    expect(validateLadder(players, prizes)).toBe(error);
  });
});

describe("poll card values", () => {
  const poll: Poll = { kind: "poll", title: "t", options: ["a", "b", "c"], multiple: false, anonymous: true, deadline: "2026-12-31T10:00:00+09:00", closed: false, participants: 3, counts: [2], version: 4 };
  it("short counts are padded; percentages round; the summary switches at the deadline", () => {
    expect(optionCounts(poll)).toEqual([2, 0, 0]);
    expect([percent(2, 3), percent(1, 3), percent(0, 0)]).toEqual([67, 33, 0]);
    expect(pollSummary(poll, isClosed(poll, now.getTime()))).toBe("진행 중 · 익명 · 단일 선택 · 3명 참여");
    expect(pollSummary(poll, isClosed(poll, Date.parse("2026-12-31T10:00:00+09:00")))).toBe("마감 · 익명 · 단일 선택 · 3명 참여");
  });
  it("the highest version wins", () => {
    expect(newestPoll({ version: 4, n: "event" }, { version: 3, n: "answer" }, null)?.n).toBe("event");
    expect(newestPoll(undefined, { version: 5, n: "answer" })?.n).toBe("answer");
  });
});

describe("deadline timer", () => {
  afterEach(() => vi.useRealTimers());
  it("a month-long deadline waits in steps instead of firing at once", () => {
    vi.useFakeTimers({ now });
    const due = vi.fn();
    whenDue(now.getTime() + 31 * 86_400_000, due);
    vi.advanceTimersByTime(30 * 86_400_000);
    expect(due).not.toHaveBeenCalled();
    vi.advanceTimersByTime(86_400_000);
    expect(due).toHaveBeenCalledTimes(1);
  });
});

describe("ladder path", () => {
  it.each<[number[][], number, number, number]>([
    // rows, lanes, start lane, end lane
    [[[0], [1]], 3, 0, 2],
    [[[0], [1]], 3, 2, 1],
    [[[0, 2], [1]], 4, 3, 1],
    [[], 2, 1, 1],
    // Out-of-range lanes are ignored.
    [[[5, -1], [0]], 2, 0, 1],
  ])("%j from lane %#", (rows, lanes, start, end) => {
    expect(ladderPath(rows, lanes, start).end).toBe(end);
  });

  it("timings: 260 down, 1,450 over the rows, 85 + 155 per rung, then 240, 460 and 320", () => {
    const { points } = ladderPath([[0], []], 2, 0);
    expect(points.map((p) => [p.lane, Math.round(p.y), Math.round(p.t)])).toEqual([
      [0, 0, 0], [0, 0, 260], [0, 89, 985], [1, 89, 1070], [1, 89, 1225], [1, 179, 1950], [1, 257, 2190], [1, 257, 2650], [1, 268, 2970],
    ]);
  });
});
