// Files offered peer to peer: the server only knows them as entries of the owner's messages.
// Withdrawing one is final (a second withdrawal, like an unknown offer, is "not found"); a
// withdrawn offer can be restarted by its owner under a new id in the same message.
import { ApiError, badRequest, noContent, notFound, objectBody, ok } from "../http.js";
import { Text } from "../texts.js";
import type { Route } from "../http.js";
import { parseUuid } from "../ids.js";
import type { Message } from "../model.js";
import { messageRecord } from "../records.js";
import { channelMessage, me, requiredString, uuidParam, visibleChannel } from "./common.js";
import type { App } from "./common.js";
import { announce } from "./messages.js";

type Entry = Record<string, unknown>;

function entryOf(m: Message, offer: string): Entry | null {
    for (const f of m.p2p_files) {
        if (typeof f === "object" && f !== null && parseUuid((f as Entry)["offer_id"]) === offer) return f as Entry;
    }
    return null;
}

function offeredBy(app: App, owner: string, offer: string): boolean {
    for (const m of app.store.messages.values()) {
        if (m.author_id === owner && entryOf(m, offer) !== null) return true;
    }
    return false;
}

function requiredUuid(body: Record<string, unknown>, key: string): string {
    const id = parseUuid(body[key]);
    if (id === null) throw badRequest();
    return id;
}

export function offerRoutes(app: App): Route[] {
    return [
        {
            method: "DELETE", pattern: "/p2p-offers/{offer}", mode: "sealed", auth: true,
            handler: (ctx) => {
                const offer = uuidParam(ctx, "offer");
                if (app.store.withdrawnOffers.has(offer) || !offeredBy(app, me(ctx).id, offer)) throw notFound();
                app.store.withdrawnOffers.add(offer);
                return noContent();
            },
        },
        {
            // The owner's server copy of his own offer: an upload of his in the offer's channel
            // that no message holds yet joins the offer's message.
            method: "POST", pattern: "/p2p-offers/{offer}/cloud", mode: "sealed", auth: true,
            handler: (ctx) => {
                const offer = uuidParam(ctx, "offer");
                const body = objectBody(ctx);
                const attachmentId = parseUuid(body["attachment_id"]);
                const who = me(ctx);
                let m: Message | null = null;
                let entry: Entry | null = null;
                if (!app.store.withdrawnOffers.has(offer)) {
                    for (const candidate of app.store.messages.values()) {
                        if (candidate.author_id !== who.id || candidate.deleted !== null) continue;
                        entry = entryOf(candidate, offer);
                        if (entry !== null) { m = candidate; break; }
                    }
                }
                if (m === null || entry === null) throw notFound();
                const c = visibleChannel(app, who, m.channel_id);
                const att = attachmentId === null ? undefined : app.store.attachments.get(attachmentId);
                if (!att || att.channel_id !== m.channel_id || att.uploader_id !== who.id || att.message_id !== null) {
                    throw new ApiError(400, "bad_attachment", Text.badAttachment);
                }
                att.message_id = m.id;
                m.attachments.push(att.id);
                entry["cloud_attachment_id"] = att.id;
                announce(app, c, "message_update", m);
                return ok(messageRecord(app.store, m));
            },
        },
        {
            // Only the owner, only in the message that carries the offer; the entry takes the new
            // id and is offered again.
            method: "POST", pattern: "/p2p-offers/{offer}/restart", mode: "sealed", auth: true,
            handler: (ctx) => {
                const offer = uuidParam(ctx, "offer");
                const body = objectBody(ctx);
                const channelId = requiredUuid(body, "channel_id");
                const messageId = requiredUuid(body, "message_id");
                const newOffer = requiredUuid(body, "new_offer_id");
                const filename = requiredString(body, "filename");
                const size = body["size"];
                if (typeof size !== "number" || !Number.isSafeInteger(size) || size < 0) throw badRequest();
                const who = me(ctx);
                const c = visibleChannel(app, who, channelId);
                const m = channelMessage(app, c, messageId);
                const entry = m.author_id === who.id && m.deleted === null ? entryOf(m, offer) : null;
                if (entry === null) throw notFound();
                if (entry["filename"] !== filename || entry["size"] !== size) throw badRequest();
                if (newOffer === offer || app.store.withdrawnOffers.has(newOffer) || offeredBy(app, who.id, newOffer)) throw badRequest();
                entry["offer_id"] = newOffer;
                entry["withdrawn"] = false;
                announce(app, c, "message_update", m);
                return ok(messageRecord(app.store, m));
            },
        },
    ];
}
