// How people and conversations are named and coloured on every screen.
import type { Channel, Member, Role } from "../state";

export const kAvatarPalette = ["#3b82f6", "#14b8a6", "#8b5cf6", "#f59e0b", "#ef4444", "#10b981", "#ec4899", "#6366f1", "#0ea5e9", "#84cc16"] as const;

/** The same colour for a user id on every screen and after every restart. */
export function avatarColor(userId: string): string {
  let hash = 0;
  for (let i = 0; i < userId.length; i++) hash = (Math.imul(hash, 31) + userId.charCodeAt(i)) >>> 0;
  return kAvatarPalette[hash % kAvatarPalette.length] ?? kAvatarPalette[0];
}

const isHangul = (ch: string) => ch >= "가" && ch <= "힣";

export function initials(name: string): string {
  const trimmed = name.trim();
  if (trimmed === "") return "?";
  const chars = [...trimmed];
  if (isHangul(chars[0] ?? "")) return chars.length >= 3 ? chars.slice(-2).join("") : trimmed;
  const words = trimmed.split(/\s+/);
  return words
    .slice(0, 2)
    .map((w) => [...w][0] ?? "")
    .join("")
    .toUpperCase();
}

export type Presence = "active" | "away" | "dnd" | "offline";

export function presenceOf(m: Member | undefined, now = Date.now()): Presence | null {
  if (!m || m.user.is_bot) return null;
  if (!m.online) return "offline";
  const dnd = m.profile?.dnd_until ? Date.parse(m.profile.dnd_until) : NaN;
  if (dnd > now) return "dnd";
  return m.auto_away || m.profile?.away ? "away" : "active";
}

export function roleColor(m: Member | undefined, roles: Record<string, Role>): string | null {
  if (!m) return null;
  let best: Role | null = null;
  for (const id of m.role_ids ?? []) {
    const r = roles[id];
    if (r && r.color !== null && r.color !== undefined && (!best || r.position > best.position)) best = r;
  }
  return best && best.color !== null ? `#${best.color.toString(16).padStart(6, "0")}` : null;
}

export function conversationName(c: Channel, meId: string | undefined): string {
  if (c.kind !== "dm") return c.name;
  const people = c.recipients ?? [];
  const others = people.filter((u) => u.id !== meId);
  const names = (others.length > 0 ? others : people).map((u) => u.display_name).join(", ");
  return names || "(나)";
}

export function dmPartner(c: Channel, meId: string | undefined) {
  const people = c.recipients ?? [];
  return people.find((u) => u.id !== meId) ?? people[0];
}
