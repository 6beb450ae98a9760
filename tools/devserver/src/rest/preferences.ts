// Per-user settings the client asks before and beside the conversations: the service-terms and
// overseas-transfer consent record, the accepted app versions, and the notification mode of a
// membership. The control API sets records and versions directly (any values).
import { badRequest, jsonBody, ok } from "../http.js";
import type { Route } from "../http.js";
import type { Json } from "../json.js";
import { channelRecord } from "../records.js";
import { kAiVersion, kPushVersion } from "../preferences.js";
import type { Preferences } from "../preferences.js";
import { me, optionalUuid, uuidParam, visibleChannel } from "./common.js";
import type { App } from "./common.js";

type Answer = boolean | null;

const isAnswer = (v: unknown): v is Answer => v === null || typeof v === "boolean";

export function preferenceRoutes(app: App, prefs: Preferences): Route[] {
    return [
        { method: "GET", pattern: "/users/@me/transfer-consent", mode: "sealed", auth: true, handler: (ctx) => ok(prefs.consentOf(me(ctx).id)) },
        {
            method: "PUT", pattern: "/users/@me/transfer-consent", mode: "sealed", auth: true,
            handler: (ctx) => {
                const body = jsonBody(ctx) as Record<string, unknown> | null;
                if (!body || typeof body !== "object" || body["terms_accepted"] !== true || !isAnswer(body["push"]) || !isAnswer(body["ai"])
                    || body["push_version"] !== kPushVersion || body["ai_version"] !== kAiVersion) throw badRequest();
                const record = { ...prefs.consentOf(me(ctx).id), terms_accepted: true, push: body["push"], ai: body["ai"] };
                prefs.consents.set(me(ctx).id, record);
                return ok(record);
            },
        },
        { method: "GET", pattern: "/version", mode: "sealed", auth: true, handler: () => ok(prefs.version) },
        {
            method: "PATCH", pattern: "/channels/{channel}/members/@me", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const c = visibleChannel(app, who, uuidParam(ctx, "channel"));
                const membership = c.members.get(who.id);
                const body = jsonBody(ctx) as Record<string, unknown> | null;
                if (!membership || !body || typeof body !== "object") throw badRequest();
                const { muted, notify_all, starred } = body;
                if ([muted, notify_all, starred].some((v) => v !== undefined && typeof v !== "boolean")) throw badRequest();
                const section = "section_id" in body ? optionalUuid(body["section_id"]) : undefined;
                if (section && !(app.store.sections.get(who.id) ?? []).some((x) => x.id === section)) throw badRequest();
                if (typeof muted === "boolean") membership.muted = muted;
                if (typeof starred === "boolean") membership.starred = starred;
                if (section !== undefined) membership.section_id = section;
                if (typeof notify_all === "boolean" && !prefs.ignoreNotifyAll) membership.notify_all = notify_all;
                const record = channelRecord(app.store, c, who);
                app.gateway.publish((viewer) => (viewer.id === who.id ? { t: "channel_upsert", d: record } : null));
                return ok(record);
            },
        },
    ];
}

/** Control calls: "POST /consent", "POST /version", "POST /members/notify-all"; undefined for others. */
export function preferenceControl(app: App, prefs: Preferences, what: string, body: Record<string, unknown>, fail: (status: number, message: string) => Error): Json | undefined {
    switch (what) {
        case "POST /consent": {
            const login = typeof body["login"] === "string" ? body["login"] : null;
            const account = login ? app.store.accountByLogin(login) : typeof body["user_id"] === "string" ? app.store.accounts.get(body["user_id"]) : undefined;
            if (!account) throw fail(404, "no such account");
            if (body["record"] === null) {
                prefs.consents.delete(account.id);
                return { ok: true };
            }
            const record = body["record"];
            if (!record || typeof record !== "object" || Array.isArray(record)) throw fail(400, "record must be an object or null");
            prefs.consents.set(account.id, { ...prefs.consentOf(account.id), ...(record as { [key: string]: Json }) });
            return prefs.consentOf(account.id);
        }
        case "POST /version": {
            const pick = (key: string) => (typeof body[key] === "string" ? body[key] as string : null);
            prefs.version = { min_app_version: pick("min_app_version"), latest_app_version: pick("latest_app_version") };
            return prefs.version;
        }
        case "POST /members/notify-all":
            prefs.ignoreNotifyAll = body["ignore"] === true;
            return { ok: true };
        default:
            return undefined;
    }
}
