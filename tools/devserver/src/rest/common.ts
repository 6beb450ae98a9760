// Shared pieces of the REST handlers: the server's parts, access checks and argument readers.
import { ApiError, badRequest, notFound } from "../http.js";
import type { Ctx } from "../http.js";
import type { Gateway } from "../gateway.js";
import type { Account, Channel, Message, Store } from "../model.js";
import { has, Perm } from "../perms.js";
import type { PermName } from "../perms.js";
import { parseUuid } from "../ids.js";
import { missingPermission } from "../texts.js";
import { parseExact } from "../exactjson.js";
import type { ExactJson } from "../exactjson.js";
import type { QrLogins } from "../qr_logins.js";
import type { Preferences } from "../preferences.js";
import type { DownloadShaper } from "../shaping.js";
import type { MediaRooms } from "../media/rooms.js";

export interface App {
    store: Store;
    gateway: Gateway;
    qr: QrLogins;
    prefs: Preferences;
    shaper: DownloadShaper;
    /** The loopback media room, when this server runs one. */
    media?: MediaRooms;
}

/** The signed-in account of a route that requires one (the router has checked it). */
export function me(ctx: Ctx): Account {
    return ctx.account!;
}

export function uuidParam(ctx: Ctx, name: string): string {
    const id = parseUuid(ctx.params[name]);
    if (id === null) throw notFound();
    return id;
}

/** A channel the account can see; any other is "not found", so hidden channels stay hidden. */
export function visibleChannel(app: App, who: Account, id: string): Channel {
    const c = app.store.channels.get(id);
    if (!c || !app.store.canSee(who, c)) throw notFound();
    return c;
}

export function channelMessage(app: App, c: Channel, id: string): Message {
    const m = app.store.messages.get(id);
    if (!m || m.channel_id !== c.id) throw notFound();
    return m;
}

export function requirePermission(app: App, who: Account, c: Channel | null, name: PermName): void {
    const set = c ? app.store.channelPermissions(who, c) : app.store.basePermissions(who);
    if (!has(set, Perm[name])) throw new ApiError(403, "forbidden", missingPermission(name));
}

export function optionalString(body: Record<string, unknown>, key: string): string | null {
    const v = body[key];
    if (v === undefined || v === null) return null;
    if (typeof v !== "string") throw badRequest();
    return v;
}

export function requiredString(body: Record<string, unknown>, key: string): string {
    const v = optionalString(body, key);
    if (v === null) throw badRequest();
    return v;
}

export function optionalUuid(value: unknown): string | null {
    if (value === undefined || value === null) return null;
    const id = parseUuid(value);
    if (id === null) throw badRequest();
    return id;
}

export function uuidList(value: unknown): string[] {
    if (value === undefined || value === null) return [];
    if (!Array.isArray(value)) throw badRequest();
    return value.map((v) => {
        const id = parseUuid(v);
        if (id === null) throw badRequest();
        return id;
    });
}

export function optionalBool(body: Record<string, unknown>, key: string, fallback: boolean): boolean {
    const v = body[key];
    if (v === undefined) return fallback;
    if (typeof v !== "boolean") throw badRequest();
    return v;
}

/** The JSON body as an object with integers exact (bigint), or a 400 answer. */
export function exactObjectBody(ctx: Ctx): { [key: string]: ExactJson } {
    let v: ExactJson;
    try {
        v = parseExact(ctx.body.toString("utf8"));
    } catch {
        throw badRequest();
    }
    if (v === null || typeof v !== "object" || Array.isArray(v)) throw badRequest();
    return v as { [key: string]: ExactJson };
}

/** A non-negative integer within 64 bits, read exactly. */
export function u64(value: ExactJson | undefined): bigint {
    if (typeof value !== "bigint" || value < 0n || value >= 1n << 64n) throw badRequest();
    return value;
}
