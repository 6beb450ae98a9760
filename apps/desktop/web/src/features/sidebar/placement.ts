// Where each channel goes in the sidebar, and which sections are drawn, as a pure function of
// the store so it can be measured and tested apart from drawing.
import { readCounters, type Category, type Channel, type Id, type ReadState, type Section } from "../../state";
import { kFolderNames, type Classification, type FolderId } from "../folders";
import { T } from "./texts";

export type SectionKind = "mentions" | "favorites" | "user" | "unit" | "category" | "folder" | "dms" | "voice";

export interface PlacedSection {
  /** Stable id, also the key of the collapsed state. */
  id: string;
  kind: SectionKind;
  title: string;
  channels: Id[];
  /** Compact folders show their count and start collapsed. */
  compact?: boolean;
  refId?: Id;
  folder?: FolderId;
}

export interface PlacementInput {
  channels: Record<Id, Channel>;
  reads: Record<Id, ReadState>;
  sections: readonly Section[];
  categories: readonly Category[];
  /** Organisation units in tree order. */
  unitOrder: readonly { id: Id; name: string }[];
  /** Units whose voice channels are listed even when not joined. */
  unitsOnMyPaths: ReadonlySet<Id>;
  hidden: Record<Id, Id>;
  classification: Classification;
  activeId: Id | null;
  canManageChannels: boolean;
  canCreateVoice: boolean;
}

export interface Placement {
  autoOn: boolean;
  sections: PlacedSection[];
}

const collator = new Intl.Collator("ko-KR");
const byPosition = (a: Channel, b: Channel) => (a.position ?? 0) - (b.position ?? 0) || collator.compare(a.name, b.name);
const newestOf = (c: Channel, reads: Record<Id, ReadState>) => reads[c.id]?.last_message_id ?? c.id;

/** Whether a direct conversation is listed: a message newer than where it was hidden, or open. */
export function dmListed(c: Channel, reads: Record<Id, ReadState>, hidden: Record<Id, Id>, activeId: Id | null): boolean {
  if (c.id === activeId) return true;
  const newest = reads[c.id]?.last_message_id;
  if (!newest) return false;
  const upTo = hidden[c.id];
  return upTo === undefined || newest > upTo;
}

// The store publishes a new map on every channel change, so the map identifies its order.
const sortedCache = new WeakMap<Record<Id, Channel>, Channel[]>();
function sortedChannels(channels: Record<Id, Channel>): Channel[] {
  let list = sortedCache.get(channels);
  if (!list) sortedCache.set(channels, (list = Object.values(channels).sort(byPosition)));
  return list;
}

const kFolderOrder: FolderId[] = ["frequent", "channels", "quiet", "inactive", "archived"];

export function placeChannels(p: PlacementInput): Placement {
  const { classification: cls, reads } = p;
  const autoOn = cls.enabled;
  const sectionIds = new Set(p.sections.map((s) => s.id));
  const categoryIds = new Set(p.categories.map((c) => c.id));
  const unitIds = new Set(p.unitOrder.map((u) => u.id));

  const mentions: Channel[] = [];
  const favorites: Channel[] = [];
  const inSection = new Map<Id, Channel[]>();
  const inUnit = new Map<Id, Channel[]>();
  const inCategory = new Map<Id, Channel[]>();
  const inFolder = new Map<FolderId, Channel[]>();
  const general: Channel[] = [];
  const voice: Channel[] = [];
  const dms: Channel[] = [];
  const push = <K>(m: Map<K, Channel[]>, k: K, c: Channel) => {
    const list = m.get(k);
    if (list) list.push(c);
    else m.set(k, [c]);
  };

  const all = sortedChannels(p.channels);
  for (const c of all) {
    const member = !!c.membership;
    if (c.kind === "dm" && !dmListed(c, reads, p.hidden, p.activeId)) continue;
    // 1. automatic folders; unread mentions surface above them
    const folder = member ? cls.byId[c.id] : undefined;
    if (folder) {
      if ((autoOn || folder === "archived") && readCounters(reads[c.id]).mentions > 0) mentions.push(c);
      else if (!autoOn && folder !== "archived") general.push(c);
      else push(inFolder, folder, c);
      continue;
    }
    // 2. the user's own choices
    if (member && c.membership?.starred) {
      favorites.push(c);
      continue;
    }
    const section = c.membership?.section_id;
    if (member && section && sectionIds.has(section)) {
      push(inSection, section, c);
      continue;
    }
    if (c.kind === "dm") {
      if (member) dms.push(c);
      continue;
    }
    // 3. departments
    const unit = c.org_unit_id && unitIds.has(c.org_unit_id) ? c.org_unit_id : null;
    if (unit && (member || (c.kind === "voice" && p.unitsOnMyPaths.has(unit)))) {
      push(inUnit, unit, c);
      continue;
    }
    // 4. shared categories
    if (!unit && c.category_id && categoryIds.has(c.category_id) && (member || c.kind === "voice")) {
      push(inCategory, c.category_id, c);
      continue;
    }
    // 5. the defaults
    if (c.kind === "text" && member) general.push(c);
    else if (c.kind === "voice") voice.push(c);
  }

  const ids = (list: Channel[]) => list.map((c) => c.id);
  const out: PlacedSection[] = [];
  if (mentions.length) out.push({ id: "mentions", kind: "mentions", title: T.mentions, channels: ids(mentions), compact: true });
  if (favorites.length) out.push({ id: "favorites", kind: "favorites", title: T.favorites, channels: ids(favorites) });
  for (const s of p.sections) out.push({ id: `section:${s.id}`, kind: "user", title: s.name, refId: s.id, channels: ids(inSection.get(s.id) ?? []) });
  for (const u of p.unitOrder) {
    const list = inUnit.get(u.id);
    if (list?.length) out.push({ id: `unit:${u.id}`, kind: "unit", title: u.name, refId: u.id, channels: ids(list) });
  }
  const categoryRank = (c: Channel) => (c.kind === "text" ? 0 : c.membership ? 1 : 2);
  for (const cat of p.categories) {
    const list = (inCategory.get(cat.id) ?? []).sort((a, b) => categoryRank(a) - categoryRank(b) || byPosition(a, b));
    if (list.length || p.canManageChannels) out.push({ id: `cat:${cat.id}`, kind: "category", title: cat.name, refId: cat.id, channels: ids(list) });
  }
  for (const f of kFolderOrder) {
    if (f === "channels") {
      const list = autoOn ? (inFolder.get(f) ?? []) : general;
      if (autoOn) list.push(...general.filter((c) => !list.includes(c)));
      out.push({ id: autoOn ? "auto:channels" : "general", kind: "folder", folder: f, title: autoOn ? kFolderNames.channels : T.general, channels: ids(list.sort(byPosition)) });
      continue;
    }
    if (!autoOn && f !== "archived") continue;
    const list = inFolder.get(f) ?? [];
    if (!list.length) continue;
    if (f === "frequent") list.sort((a, b) => (cls.frequent[a.id] ?? 0) - (cls.frequent[b.id] ?? 0));
    out.push({ id: `auto:${f}`, kind: "folder", folder: f, title: kFolderNames[f], channels: ids(list), compact: true });
  }
  dms.sort((a, b) => (newestOf(a, reads) < newestOf(b, reads) ? 1 : newestOf(a, reads) > newestOf(b, reads) ? -1 : 0));
  out.push({ id: "dms", kind: "dms", title: T.dms, channels: ids(dms) });
  if (voice.length || p.canCreateVoice) out.push({ id: "voice", kind: "voice", title: T.voice, channels: ids(voice) });
  return { autoOn, sections: out };
}
