import { describe, expect, it } from "vitest";
import { extractReceiptTotal, positiveAmount } from "./receipt_total";

describe("extractReceiptTotal", () => {
  it.each([
    ["amount on the next line", "결제금액\n12,000", "12000"],
    ["next line after marks only", "합계 :\n₩12,000", "12000"],
    ["keyword on the last line", "상호 가게\n합계", ""],
    ["unit and stars", "합계:12,000원*", "12000"],
    ["spaces removed first", "합계 : ₩ 12,000", "12000"],
    ["CRLF lines", "상호\r\n합계 12,000\r\n", "12000"],
    ["VAT line skipped", "부가세 1,091\n합계 12,000", "12000"],
    ["same amount twice", "결제금액 12,000\n승인금액 12,000", "12000"],
    ["first list disagrees", "결제금액 12,000\n청구금액 13,000\n합계 12,000", ""],
    ["second list used when first is empty", "결제금액 없음\n합계 9,900", "9900"],
    ["dollar skips the line", "TOTAL $12.00", ""],
    ["point is no separator", "합계 12.000", ""],
    ["zero", "합계 0", ""],
    ["leading zeros dropped", "합계 0012000", "12000"],
    ["thirteen digits", "합계 1234567890123", ""],
    ["twelve digits", "합계 123456789012", "123456789012"],
    ["grouped above 2^53", "합계 9,007,199,254,740,993", ""],
    ["grouped at 2^53-1", "합계 9,007,199,254,740,991", "9007199254740991"],
    ["bad grouping", "합계 12,00", ""],
    ["skip word anywhere", "결제금액(부가세 포함) 12,000", ""],
    ["longer keyword first", "합계금액 12,000", "12000"],
    ["rest after the leftmost keyword", "총액합계 5,000", ""],
    ["optional 제", "실결제금액 7,000", "7000"],
    ["fullwidth", "합계：１２，０００원", "12000"],
    ["lower-case english", "Grand Total: KRW 15,000", "15000"],
    ["W prefix", "amount due w12,000", "12000"],
    ["trailing text", "합계 12,000 감사합니다", ""],
    ["subtotal skipped", "SUBTOTAL 10,000\nTOTAL 11,000", "11000"],
    ["nothing", "영수증\n감사합니다", ""],
    ["empty", "", ""],
  ])("%s", (_name, text, total) => {
    expect(extractReceiptTotal(text)).toBe(total);
  });
});

describe("positiveAmount", () => {
  it.each([
    ["1", "1"],
    ["0", null],
    ["9007199254740992", null],
    ["000123", "123"],
  ])("%s → %s", (d, v) => expect(positiveAmount(d)).toBe(v));
});
