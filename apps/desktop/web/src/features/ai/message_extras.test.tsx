import { describe, expect, it } from "vitest";
import { suggestionPrefill } from "./message_extras";
import type { AiSuggestion } from "./store";

const event: AiSuggestion = {
  id: "s1", message_id: "m1", channel_id: "c1", kind: "event", title: "팀 회의", starts_at: null, ends_at: null, all_day: false, location: "3층", attendee_ids: ["me", "u2"],
};

describe("suggestion prefill", () => {
  const now = new Date(2027, 0, 3, 14, 20);
  it.each([
    ["timed", { starts_at: "2027-01-05T05:00:00Z", ends_at: "2027-01-05T06:00:00Z" }, [new Date(2027, 0, 5, 14), new Date(2027, 0, 5, 15)]],
    ["all-day, midnight UTC read as local days", { all_day: true, starts_at: "2027-01-05T00:00:00Z", ends_at: "2027-01-07T00:00:00Z" }, [new Date(2027, 0, 5), new Date(2027, 0, 7)]],
    ["all-day without dates: today", { all_day: true, starts_at: null, ends_at: null }, [new Date(2027, 0, 3), null]],
    ["timed without a start: the next full hour", { starts_at: "garbage", ends_at: null }, [new Date(2027, 0, 3, 15), null]],
  ] as const)("%s", (_, over, [start, end]) => {
    const p = suggestionPrefill({ ...event, all_day: false, ...over }, now);
    expect([p.start, p.end]).toEqual([start, end]);
  });
});
