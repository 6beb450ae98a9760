import { describe, expect, it } from "vitest";
import { acceptPhotos, addedLine, amountInWords, captureReady, evidenceFileProblem, fingerprint, receiptTotal, suspects, validAmount, type Receipt } from "./logic";

const rgba = (green: (i: number) => number) => {
  const out = new Uint8ClampedArray(512 * 4);
  for (let i = 0; i < 512; i++) out[i * 4 + 1] = green(i);
  return out;
};

const receipt = (id: string, amount: string, fp: Uint8Array, different: string[] = []): Receipt => ({
  id, bytes: new Uint8Array(), fingerprint: fp, useAi: false, description: "식대", note: "", amount, status: "read", different,
});

describe("amount in words", () => {
  it.each([
    [0, "영"], [1, "일"], [10, "십"], [11, "십일"], [1_234_000, "백이십삼만사천"], [10_000, "일만"],
    [100_000_000, "일억"], [100_005_000, "일억오천"], [1_000_000_000_000, "일조"], [25_300, "이만오천삼백"],
  ])("%d", (n, words) => expect(amountInWords(n)).toBe(words));
});

describe("fingerprint and duplicates", () => {
  it("stretches the green channel and gives zeros for a flat photo", () => {
    const fp = fingerprint(rgba((i) => 100 + (i % 2) * 50));
    expect([fp[0], fp[1]]).toEqual([0, 255]);
    expect(fingerprint(rgba(() => 77)).every((v) => v === 0)).toBe(true);
  });

  const a = fingerprint(rgba((i) => i % 256));
  const near = fingerprint(rgba((i) => Math.min(255, (i % 256) + 10)));
  const far = fingerprint(rgba((i) => 255 - (i % 256)));
  const flat = fingerprint(rgba(() => 0));

  it("suspects the same amount with a similar picture, unless declared different", () => {
    expect([...suspects([receipt("1", "5000", a), receipt("2", "5000", near)])]).toEqual([["2", 1]]);
    expect(suspects([receipt("1", "5000", a), receipt("2", "6000", near)]).size).toBe(0);
    expect(suspects([receipt("1", "5000", a), receipt("2", "5000", far)]).size).toBe(0);
    expect(suspects([receipt("1", "5000", a), receipt("2", "5000", near, ["1"])]).size).toBe(0);
    // Two flat photos still compare.
    expect(suspects([receipt("1", "5000", flat), receipt("2", "5000", fingerprint(rgba(() => 200)))]).size).toBe(1);
  });

  it("leaves a suspect out of the total and keeps the total incomplete", () => {
    expect(receiptTotal([receipt("1", "5000", a), receipt("2", "5000", near)])).toEqual({ sum: 5000, complete: false, problem: "중복 영수증 확인 필요" });
    expect(receiptTotal([receipt("1", "5000", a), receipt("2", "", far)])).toMatchObject({ sum: 5000, complete: false, problem: "각 금액을 확인하세요" });
    expect(receiptTotal([receipt("1", "5000", a), receipt("2", "7000", far)])).toEqual({ sum: 12000, complete: true, problem: null });
  });
});

describe("adding photos", () => {
  const photo = (n: number) => new Uint8Array([n, n + 1]);
  it("refuses past fifty and skips byte-identical photos", () => {
    const existing = Array.from({ length: 49 }, (_, i) => photo(i));
    expect(acceptPhotos(existing, [photo(100), photo(101), photo(102)])).toEqual({ refused: "한 문서에 영수증을 최대 50장까지 추가할 수 있습니다." });
    expect(acceptPhotos([photo(1)], [photo(1), photo(2), photo(2)])).toEqual({ keep: [photo(2)], skipped: 2 });
    expect(addedLine(1, 2, 3)).toBe("1장 추가 · 동일한 사진 2장 제외 · 총 3장");
    expect(addedLine(0, 1, 1)).toBe("동일한 사진 1장 제외 · 총 1장");
  });

  it.each([
    ["12,000원", "12000"], [5000, "5000"], ["0", null], ["", null], [null, null], ["abc", null],
  ])("reads amount %j", (v, out) => expect(validAmount(v)).toBe(out));

  it.each([
    ["a.pdf", 10, null], ["a.JPG", 10, null], ["a.gif", 10, "PDF, PNG, JPG 파일만 첨부할 수 있습니다."],
    ["a.png", 0, "빈 파일입니다. 다른 파일을 선택하세요."], ["a.png", 4_194_305, "4MB 이하의 파일로 교체하세요."], ["a.png", 4_194_304, null],
  ])("evidence %s %d", (name, size, problem) => expect(evidenceFileProblem(name, size)).toBe(problem));

  it("captures a large region held still", () => {
    const r = { x: 0.2, y: 0.1, w: 0.5, h: 0.8 };
    expect(captureReady(r, { ...r, x: 0.22 })).toBe(true);
    expect(captureReady(r, { ...r, x: 0.25 })).toBe(false);
    expect(captureReady({ ...r, w: 0.2 }, { ...r, w: 0.2 })).toBe(false);
    expect(captureReady(r, null)).toBe(false);
  });
});
