// The sidebar's view of the store: placement inputs, the unread rule and the row names.
import { hasAnyPermission, hasPermission, readCounters, type Channel, type Id, type Member, type OrgUnit, type ReadState, type SessionState } from "../../state";
import { classifyChannels, type Classification } from "../folders";
import { flatten, orgTree, unitPath } from "../org";
import { placeChannels, type Placement } from "./placement";
import { T } from "./texts";

/** Whether a row is drawn as unread: unread and not muted (or mentioned), or unseen voice chat. */
export function rowUnread(c: Channel, read: ReadState | undefined, voiceUnseen: number): { unread: boolean; mentions: number } {
  const { unread, mentions } = readCounters(read);
  return { unread: (unread && (!c.membership?.muted || mentions > 0)) || voiceUnseen > 0, mentions };
}

/** A status shows while it has no end or its end lies ahead. */
export function statusEmoji(m: Member | undefined, now: number): string | null {
  const status = m?.profile?.status;
  if (!status?.emoji) return null;
  return !status.expires_at || Date.parse(status.expires_at) > now ? status.emoji : null;
}

export const badgeText = (n: number) => (n > 99 ? "99+" : String(n));

export function rowName(c: Channel, meId: Id | undefined): string {
  if (c.kind !== "dm") return c.name;
  const people = c.recipients ?? [];
  const others = people.filter((u) => u.id !== meId);
  if (others.length === 0) return people.length ? people.map((u) => u.display_name).join(", ") + T.meSuffix : T.me;
  return others.map((u) => u.display_name).join(", ");
}

/** Organisation units in tree order, and those whose unjoined voice channels I see. */
export function unitsFor(units: readonly OrgUnit[], members: Record<Id, Member>, meId: Id | undefined) {
  const tree = orgTree(units, Object.values(members), meId);
  const order = flatten(tree.roots).map((n) => ({ id: n.unit.id, name: n.unit.name }));
  const onPaths = new Set<Id>(tree.onPath);
  for (const u of units) if (meId && u.leader_id === meId) for (const p of unitPath(units, u.id)) onPaths.add(p.id);
  return { order, onPaths };
}

export function leadsAUnit(units: readonly OrgUnit[], meId: Id | undefined): boolean {
  return !!meId && units.some((u) => u.leader_id === meId);
}

type Units = ReturnType<typeof unitsFor>;

type PlacementState = Pick<SessionState, "channels" | "reads" | "sections" | "categories" | "activeId" | "me">;

/** The folders of the joined channels; a new message alone does not change them. */
export const classificationOf = (s: Pick<SessionState, "channels" | "folders">, now: number): Classification => classifyChannels(Object.values(s.channels), s.folders, now);

export function placementOf(s: PlacementState, hidden: Record<Id, Id>, units: Units, classification: Classification): Placement {
  const perms = s.me?.permissions;
  return placeChannels({
    channels: s.channels,
    reads: s.reads,
    sections: s.sections,
    categories: s.categories,
    unitOrder: units.order,
    unitsOnMyPaths: units.onPaths,
    hidden,
    classification,
    activeId: s.activeId,
    canManageChannels: hasPermission(perms, "MANAGE_CHANNELS"),
    canCreateVoice: hasAnyPermission(perms, "CREATE_CHANNELS", "CREATE_PRIVATE_VOICE"),
  });
}
