// Turns @names into mention links before Markdown parsing, leaving code untouched.

export interface MentionNames {
  /** Lower-cased user names of members, mapped to their user ids. */
  users: ReadonlyMap<string, string>;
  /** Lower-cased user-group handles. */
  groups: ReadonlySet<string>;
}

export const kBroadcastNames: ReadonlySet<string> = new Set(["everyone", "here", "channel"]);

// Fenced blocks first, then inline spans that stay on one line.
const kCode = /```[\s\S]*?```|`[^`\n]*`/g;
const kCandidate = /(?<![\p{L}\p{N}_@])@([A-Za-z0-9_.-]+)/gu;

function rewrite(text: string, names: MentionNames): string {
  return text.replace(kCandidate, (whole, raw: string) => {
    const name = raw.replace(/[.-]+$/, "");
    const lower = name.toLowerCase();
    if (!name || !(kBroadcastNames.has(lower) || names.users.has(lower) || names.groups.has(lower))) return whole;
    // Underscores in the shown text must not start emphasis.
    return `[@${name.replace(/_/g, "\\_")}](mention:${lower})${raw.slice(name.length)}`;
  });
}

export function markMentions(text: string, names: MentionNames): string {
  let out = "";
  let last = 0;
  for (const m of text.matchAll(kCode)) {
    out += rewrite(text.slice(last, m.index), names) + m[0];
    last = m.index + m[0].length;
  }
  return out + rewrite(text.slice(last), names);
}
