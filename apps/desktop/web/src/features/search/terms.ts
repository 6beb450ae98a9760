// The pure side of search: terms and operators, local matching, highlighting, file badges,
// the period operator, result ordering and the recent-search list.
import type { Channel, Id, Member, OrgUnit } from "../../state";
import { byName, departmentOf, isActive, koCollator, profileText, unitMap } from "../org";

const kOperator = /^(from|in|has|is|before|after|이전|이후):./;
export const kMaxRecent = 8;
const kMaxCount = 999;

/** The terms of a query: words split at white space, a double-quoted run kept whole, operators left out. */
export function searchTerms(query: string): string[] {
  const out: string[] = [];
  for (const m of query.matchAll(/"([^"]*)"?|(\S+)/g)) {
    if (m[1] !== undefined) {
      if (m[1].trim()) out.push(m[1]);
    } else if (m[2] && !kOperator.test(m[2])) out.push(m[2]);
  }
  return out;
}

/** Every term is contained (case-insensitive) in one of the texts. */
export function matchesTerms(terms: readonly string[], texts: readonly (string | null | undefined)[]): boolean {
  const hay = texts.filter((t): t is string => !!t).map((t) => t.toLowerCase());
  return terms.every((term) => hay.some((t) => t.includes(term.toLowerCase())));
}

export interface Span {
  text: string;
  mark: boolean;
}

/** The text cut into plain and marked spans: every occurrence of any term, longest first. */
export function highlightSpans(text: string, terms: readonly string[]): Span[] {
  const sorted = [...new Set(terms.filter((t) => t).map((t) => t.toLowerCase()))].sort((a, b) => b.length - a.length);
  const lower = text.toLowerCase();
  const spans: Span[] = [];
  let plain = "";
  for (let i = 0; i < text.length; ) {
    const hit = sorted.find((t) => lower.startsWith(t, i));
    if (hit) {
      if (plain) spans.push({ text: plain, mark: false });
      plain = "";
      spans.push({ text: text.slice(i, i + hit.length), mark: true });
      i += hit.length;
    } else plain += text[i++];
  }
  if (plain) spans.push({ text: plain, mark: false });
  return spans;
}

export type Period = "any" | "today" | "week" | "month" | "year";
const kPeriodDays: Record<Exclude<Period, "any">, number> = { today: 1, week: 7, month: 30, year: 365 };

const pad = (n: number) => String(n).padStart(2, "0");
export const localDate = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
export const daysAgo = (now: Date, days: number) => new Date(now.getFullYear(), now.getMonth(), now.getDate() - days);

/** The text the server gets: the query plus an `after:` operator for a period. */
export function serverQuery(query: string, period: Period, now: Date): string {
  if (period === "any") return query;
  const after = `after:${localDate(daysAgo(now, kPeriodDays[period]))}`;
  return query ? `${query} ${after}` : after;
}

export const countText = (n: number) => (n > kMaxCount ? `${kMaxCount}+` : String(n));

const kBadges: [string, string[]][] = [
  ["PDF", ["pdf"]],
  ["DOC", ["doc", "docx", "docm", "dot", "dotx", "odt", "rtf"]],
  ["XLS", ["xls", "xlsx", "xlsm", "xltx", "ods"]],
  ["CSV", ["csv"]],
  ["TSV", ["tsv"]],
  ["PPT", ["ppt", "pptx", "pptm", "ppsx", "potx", "odp", "key"]],
  ["HWP", ["hwp", "hwpx"]],
  ["ZIP", ["zip", "7z", "rar", "tar", "gz", "tgz", "bz2", "xz"]],
];

/** The type badge of a file hit. */
export function fileBadge(filename: string, contentType: string | null | undefined): string {
  const dot = filename.lastIndexOf(".");
  const ext = dot > 0 ? filename.slice(dot + 1).toLowerCase() : "";
  const known = kBadges.find(([, exts]) => exts.includes(ext));
  if (known) return known[0];
  if (contentType?.startsWith("image/")) return "IMG";
  if (contentType?.startsWith("video/")) return "VID";
  return ext ? ext.slice(0, 4).toUpperCase() : "FILE";
}

const strip = (term: string, lead: string) => (term.startsWith(lead) ? term.slice(1) : term);

/** Channels (own ones preferred over the browse copy) matching the terms: joined first, then by name. */
export function matchChannels(terms: readonly string[], own: readonly Channel[], browse: readonly { channel: Channel; member_count?: number }[]) {
  const words = terms.map((t) => strip(t, "#")).filter((t) => t);
  const byId = new Map<Id, { channel: Channel; memberCount: number | null }>();
  for (const e of browse) byId.set(e.channel.id, { channel: e.channel, memberCount: typeof e.member_count === "number" ? e.member_count : null });
  for (const c of own) if (c.kind !== "dm") byId.set(c.id, { channel: c, memberCount: byId.get(c.id)?.memberCount ?? null });
  return [...byId.values()]
    .filter(({ channel: c }) => words.length > 0 && matchesTerms(words, [c.name, c.topic]))
    .sort((a, b) => Number(!a.channel.membership) - Number(!b.channel.membership) || koCollator.compare(a.channel.name, b.channel.name));
}

/** Active people matching the terms, ordered by how their name meets the whole query. */
export function matchPeople(terms: readonly string[], query: string, members: readonly Member[], units: readonly OrgUnit[]): Member[] {
  const words = terms.map((t) => strip(t, "@")).filter((t) => t);
  if (!words.length) return [];
  const byId = unitMap(units);
  const whole = strip(query.trim(), "@").toLowerCase();
  const rank = (m: Member) => {
    const n = m.user.display_name.toLowerCase();
    return n === whole ? 0 : n.startsWith(whole) ? 1 : 2;
  };
  return members
    .filter(isActive)
    .filter((m) =>
      matchesTerms(words, [
        m.user.display_name, m.user.username, profileText(m, "job_grade"), profileText(m, "title"), m.profile?.email ?? profileText(m, "email"),
        profileText(m, "responsibilities"), profileText(m, "work_location"), departmentOf(m, byId),
      ]),
    )
    .sort((a, b) => rank(a) - rank(b) || byName(a, b));
}

/** The recent list after recording a query: newest first, no repeats, at most eight. */
export function withRecent(list: readonly string[], query: string): string[] {
  const q = query.trim();
  if (!q) return [...list];
  return [q, ...list.filter((x) => x !== q)].slice(0, kMaxRecent);
}

/** A byte count for a file row: B, KB, MB or GB with one decimal above bytes. */
export function sizeText(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes < 0) return "";
  if (bytes < 1024) return `${bytes} B`;
  const units = ["KB", "MB", "GB"];
  let v = bytes / 1024;
  let i = 0;
  while (v >= 1024 && i < units.length - 1) {
    v /= 1024;
    i++;
  }
  return `${v.toFixed(1)} ${units[i]}`;
}
