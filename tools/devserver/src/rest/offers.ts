// Files offered peer to peer: the server only knows them as entries of the owner's messages, and
// withdrawing one is final (a second withdrawal, like an unknown offer, is "not found").
import { noContent, notFound } from "../http.js";
import type { Route } from "../http.js";
import { parseUuid } from "../ids.js";
import { me, uuidParam } from "./common.js";
import type { App } from "./common.js";

function offeredBy(app: App, owner: string, offer: string): boolean {
    for (const m of app.store.messages.values()) {
        if (m.author_id !== owner) continue;
        for (const f of m.p2p_files) {
            if (typeof f === "object" && f !== null && parseUuid((f as Record<string, unknown>)["offer_id"]) === offer) return true;
        }
    }
    return false;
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
    ];
}
