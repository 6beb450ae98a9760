// Pure rules of the administration screens: overwrite tri-states, category order and moves,
// invitation batches, member order, voice error wording, command and choice normalisation,
// and the checks on addresses and ids that come from data.
import { PermissionBits, hasPermission, path, type Category, type Id, type Member, type PermissionName } from "../../state";
import { T } from "./texts";

// ---------- ids and paths ----------

const kUuid = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;

export const isUuid = (value: unknown): value is string => typeof value === "string" && kUuid.test(value);

/**
 * A request path whose inserted values are record ids: each must be a lower-case UUID (a kind
 * such as "role" is allowed where listed), then it is encoded as one segment.
 */
export function idPath(strings: TemplateStringsArray, ...values: string[]): string {
  for (const v of values) if (!isUuid(v) && !kWords.has(v)) throw new Error(T.common.badId);
  return path(strings, ...values);
}
const kWords = new Set(["role", "user"]);

// ---------- permission sets ----------

export type Tri = "allow" | "deny" | "inherit";

/** A set arriving from JSON is usable only as a non-negative safe integer; larger ones were rounded. */
export const isExactSet = (set: unknown): set is number => typeof set === "number" && Number.isSafeInteger(set) && set >= 0;

const bitOf = (name: PermissionName) => 1n << BigInt(PermissionBits[name]);

export function triState(allow: number, deny: number, name: PermissionName): Tri {
  if (hasPermission(allow, name)) return "allow";
  if (hasPermission(deny, name)) return "deny";
  return "inherit";
}

/** Changes one bit of an overwrite: both sets lose it, then the chosen side gains it. */
export function setTri(allow: number, deny: number, name: PermissionName, to: Tri): { allow: number; deny: number } {
  const b = bitOf(name);
  let a = BigInt(allow) & ~b;
  let d = BigInt(deny) & ~b;
  if (to === "allow") a |= b;
  if (to === "deny") d |= b;
  return { allow: Number(a), deny: Number(d) };
}

export interface OverwriteEntry {
  kind: "role" | "user";
  target_id: Id;
  allow: number;
  deny: number;
}

export function sameOverwrites(a: readonly OverwriteEntry[], b: readonly OverwriteEntry[]): boolean {
  if (a.length !== b.length) return false;
  return b.every((y) => a.some((x) => x.kind === y.kind && x.target_id === y.target_id && x.allow === y.allow && x.deny === y.deny));
}

// ---------- categories ----------

/** The two position changes of moving a category one place (C first), or none at an end. */
export function reorderCategory(list: readonly Category[], id: Id, dir: -1 | 1): { id: Id; position: number }[] {
  const i = list.findIndex((c) => c.id === id);
  const c = list[i];
  const n = list[i + dir];
  if (!c || !n) return [];
  if (c.position === n.position) return [{ id: c.id, position: n.position + dir }, { id: n.id, position: c.position }];
  return [{ id: c.id, position: n.position }, { id: n.id, position: c.position }];
}

export interface MoveInput {
  current: Id | null;
  chosen: Id | null;
  isPrivate: boolean;
  ticked: boolean;
  matches: boolean;
}

export const syncDue = (m: MoveInput) => !m.isPrivate && m.chosen !== null && m.ticked && !m.matches;

/** The "update_channel" request of a category move. */
export function moveRequest(m: MoveInput): { category_id?: Id | null; sync_permissions: boolean } {
  return { ...(m.chosen !== m.current ? { category_id: m.chosen } : {}), sync_permissions: syncDue(m) };
}

// ---------- channel creation and members ----------

/** "와" after a final vowel, "과" after a final consonant (Hangul syllables; others read as vowels). */
export function withParticle(word: string): string {
  const last = word.trim().at(-1) ?? "";
  const code = last.charCodeAt(0) - 0xac00;
  const consonant = code >= 0 && code < 11172 && code % 28 !== 0;
  return word + (consonant ? "과" : "와");
}

export const kInviteBatch = 100;

export function batches<X>(ids: readonly X[], size = kInviteBatch): X[][] {
  const out: X[][] = [];
  for (let i = 0; i < ids.length; i += size) out.push(ids.slice(i, i + size));
  return out;
}

export const koCollator = new Intl.Collator("ko");

const rank = (m: Member) => (m.user.is_bot ? 3 : !m.online ? 2 : m.auto_away ? 1 : 0);

/** Online and active, away, offline, then bots; each by display name. Disabled members left out. */
export function memberOrder(list: readonly Member[]): Member[] {
  return list.filter((m) => !m.is_disabled).sort((a, b) => rank(a) - rank(b) || koCollator.compare(a.user.display_name, b.user.display_name));
}

// ---------- voice ----------

const mentions = (text: string, ...words: string[]) => words.some((w) => text.toLowerCase().includes(w));

/** The wording of a failed moderation action; `fallback` is the general failure text. */
export function voiceErrorText(message: string, removing: boolean, fallback: string): string {
  if (mentions(message, "voice server")) return T.voice.notApplied;
  if (removing && mentions(message, "forbidden", "cannot disconnect")) return T.voice.cannotRemove;
  if (mentions(message, "forbidden", "cannot moderate", "only the channel")) return T.voice.cannotModerate;
  return fallback;
}

export function moveErrorText(message: string, name: string, fallback: string): string {
  if (mentions(message, "cannot move", "forbidden")) return `${name}님을 옮길 권한이 없습니다`;
  if (mentions(message, "cannot join the destination")) return `${name}님은 그 채널에 들어갈 수 없습니다`;
  if (mentions(message, "not in this voice channel")) return `${name}님은 이미 이 채널에 없습니다`;
  return `옮기지 못했습니다: ${fallback}`;
}

// ---------- integrations ----------

export type UrlCheck = { ok: true; origin: string } | { ok: false; error: string };

/** Only an http(s) address without user, password, query or fragment; only its origin goes out. */
export function checkServerUrl(text: string): UrlCheck {
  let url: URL;
  try {
    url = new URL(text.trim());
  } catch {
    return { ok: false, error: T.integ.unreadable };
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return { ok: false, error: T.integ.unreadable };
  const raw = text.trim();
  if (url.username || url.password || url.search || url.hash || raw.includes("?") || raw.includes("#")) return { ok: false, error: T.integ.noExtras };
  return { ok: true, origin: url.origin };
}

export function isLoopbackHook(address: string | null | undefined): boolean {
  if (!address) return false;
  try {
    const url = new URL(address);
    if (url.protocol !== "http:" && url.protocol !== "https:") return false;
    const h = url.hostname;
    return h === "localhost" || h === "[::1]" || h === "0.0.0.0" || /^127\.\d+\.\d+\.\d+$/.test(h);
  } catch {
    return false;
  }
}

export const pollMinutes = (secs: number | null | undefined) => Math.max(1, Math.round((secs ?? 60) / 60));

/** Opened only when it is an http(s) address. */
export const isWebUrl = (text: unknown): text is string => typeof text === "string" && /^https?:\/\//i.test(text);

// ---------- webhooks ----------

/** A sample command line posting JSON to the address; none for an address that would need escaping. */
export function sampleCommand(url: string): string | null {
  if (/['"\s]/.test(url)) return null;
  return `curl -X POST -H "Content-Type: application/json" -d '{"text":"안녕하세요"}' '${url}'`;
}

// ---------- apps and commands ----------

export interface CommandChoice {
  name: string;
  value: string | number;
}

export interface CommandOption {
  type: string;
  name: string;
  description: string;
  required: boolean;
  choices: CommandChoice[];
  options: CommandOption[];
}

export interface SlashCommand {
  command: string;
  description: string;
  usage_hint?: string | null;
  options: CommandOption[];
  channel_ids: Id[];
}

export const kMaxCommands = 25;
export const kMaxOptions = 25;

export function choicesText(choices: readonly CommandChoice[]): string {
  return choices.map((c) => (String(c.value) === c.name ? c.name : `${c.name}=${String(c.value)}`)).join(", ");
}

export function parseChoices(text: string): CommandChoice[] {
  const out: CommandChoice[] = [];
  for (const piece of text.split(",")) {
    const p = piece.trim();
    if (!p) continue;
    const eq = p.indexOf("=");
    const name = (eq < 0 ? p : p.slice(0, eq)).trim();
    const value = eq < 0 ? name : p.slice(eq + 1).trim() || name;
    out.push({ name, value });
  }
  return out;
}

/** Loading: a command with options loses its usage hint in the form. */
export function loadCommand(c: Partial<SlashCommand>): SlashCommand {
  const options = c.options ?? [];
  return { command: c.command ?? "", description: c.description ?? "", usage_hint: options.length ? null : (c.usage_hint ?? null), options, channel_ids: c.channel_ids ?? [] };
}

export function normaliseCommands(list: readonly SlashCommand[]): SlashCommand[] {
  return list
    .filter((c) => c.command.trim() !== "")
    .map((c) => {
      const text = c.command.trim().toLowerCase();
      const hint = (c.usage_hint ?? "").trim();
      const out: SlashCommand = {
        command: text.startsWith("/") ? text : `/${text}`,
        description: c.description.trim(),
        options: c.options ?? [],
        channel_ids: c.channel_ids ?? [],
      };
      if (hint) out.usage_hint = hint;
      return out;
    });
}

export interface App {
  bot: { id: Id; username: string; display_name: string; avatar_url?: string | null };
  owner_id?: Id | null;
  description?: string | null;
  requested_permissions: number;
  granted_permissions: number;
  intents: number;
  installed: boolean;
  request?: string | null;
  review_note?: string | null;
  channel_ids?: Id[];
}

export function appStatus(app: App): { label: string; tone: "wait" | "ok" | "off" } {
  if (app.request === "pending") return { label: app.installed ? "권한 변경 검토 중" : "설치 검토 중", tone: "wait" };
  if (app.installed) return { label: "설치됨", tone: "ok" };
  if (app.request === "rejected") return { label: "반려됨", tone: "off" };
  return { label: "설치 안 됨", tone: "off" };
}

export const appPermissionList: readonly PermissionName[] = [
  "VIEW_CHANNEL",
  "SEND_MESSAGES",
  "SEND_IN_THREADS",
  "ADD_REACTIONS",
  "ATTACH_FILES",
  "MENTION_EVERYONE",
  "MANAGE_MESSAGES",
  "MANAGE_CHANNELS",
  "MANAGE_WEBHOOKS",
];

/** The bits a reviewer may grant start ticked; those he lacks himself start (and stay) unticked. */
export function reviewStart(requested: number, mine: number): number {
  let set = 0n;
  for (const name of appPermissionList) if (hasPermission(requested, name) && hasPermission(mine, name)) set |= bitOf(name);
  return Number(set);
}

/** The server's own words of a failure, before any translation. */
export function rawMessage(error: unknown): string {
  if (typeof error === "object" && error !== null && "message" in error) return String((error as { message: unknown }).message);
  return String(error);
}
