// The pure side of forwarding: what a message carries, where it may go, and the matcher.
import { hasPermission, type Channel, type Id, type Message, type SessionState } from "../../state";
import { dmPartner } from "../../ui";
import { matchScore } from "../composer";
import { isActive, koCollator } from "../org";
import { kForwardTexts as T } from "./texts";

export interface ForwardTarget {
  /** The channel id, or the user id of a person. */
  key: Id;
  name: string;
  channelId: Id | null;
  userId: Id | null;
  isPrivate: boolean;
  detail: string;
  files: boolean;
}

export interface Carried {
  text: string;
  files: string[];
  expired: boolean;
  offers: number;
}

interface Retained {
  retention?: { expires_at?: unknown } | null;
}

/** The text (content plus embed titles and descriptions), file names, expiry and offers. */
export function carried(m: Message, now: number): Carried {
  const parts = [m.content, ...(Array.isArray(m.embeds) ? m.embeds : []).flatMap((e) => [e?.title, e?.description])];
  const text = parts.filter((x): x is string => typeof x === "string" && x !== "").join("\n");
  const attachments = Array.isArray(m.attachments) ? m.attachments : [];
  const expired = attachments.some((a) => {
    const at = Date.parse(String((a as Retained).retention?.expires_at ?? ""));
    return !Number.isNaN(at) && at <= now;
  });
  return { text, files: attachments.map((a) => a.filename), expired, offers: Array.isArray(m.p2p_files) ? m.p2p_files.length : 0 };
}

type Facts = Pick<SessionState, "channels" | "members" | "me">;

/** Where the message from `sourceId` may be forwarded. */
export function forwardTargets(s: Facts, sourceId: Id, blocked: Record<Id, unknown>): ForwardTarget[] {
  const meId = s.me?.user.id;
  const out: ForwardTarget[] = [];
  const dms = new Map<Id, Channel>();
  for (const c of Object.values(s.channels)) {
    if (c.kind === "dm") {
      // A conversation with oneself lists only the user, or nobody.
      const partner = dmPartner(c, meId)?.id ?? meId;
      if (partner) dms.set(partner, c);
      continue;
    }
    if (c.kind !== "text" || c.id === sourceId || !c.membership || !hasPermission(c.my_permissions, "SEND_MESSAGES")) continue;
    out.push({ key: c.id, name: c.name, channelId: c.id, userId: null, isPrivate: !!c.is_private, detail: c.is_private ? T.privateChannel : T.publicChannel, files: hasPermission(c.my_permissions, "ATTACH_FILES") });
  }
  const mayStart = hasPermission(s.me?.permissions, "START_DMS");
  for (const m of Object.values(s.members)) {
    const id = m.user.id;
    if (!isActive(m) || blocked[id]) continue;
    const self = id === meId;
    const base = { key: id, name: m.user.display_name, userId: id, isPrivate: true, detail: self ? T.toSelf : `@${m.user.username}` };
    const dm = dms.get(id);
    if (dm) {
      if (dm.id !== sourceId && hasPermission(dm.my_permissions, "SEND_MESSAGES")) out.push({ ...base, channelId: dm.id, files: hasPermission(dm.my_permissions, "ATTACH_FILES") });
    } else if (self || mayStart) out.push({ ...base, channelId: null, files: true });
  }
  return out;
}

/** Targets matching the query, best match first, then existing conversations, then name. */
export function matchTargets(targets: readonly ForwardTarget[], query: string): ForwardTarget[] {
  const q = query.trim().replace(/^[@#]/, "").normalize("NFC").toLowerCase();
  const scored = targets.flatMap((t) => {
    const scores = q ? [matchScore(t.name, q), matchScore(t.detail, q)].filter((x): x is number => x !== null) : [0];
    return scores.length ? [{ t, score: Math.min(...scores) }] : [];
  });
  return scored
    .sort((a, b) => a.score - b.score || Number(!a.t.channelId) - Number(!b.t.channelId) || koCollator.compare(a.t.name, b.t.name))
    .map((x) => x.t);
}
