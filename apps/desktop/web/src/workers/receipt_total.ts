// Reads the paid total out of a receipt's recognised text, or "" when it cannot be told.

const FIRST_KEYWORDS = [
  "실제결제금액",
  "실결제금액",
  "최종결제금액",
  "총결제금액",
  "결제금액",
  "결제합계",
  "승인금액",
  "청구금액",
  "받을금액",
  "결제할금액",
  "AMOUNTDUE",
  "GRANDTOTAL",
];
const SECOND_KEYWORDS = ["총합계", "합계금액", "총금액", "총액", "합계", "TOTAL"];
const SKIP_WORDS = ["소계", "SUBTOTAL", "할인", "취소", "환불", "면세", "부가세", "공급가", "과세", "포인트", "USD", "$", "€", "¥"];

const LEADING_MARKS = /^[:=＊*·]+/;
const AMOUNT = /^(?:KRW|₩|￦|W)?(\d{1,3}(?:,\d{3})+|\d{1,12})(?:원|KRW)?\**$/;

/** The digits as a plain decimal when they are a whole number > 0 that a double holds exactly. */
export function positiveAmount(digits: string): string | null {
  const value = Number(digits);
  if (!Number.isSafeInteger(value) || value <= 0) return null;
  return String(value);
}

function keywordAt(line: string, keywords: readonly string[]): { at: number; keyword: string } | null {
  let best: { at: number; keyword: string } | null = null;
  for (const keyword of keywords) {
    const at = line.indexOf(keyword);
    // Strictly smaller: at the same position the earlier keyword of the list wins.
    if (at >= 0 && (best === null || at < best.at)) best = { at, keyword };
  }
  return best;
}

function candidates(lines: readonly string[], keywords: readonly string[]): Set<string> {
  const found = new Set<string>();
  lines.forEach((line, i) => {
    if (SKIP_WORDS.some((w) => line.includes(w))) return;
    const hit = keywordAt(line, keywords);
    if (!hit) return;
    let rest = line.slice(hit.at + hit.keyword.length).replace(LEADING_MARKS, "");
    if (rest === "") rest = lines[i + 1] ?? "";
    const match = AMOUNT.exec(rest);
    if (!match?.[1]) return;
    const amount = positiveAmount(match[1].replaceAll(",", ""));
    if (amount) found.add(amount);
  });
  return found;
}

export function extractReceiptTotal(text: string): string {
  const lines = text
    .normalize("NFKC")
    .toUpperCase()
    .split("\n")
    .map((line) => line.replace(/\r$/, "").replace(/\s+/gu, ""))
    .filter((line) => line !== "");
  for (const keywords of [FIRST_KEYWORDS, SECOND_KEYWORDS]) {
    const found = candidates(lines, keywords);
    if (found.size === 1) return [...found][0] ?? "";
    if (found.size > 1) return "";
  }
  return "";
}
