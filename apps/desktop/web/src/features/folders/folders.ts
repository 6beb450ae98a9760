// The usage record behind the automatic channel folders, and the sorting into folders.
import { isJoinedText, type Channel, type FolderUsage, type Folders, type Id } from "../../state";

export type FolderId = "frequent" | "channels" | "quiet" | "inactive" | "archived";

const kDayMs = 86_400_000;
/** Uses older than this many days neither count nor stay recorded. */
const kWindowDays = 14;

export const dayOf = (ms: number) => Math.floor(ms / kDayMs);

export function syncFolderUsage(folders: Folders, channels: Record<Id, Channel>, now: number): Folders {
  const usage: Record<Id, FolderUsage> = {};
  let created = false;
  for (const c of Object.values(channels)) {
    if (!isJoinedText(c)) continue;
    const entry = folders.usage[c.id];
    if (entry) usage[c.id] = entry;
    else {
      usage[c.id] = { since: now };
      created = true;
    }
  }
  if (!created && Object.keys(usage).length === Object.keys(folders.usage).length) return folders;
  return { ...folders, usage };
}

export function recordChannelUse(folders: Folders, channelId: Id, now: number): Folders {
  const entry = folders.usage[channelId] ?? { since: now };
  const today = dayOf(now);
  const counts: Record<string, number> = {};
  for (const [day, n] of Object.entries(entry.counts ?? {})) if (Number(day) > today - kWindowDays) counts[day] = n;
  counts[today] = (counts[today] ?? 0) + 1;
  return { ...folders, usage: { ...folders.usage, [channelId]: { ...entry, counts, last: now } } };
}

export function setArchived(folders: Folders, channelIds: Id[], archived: boolean, now: number): Folders {
  const usage = { ...folders.usage };
  for (const id of channelIds) {
    const entry: FolderUsage = { ...(usage[id] ?? { since: now }), archived };
    if (archived) delete entry.restored;
    else entry.restored = now;
    usage[id] = entry;
  }
  return { ...folders, usage };
}

export function daysWithoutUse(entry: FolderUsage | undefined, now: number): number {
  if (!entry) return 0;
  return Math.max(0, Math.floor((now - (entry.last ?? entry.since)) / kDayMs));
}

function recentUses(entry: FolderUsage, now: number): number {
  const today = dayOf(now);
  let uses = 0;
  for (const [day, n] of Object.entries(entry.counts ?? {})) if (Number(day) > today - kWindowDays) uses += n;
  return uses;
}

export interface Classification {
  enabled: boolean;
  byId: Record<Id, FolderId>;
  frequent: Record<Id, number>;
}

export function classifyChannels(channels: readonly Channel[], folders: Folders, now: number): Classification {
  const { rules, usage } = folders;
  const joined = channels.filter(isJoinedText);
  const outsideUnits = joined.reduce((n, c) => (c.org_unit_id ? n : n + 1), 0);
  const enabled = rules.enabled && outsideUnits >= rules.threshold;
  const byId: Record<Id, FolderId> = {};
  const candidates: { id: Id; uses: number; last: number }[] = [];
  for (const c of joined) {
    const entry = usage[c.id];
    if (entry?.archived) {
      byId[c.id] = "archived";
      continue;
    }
    if (c.org_unit_id || c.category_id || c.membership?.starred || c.membership?.section_id) continue;
    byId[c.id] = "channels";
    if (!enabled) continue;
    let idle = daysWithoutUse(entry, now);
    if (entry?.restored !== undefined) idle = Math.min(idle, Math.max(0, (now - entry.restored) / kDayMs));
    if (idle >= rules.archive) byId[c.id] = "archived";
    else if (idle >= rules.inactive) byId[c.id] = "inactive";
    else if (c.membership?.muted) byId[c.id] = "quiet";
    else if (entry?.counts) {
      const uses = recentUses(entry, now);
      if (uses >= 2) candidates.push({ id: c.id, uses, last: entry.last ?? 0 });
    }
  }
  candidates.sort((a, b) => b.uses - a.uses || b.last - a.last);
  const frequent: Record<Id, number> = {};
  candidates.slice(0, Math.max(0, rules.frequent)).forEach((c, i) => {
    byId[c.id] = "frequent";
    frequent[c.id] = i;
  });
  return { enabled, byId, frequent };
}
