// Pure receipt logic: the layout fingerprint, duplicate suspects, the total, the amount in
// Korean words and the size ladder of the evidence file.
import { T } from "./texts";

export type ReceiptStatus = "pending" | "ai" | "read" | "unknown" | "unavailable";

export interface Receipt {
  id: string;
  bytes: Uint8Array; // the JPEG
  fingerprint: Uint8Array; // 512 values
  useAi: boolean;
  description: string;
  note: string;
  amount: string; // digits
  status: ReceiptStatus;
  different: string[];
}

export const kMaxReceipts = 50;
export const kFingerprintSize = 16 * 32;
const kSuspectPerValue = 18;
/** The largest evidence PDF a document may carry (4 MiB). */
export const kEvidenceMaxBytes = 4 * 1024 * 1024;
/** Copies tried while the evidence is too large: longest side in pixels and JPEG quality. */
export const kEvidenceLadder = [
  { maxSide: 1800, quality: 0.76 },
  { maxSide: 1440, quality: 0.68 },
  { maxSide: 1200, quality: 0.6 },
] as const;
export const kAiReadMs = 32_000;
export const kDeviceReadMs = 30_000;

/**
 * The green channel of a 16 × 32 drawing (RGBA bytes), stretched to 0–255. A flat picture
 * has no range to stretch and gives zeros.
 */
export function fingerprint(rgba: Uint8ClampedArray | Uint8Array): Uint8Array {
  const out = new Uint8Array(kFingerprintSize);
  let min = 255;
  let max = 0;
  for (let i = 0; i < kFingerprintSize; i++) {
    const g = rgba[i * 4 + 1] ?? 0;
    if (g < min) min = g;
    if (g > max) max = g;
  }
  if (max === min) return out;
  for (let i = 0; i < kFingerprintSize; i++) out[i] = Math.round((((rgba[i * 4 + 1] ?? 0) - min) * 255) / (max - min));
  return out;
}

export function fingerprintDistance(a: Uint8Array, b: Uint8Array): number {
  let sum = 0;
  for (let i = 0; i < kFingerprintSize; i++) sum += Math.abs((a[i] ?? 0) - (b[i] ?? 0));
  return sum;
}

const declared = (a: Receipt, b: Receipt) => a.different.includes(b.id) || b.different.includes(a.id);

/** For each suspect entry, the 1-based number of the earlier entry it resembles. */
export function suspects(list: Receipt[]): Map<string, number> {
  const out = new Map<string, number>();
  list.forEach((r, i) => {
    if (!r.amount) return;
    for (let j = 0; j < i; j++) {
      const earlier = list[j];
      if (!earlier || earlier.amount !== r.amount || declared(r, earlier)) continue;
      if (fingerprintDistance(r.fingerprint, earlier.fingerprint) <= kSuspectPerValue * kFingerprintSize) {
        out.set(r.id, j + 1);
        return;
      }
    }
  });
  return out;
}

export interface Total {
  sum: number;
  complete: boolean;
  problem: string | null;
}

/** The sum without the suspects; complete only with no suspect and every amount given. */
export function receiptTotal(list: Receipt[]): Total {
  const suspect = suspects(list);
  let sum = 0;
  for (const r of list) if (!suspect.has(r.id)) sum += Number(r.amount || 0);
  const missing = list.some((r) => !/^\d+$/.test(r.amount) || Number(r.amount) < 1);
  const problem = suspect.size > 0 ? T.duplicateCheck : missing ? T.checkAmounts : null;
  return { sum, complete: list.length > 0 && problem === null, problem };
}

const kDigits = "영일이삼사오육칠팔구";
const kSmall = ["", "십", "백", "천"];
const kLarge = ["", "만", "억", "조"];

/** 1,234,000 → "백이십삼만사천"; a group of zeros drops its unit with its digits. */
export function amountInWords(value: number): string {
  if (!Number.isSafeInteger(value) || value < 0) return "";
  if (value === 0) return kDigits[0] ?? "";
  let out = "";
  let rest = value;
  for (let g = 0; rest > 0 && g < kLarge.length; g++) {
    const group = rest % 10_000;
    rest = Math.floor(rest / 10_000);
    if (group === 0) continue;
    let words = "";
    for (let p = 3; p >= 0; p--) {
      const d = Math.floor(group / 10 ** p) % 10;
      if (d === 0) continue;
      words += (d === 1 && p > 0 ? "" : kDigits.charAt(d)) + (kSmall[p] ?? "");
    }
    out = words + (kLarge[g] ?? "") + out;
  }
  return out;
}

export const withCommas = (n: number) => n.toLocaleString("en-US");

/** The result line of adding photos. */
export function addedLine(added: number, skipped: number, total: number): string {
  const parts: string[] = [];
  if (added) parts.push(`${added}장 추가`);
  if (skipped) parts.push(`동일한 사진 ${skipped}장 제외`);
  if (total) parts.push(`총 ${total}장`);
  return parts.join(" · ");
}

const sameBytes = (a: Uint8Array, b: Uint8Array) => a.length === b.length && a.every((v, i) => v === b[i]);

/** Which new photos to keep: none when the count would pass 50, else all but exact repeats. */
export function acceptPhotos(existing: Uint8Array[], incoming: Uint8Array[]): { keep: Uint8Array[]; skipped: number } | { refused: string } {
  const keep: Uint8Array[] = [];
  let skipped = 0;
  for (const photo of incoming) {
    if ([...existing, ...keep].some((b) => sameBytes(b, photo))) skipped++;
    else keep.push(photo);
  }
  if (existing.length + keep.length > kMaxReceipts) return { refused: T.tooMany };
  return { keep, skipped };
}

/** An amount the reader answered: digits only, at least 1. */
export function validAmount(value: unknown): string | null {
  const text = typeof value === "number" ? String(value) : typeof value === "string" ? value.replace(/[,\s원]/g, "") : "";
  return /^\d+$/.test(text) && Number(text) >= 1 ? String(Number(text)) : null;
}

/** Checks another evidence file by name, type and size. */
export function evidenceFileProblem(name: string, size: number): string | null {
  if (!/\.(pdf|png|jpe?g)$/i.test(name)) return T.evidenceType;
  if (size === 0) return T.evidenceEmpty;
  if (size > kEvidenceMaxBytes) return T.evidenceSize;
  return null;
}

/** Whether a bright region found in a frame is large enough and held still since the last check. */
export function captureReady(
  region: { x: number; y: number; w: number; h: number } | null,
  previous: { x: number; y: number; w: number; h: number } | null,
): boolean {
  if (!region || region.w < 0.22 || region.h < 0.42 || !previous) return false;
  return (
    Math.abs(region.x - previous.x) <= 0.025 && Math.abs(region.y - previous.y) <= 0.025 &&
    Math.abs(region.w - previous.w) <= 0.025 && Math.abs(region.h - previous.h) <= 0.025
  );
}
