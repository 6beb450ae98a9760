// The bulk manager's rows: which joined channels, their place, times, filters and sorts.
import { isJoinedText, type Channel, type FolderRules, type Folders, type Id, type ReadState, type Section } from "../../state";
import { classifyChannels, daysWithoutUse, kFolderNames, type FolderId } from "../folders";
import { koCollator } from "../org";
import { T } from "./texts";

const kV7 = /^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;

/** Milliseconds in the first 48 bits of a version-7 UUID; null for anything else. */
export function v7Time(id: string | null | undefined): number | null {
  if (!id || !kV7.test(id)) return null;
  return parseInt(id.slice(0, 8) + id.slice(9, 13), 16);
}

export type FolderFilter = "all" | FolderId | "muted";
export type IdleFilter = 0 | 30 | 60 | 90;
export type BulkSort = "activity" | "idle" | "message" | "name";

export interface BulkRow {
  channel: Channel;
  place: string;
  folder: FolderId | null;
  /** My last visit or send, or null without any record. */
  lastUse: number | null;
  idleDays: number;
  lastMessage: number | null;
}

export interface BulkInput {
  channels: Record<Id, Channel>;
  reads: Record<Id, ReadState>;
  folders: Folders;
  sections: readonly Section[];
  unitName: (id: Id) => string | undefined;
  categoryName: (id: Id) => string | undefined;
  now: number;
}

export function bulkRows(p: BulkInput): BulkRow[] {
  const joined = Object.values(p.channels).filter(isJoinedText);
  const cls = classifyChannels(joined, p.folders, p.now);
  const sections = new Map(p.sections.map((s) => [s.id, s.name]));
  return joined.map((c) => {
    const folder = cls.byId[c.id] ?? null;
    const m = c.membership;
    const section = m?.section_id ? sections.get(m.section_id) : undefined;
    const place =
      folder === "archived" ? kFolderNames.archived
      : m?.starred ? T.favorites
      : section ?? (c.org_unit_id && p.unitName(c.org_unit_id)) ?? (c.category_id && p.categoryName(c.category_id)) ?? (folder && cls.enabled ? kFolderNames[folder] : T.general);
    const usage = p.folders.usage[c.id];
    return { channel: c, place, folder, lastUse: usage?.last ?? null, idleDays: daysWithoutUse(usage, p.now), lastMessage: v7Time(p.reads[c.id]?.last_message_id) };
  });
}

export interface BulkFilter {
  query: string;
  folder: FolderFilter;
  idle: IdleFilter;
  sort: BulkSort;
}

const desc = (a: number | null, b: number | null) => (b ?? -1) - (a ?? -1);

export function filterRows(rows: readonly BulkRow[], f: BulkFilter): BulkRow[] {
  const q = f.query.trim().toLowerCase();
  const out = rows.filter(
    (r) =>
      (!q || r.channel.name.toLowerCase().includes(q)) &&
      (f.folder === "all" || (f.folder === "muted" ? !!r.channel.membership?.muted : r.folder === f.folder)) &&
      r.idleDays >= f.idle,
  );
  const byName = (a: BulkRow, b: BulkRow) => koCollator.compare(a.channel.name, b.channel.name);
  const order: Record<BulkSort, (a: BulkRow, b: BulkRow) => number> = {
    activity: (a, b) => desc(a.lastUse, b.lastUse) || byName(a, b),
    idle: (a, b) => b.idleDays - a.idleDays || byName(a, b),
    message: (a, b) => desc(a.lastMessage, b.lastMessage) || byName(a, b),
    name: byName,
  };
  return out.sort(order[f.sort]);
}

export const kRuleMax = 9999;

/** Why the rules cannot be saved, or null. */
export function rulesProblem(r: FolderRules): string | null {
  const numbers = [r.threshold, r.frequent, r.inactive, r.archive];
  if (numbers.some((n) => !Number.isInteger(n) || n < 1 || n > kRuleMax)) return T.bulkRange;
  if (r.enabled && r.inactive >= r.archive) return T.bulkArchiveOrder;
  return null;
}

/** The slice of a fixed-height list that is on screen, with a few rows either side. */
export function visibleWindow(count: number, rowPx: number, scrollTop: number, viewPx: number, overscan = 6): { from: number; to: number } {
  const from = Math.max(0, Math.floor(scrollTop / rowPx) - overscan);
  const to = Math.min(count, Math.ceil((scrollTop + viewPx) / rowPx) + overscan);
  return { from, to: Math.max(from, to) };
}
