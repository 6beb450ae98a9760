// Control call "POST /profile" {user_id, dnd_until?, dnd_schedule?}: sets a member's
// do-not-disturb state (an absent or null key clears it) and announces the member to everyone
// as "member_upsert".
import { parseUuid } from "./ids.js";
import { memberRecord } from "./records.js";
import type { Json } from "./json.js";
import type { App } from "./rest/common.js";

type Fail = (status: number, message: string) => Error;

export function setProfile(app: App, body: Record<string, unknown>, fail: Fail): Json {
    const { gateway, store } = app;
    const id = parseUuid(body["user_id"]);
    const account = id ? store.accounts.get(id) : undefined;
    if (!account) throw fail(404, "no such user");

    const until = body["dnd_until"] ?? null;
    let untilMs: number | null = null;
    if (until !== null) {
        untilMs = typeof until === "string" ? Date.parse(until) : NaN;
        if (!Number.isFinite(untilMs)) throw fail(400, "dnd_until must be an RFC 3339 date-time or null");
    }
    const schedule = body["dnd_schedule"] ?? null;
    if (schedule !== null) {
        const s = schedule as Record<string, unknown>;
        if (typeof schedule !== "object" || typeof s["start"] !== "string" || typeof s["end"] !== "string") {
            throw fail(400, "dnd_schedule must be {start, end} texts or null");
        }
    }

    account.profile.dnd_until = untilMs;
    account.profile.dnd_schedule = schedule === null ? null : {
        start: (schedule as { start: string }).start,
        end: (schedule as { end: string }).end,
    };
    const member = memberRecord(account, gateway.presenceOf(account.id));
    gateway.publish(() => ({ t: "member_upsert", d: member }));
    return { ok: true };
}
