// Mention and command completion: which query is being typed and how candidates rank.

export interface Query {
  mode: "mention" | "command";
  /** Where the replaced text starts. */
  from: number;
  query: string;
}

const kMention = /(?:^|[^\p{L}\p{M}\p{N}_@])@([\p{L}\p{M}\p{N}_.-]*)$/u;
const kCommand = /^\/([\w-]*)$/;

export function queryAt(text: string, caret: number, replying: boolean): Query | null {
  const head = text.slice(0, caret);
  const command = kCommand.exec(head);
  if (command && !replying) return { mode: "command", from: 0, query: command[1] ?? "" };
  const m = kMention.exec(head);
  if (!m) return null;
  const run = m[1] ?? "";
  return { mode: "mention", from: caret - run.length - 1, query: run.normalize("NFC").toLowerCase() };
}

// Initial consonants of Hangul syllables, in syllable order.
const kInitials = "ㄱㄲㄴㄷㄸㄹㅁㅂㅃㅅㅆㅇㅈㅉㅊㅋㅌㅍㅎ";
const isInitial = (ch: string) => kInitials.includes(ch);
function initialOf(ch: string): string | null {
  const code = ch.codePointAt(0) ?? 0;
  if (code < 0xac00 || code > 0xd7a3) return null;
  return kInitials[Math.floor((code - 0xac00) / 588)] ?? null;
}

/** 0 equal, 1 prefix, 2 contains, 3–5 by Korean initials (whole, start, elsewhere); null no match. */
export function matchScore(name: string, query: string): number | null {
  const n = name.normalize("NFC").toLowerCase();
  if (n === query) return 0;
  if (n.startsWith(query)) return 1;
  if (query && n.includes(query)) return 2;
  const q = Array.from(query);
  if (!q.some(isInitial)) return null;
  const chars = Array.from(n);
  for (let i = 0; i + q.length <= chars.length; i++) {
    const fits = q.every((c, k) => {
      const ch = chars[i + k] ?? "";
      return ch === c || (isInitial(c) && initialOf(ch) === c);
    });
    if (fits) return q.length === chars.length ? 3 : i === 0 ? 4 : 5;
  }
  return null;
}

export interface Candidate {
  label: string;
  detail?: string;
  insert: string;
  hint?: string;
}

/** Candidates ranked by their best name, ties in list order. */
export function rank<T extends Candidate>(items: { item: T; names: string[] }[], query: string): T[] {
  const scored: { item: T; score: number; index: number }[] = [];
  items.forEach(({ item, names }, index) => {
    const scores = names.map((n) => matchScore(n, query)).filter((s): s is number => s !== null);
    if (query === "") scores.push(1);
    if (scores.length) scored.push({ item, score: Math.min(...scores), index });
  });
  return scored.sort((a, b) => a.score - b.score || a.index - b.index).map((s) => s.item);
}

/** The text and caret after inserting a candidate in place of the query. */
export function insertCandidate(text: string, caret: number, from: number, insert: string): { text: string; caret: number } {
  const after = text.slice(caret);
  const piece = insert.endsWith(" ") && /^[\s,!?;:.)\]}]/.test(after) ? insert.slice(0, -1) : insert;
  const next = text.slice(0, from) + piece + after;
  return { text: next, caret: from + piece.length + (piece === insert ? 0 : /^\s/.test(after) ? 1 : 0) };
}
