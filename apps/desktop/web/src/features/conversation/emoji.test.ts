import { expect, it } from "vitest";
import { kEmojiGroups, searchEmoji } from "./emoji";

it("five groups of 12, 25, 10, 31 and 14; search by Korean or English keyword, colons ignored", () => {
  expect(kEmojiGroups.map((g) => [g.name, g.items.length])).toEqual([["자주 쓰는", 12], ["표정", 25], ["손", 10], ["업무", 31], ["기호", 14]]);
  expect(searchEmoji(" 좋아요 ")).toEqual(["👍"]);
  expect(searchEmoji(":Rocket:")).toEqual(["🚀"]);
  expect(searchEmoji("+1")).toEqual(["👍"]);
  expect(searchEmoji("🔥")).toEqual(["🔥"]);
  expect(searchEmoji("없는말")).toEqual([]);
});
