// The quick-reaction list: four fixed reactions, then at most two recently used others.
import { StorageKeys, isStringList, readJson, writeJson } from "./storage";

export const kFixedReactions = ["✅", "👍", "❤️", "🔥"] as const;
const kMaxReactions = 6;
const kMaxReactionLength = 32;
const kEmoji = /\p{Extended_Pictographic}|\p{Regional_Indicator}/u;

const bare = (text: string) => text.replace(/[\uFE0E\uFE0F]/g, "");

/** The list rebuilt from the fixed four and the candidates in order. */
export function buildQuickReactions(candidates: readonly string[]): string[] {
  const out: string[] = [];
  const seen = new Set<string>();
  for (const c of [...kFixedReactions, ...candidates]) {
    if (out.length >= kMaxReactions) break;
    if (typeof c !== "string" || !kEmoji.test(c) || [...c].length > kMaxReactionLength) continue;
    const key = bare(c);
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(c);
  }
  return out;
}

export function readQuickReactions(server: string, userId: string): string[] {
  return buildQuickReactions(readJson(StorageKeys.recentReactions(server, userId), isStringList, []));
}

/** Stores the entries after the fixed four; a refused write is ignored. */
export function storeQuickReactions(server: string, userId: string, list: readonly string[]): void {
  writeJson(StorageKeys.recentReactions(server, userId), list.slice(kFixedReactions.length));
}
