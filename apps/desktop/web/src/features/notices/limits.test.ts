import { describe, expect, it } from "vitest";
import { attachProblem, badgeText, noticeProblem, withImage, withoutImage } from "./limits";

describe("notice limits", () => {
  it.each([
    ["", "본문", "제목을 입력하세요."],
    ["제목", "  \n", "내용을 입력하세요."],
    ["제목", "가".repeat(20_001), "본문은 이미지 표시를 포함해 20,000자까지 입력할 수 있습니다."],
    // Code points, not UTF-16 units: 20,000 emoji fit.
    ["제목", "😀".repeat(20_000), null],
    ["제목", `  ${"가".repeat(20_000)}  `, null],
    ["가".repeat(151), "본문", "제목은 150자까지 입력할 수 있습니다."],
  ])("title %#", (title, body, problem) => expect(noticeProblem(title, body)).toBe(problem));

  const file = (i: number, size = 10) => ({ id: `f${i}`, filename: `f${i}.pdf`, size });
  it.each([
    [Array.from({ length: 10 }, (_, i) => file(i)), [{ name: "x.pdf", size: 1 }], false, "첨부 파일은 최대 10개까지 가능합니다."],
    [[], [{ name: "x.pdf", size: 0 }], false, "빈 파일은 첨부할 수 없습니다."],
    [[file(0, 20 * 1024 * 1024)], [{ name: "x.pdf", size: 1 }], false, "첨부 파일은 합계 20MB까지 가능합니다."],
    [[], [{ name: "x.bmp", size: 1 }], true, "본문에는 PNG, JPG, GIF, WebP 이미지를 넣을 수 있습니다."],
    [[file(0, 20 * 1024 * 1024 - 1)], [{ name: "x.webp", size: 1 }], true, null],
  ])("attach %#", (current, added, images, problem) => expect(attachProblem(current, added, images)).toBe(problem));

  it("puts images into the body and takes them out again", () => {
    const body = withImage("안녕", "a1");
    expect(body).toBe("안녕\n\n![이미지](notice:a1)\n");
    expect(withoutImage(`${body}![이미지](notice:a1 "50%")\n끝`, "a1")).toBe("안녕\n\n끝");
    expect([badgeText(0), badgeText(5), badgeText(100)]).toEqual(["", "5", "99+"]);
  });
});
