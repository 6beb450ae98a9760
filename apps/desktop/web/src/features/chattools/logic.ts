// Polls and ladders without the screens: validation, summaries, the ladder's path, deadlines.
import { kTexts as T } from "./texts";

export const kMaxEntries = 12;
export const kMinEntries = 2;

export interface Poll {
  kind: "poll";
  title: string;
  options: string[];
  multiple: boolean;
  anonymous: boolean;
  deadline: string | null;
  closed: boolean;
  participants: number;
  counts: number[];
  version: number;
}

export interface Ladder {
  kind: "ladder";
  title: string;
  players: string[];
  rows: number[][];
}

const hasDuplicates = (list: string[]) => new Set(list.map((s) => s.trim().toLowerCase())).size !== list.length;

export function validatePoll(title: string, options: string[], deadline: Date | null, now: Date): string | null {
  if (!title.trim()) return T.noPollTitle;
  if (options.some((o) => !o.trim())) return T.emptyOption;
  if (hasDuplicates(options)) return T.sameOption;
  if (deadline && deadline.getTime() <= now.getTime()) return T.pastDeadline;
  return null;
}

export function validateLadder(players: string[], prizes: string[]): string | null {
  if (players.some((p) => !p.trim())) return T.emptyPlayer;
  if (hasDuplicates(players)) return T.samePlayer;
  if (new Set(prizes.map((p) => p.trim() || T.pass)).size < 2) return T.sameResults;
  return null;
}

const deadlineMs = (p: Pick<Poll, "deadline">) => {
  const t = Date.parse(p.deadline ?? "");
  return Number.isFinite(t) ? t : null;
};

export const isClosed = (p: Pick<Poll, "closed" | "deadline">, now: number) => p.closed || (deadlineMs(p) ?? Infinity) <= now;

/** Counts per option, padded when the server sent fewer than there are options. */
export function optionCounts(p: Pick<Poll, "options" | "counts">): number[] {
  return p.options.map((_, i) => {
    const n = Array.isArray(p.counts) ? p.counts[i] : undefined;
    return typeof n === "number" && Number.isFinite(n) && n >= 0 ? n : 0;
  });
}

export const percent = (count: number, participants: number) => (participants > 0 ? Math.round((100 * count) / participants) : 0);

export function pollSummary(p: Poll, closed: boolean): string {
  return [closed ? T.closed : T.open, p.anonymous ? T.anon : T.publicPoll, p.multiple ? T.multiple : T.single, T.joined(p.participants ?? 0)].join(" · ");
}

/** The poll with the highest version among those given (the first when versions tie). */
export function newestPoll<P extends { version?: number }>(...polls: (P | null | undefined)[]): P | null {
  let best: P | null = null;
  for (const p of polls) if (p && (!best || (p.version ?? 0) > (best.version ?? 0))) best = p;
  return best;
}

// Timers longer than this fire at once in browsers, so long deadlines are waited for in steps.
const kMaxStepMs = 86_400_000;

/** Calls `due` when the deadline passes, re-arming in steps of at most a day; returns a cancel. */
export function whenDue(deadline: number, due: () => void, now: () => number = Date.now): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  const arm = () => {
    const left = deadline - now();
    if (left <= 0) return due();
    timer = setTimeout(arm, Math.min(left, kMaxStepMs));
  };
  arm();
  return () => {
    if (timer) clearTimeout(timer);
  };
}

export const kBoardHeight = 268;

export interface PathPoint {
  lane: number;
  y: number;
  /** Time at which the marker reaches this point, in ms from the start. */
  t: number;
}

/** The marker's path from lane `start` down the ladder, with the timings of the game. */
export function ladderPath(rows: unknown[], lanes: number, start: number): { points: PathPoint[]; end: number } {
  let lane = start;
  let t = 0;
  const points: PathPoint[] = [{ lane, y: 0, t }];
  const step = (y: number, ms: number, nextLane = lane) => {
    t += ms;
    lane = nextLane;
    points.push({ lane, y, t });
  };
  step(0, 260);
  const rowMs = rows.length ? 1_450 / rows.length : 0;
  rows.forEach((row, k) => {
    const y = (kBoardHeight * (k + 1)) / (rows.length + 1);
    step(y, rowMs);
    // Rungs outside the board or malformed rows are ignored.
    const rungs = Array.isArray(row) ? row.filter((c): c is number => Number.isInteger(c) && c >= 0 && c < lanes - 1) : [];
    if (rungs.includes(lane)) {
      step(y, 85, lane + 1);
      step(y, 155);
    } else if (rungs.includes(lane - 1)) {
      step(y, 85, lane - 1);
      step(y, 155);
    }
  });
  step(257, 240);
  step(257, 460);
  step(kBoardHeight, 320);
  return { points, end: lane };
}

export const smoothstep = (x: number) => x * x * (3 - 2 * x);

/** Where the marker is at time `t`. */
export function pointAt(points: PathPoint[], t: number): { lane: number; y: number } {
  for (let i = 1; i < points.length; i++) {
    const a = points[i - 1] as PathPoint;
    const b = points[i] as PathPoint;
    if (t <= b.t) {
      const f = b.t === a.t ? 1 : smoothstep((t - a.t) / (b.t - a.t));
      return { lane: a.lane + (b.lane - a.lane) * f, y: a.y + (b.y - a.y) * f };
    }
  }
  const last = points[points.length - 1];
  return { lane: last?.lane ?? 0, y: last?.y ?? 0 };
}
