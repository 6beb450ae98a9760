// What the sidebar asks beyond the channel routes: leaving a channel, the user's own sections,
// moving a channel among categories, the channel browser's list, and seeding many channels.
import { badRequest, noContent, objectBody, ok } from "../http.js";
import type { Route } from "../http.js";
import { uuidv7 } from "../ids.js";
import { defaultMembership } from "../model.js";
import type { Account, Channel, Message } from "../model.js";
import type { Json } from "../json.js";
import { channelRecord } from "../records.js";
import { announceChannel, viewers } from "./channels.js";
import { me, optionalUuid, requirePermission, requiredString, uuidParam, visibleChannel } from "./common.js";
import type { App } from "./common.js";

const kSectionNameMax = 50;
const kSeedMax = 5000;

type Section = { id: string; name: string; position: number };

function sectionName(body: Record<string, unknown>): string {
    const name = requiredString(body, "name").trim();
    if (name === "" || [...name].length > kSectionNameMax) throw badRequest();
    return name;
}

function publishSections(app: App, who: Account, list: Section[]): void {
    const d = list.map((x) => ({ ...x }));
    app.gateway.publish((viewer) => (viewer.id === who.id ? { t: "sections_update", d } : null));
}

function ownSection(app: App, who: Account, id: string): { list: Section[]; section: Section } {
    const list = app.store.sections.get(who.id) ?? [];
    const section = list.find((x) => x.id === id);
    if (!section) throw badRequest();
    return { list, section };
}

/** Puts a channel before or after the anchor among the channels of its new category (or none). */
function place(app: App, c: Channel, categoryId: string | null, anchorId: string | null, after: boolean): Channel[] {
    const area = [...app.store.channels.values()]
        .filter((x) => x.kind !== "dm" && x.id !== c.id && x.category_id === categoryId && x.org_unit_id === null)
        .sort((a, b) => a.position - b.position);
    const at = anchorId ? area.findIndex((x) => x.id === anchorId) : -1;
    area.splice(at < 0 ? area.length : at + (after ? 1 : 0), 0, c);
    c.category_id = categoryId;
    const changed: Channel[] = [];
    area.forEach((x, i) => {
        if (x.position !== i || x === c) changed.push(x);
        x.position = i;
    });
    return changed;
}

export function sidebarRoutes(app: App): Route[] {
    const store = app.store;
    return [
        {
            method: "DELETE", pattern: "/channels/{channel}/members/@me", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const c = visibleChannel(app, who, uuidParam(ctx, "channel"));
                if (c.kind === "dm" || !c.members.has(who.id)) throw badRequest();
                const before = viewers(app, c);
                c.members.delete(who.id);
                app.gateway.publish((viewer) => (before.has(viewer.id) ? { t: "channel_member_remove", d: { channel_id: c.id, user_id: who.id } } : null));
                announceChannel(app, c, before);
                return noContent();
            },
        },
        {
            method: "PUT", pattern: "/channels/{channel}/placement", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const c = visibleChannel(app, who, uuidParam(ctx, "channel"));
                if (c.kind === "dm" || c.org_unit_id !== null) throw badRequest();
                requirePermission(app, who, null, "MANAGE_CHANNELS");
                requirePermission(app, who, c, "MANAGE_CHANNELS");
                const body = objectBody(ctx);
                const categoryId = optionalUuid(body["category_id"]);
                if (categoryId && !store.categories.has(categoryId)) throw badRequest();
                const after = body["after"];
                if (after !== undefined && typeof after !== "boolean") throw badRequest();
                for (const x of place(app, c, categoryId, optionalUuid(body["anchor_id"]), after === true)) announceChannel(app, x, viewers(app, x));
                return ok(channelRecord(store, c, who));
            },
        },
        {
            method: "POST", pattern: "/users/@me/sections", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const list = store.sections.get(who.id) ?? [];
                const section = { id: uuidv7(), name: sectionName(objectBody(ctx)), position: Math.max(-1, ...list.map((x) => x.position)) + 1 };
                list.push(section);
                store.sections.set(who.id, list);
                publishSections(app, who, list);
                return ok({ ...section });
            },
        },
        {
            method: "PATCH", pattern: "/users/@me/sections/{section}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const { list, section } = ownSection(app, who, uuidParam(ctx, "section"));
                section.name = sectionName(objectBody(ctx));
                publishSections(app, who, list);
                return ok({ ...section });
            },
        },
        {
            method: "DELETE", pattern: "/users/@me/sections/{section}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const { list, section } = ownSection(app, who, uuidParam(ctx, "section"));
                const rest = list.filter((x) => x !== section);
                store.sections.set(who.id, rest);
                // Its channels go back to their default place.
                for (const c of store.channels.values()) {
                    const m = c.members.get(who.id);
                    if (m?.section_id !== section.id) continue;
                    m.section_id = null;
                    const d = channelRecord(store, c, who);
                    app.gateway.publish((viewer) => (viewer.id === who.id ? { t: "channel_upsert", d } : null));
                }
                publishSections(app, who, rest);
                return noContent();
            },
        },
        {
            method: "GET", pattern: "/channels/browse", mode: "sealed", auth: true,
            handler: (ctx) => {
                const who = me(ctx);
                const list: Json[] = store.visibleChannels(who).filter((c) => c.kind !== "dm")
                    .map((c) => ({ channel: channelRecord(store, c, who), member_count: c.members.size }));
                return ok(list);
            },
        },
    ];
}

/** Control: `count` public text channels everyone has joined, each with one message a minute older than the last. */
export function seedChannels(app: App, body: Record<string, unknown>, fail: (status: number, message: string) => Error): Json {
    const count = body["count"];
    if (typeof count !== "number" || !Number.isInteger(count) || count < 1 || count > kSeedMax) throw fail(400, `count must be 1 to ${kSeedMax}`);
    const people = [...app.store.accounts.values()].filter((a) => !a.is_bot);
    const first = Math.max(-1, ...[...app.store.channels.values()].filter((c) => c.kind !== "dm").map((c) => c.position)) + 1;
    const now = Date.now();
    for (let i = 0; i < count; i++) {
        const c: Channel = {
            id: uuidv7(), kind: "text", name: `채널-${String(first + i).padStart(4, "0")}`, topic: null, position: first + i, is_private: false,
            org_unit_id: null, category_id: null, members: new Map(people.map((a) => [a.id, defaultMembership()])), deny_everyone: 0, overwrites: [],
            voice_mute_on_join: false,
        };
        app.store.channels.set(c.id, c);
        const author = people[i % people.length];
        const at = now - (i + 1) * 60_000;
        const m: Message = {
            id: uuidv7(at), channel_id: c.id, author_id: author?.id ?? null, author_name: author?.display_name ?? "seed", author_avatar: null, author_is_bot: false,
            content: `안녕하세요 ${i + 1}`, embeds: [], mentions: [], mention_everyone: false, mention_here: false, reply_to: null, attachments: [], p2p_files: [],
            created_at: at, edited_at: null, thread_id: null, also_in_channel: false, reactions: new Map(), buttons: [], deleted: null,
        };
        app.store.messages.set(m.id, m);
        announceChannel(app, c, new Set());
    }
    return { seeded: count };
}
