// The signed-in user's own record and the client configuration.
import { ok } from "../http.js";
import type { Route } from "../http.js";
import { meRecord, readStateRecord } from "../records.js";
import { me } from "./common.js";
import type { App } from "./common.js";

export function userRoutes(app: App): Route[] {
    return [
        { method: "GET", pattern: "/users/@me", mode: "sealed", auth: true, handler: (ctx) => ok(meRecord(app.store, me(ctx))) },
        {
            method: "GET", pattern: "/client-config", mode: "sealed", auth: true,
            handler: () => ok({
                max_upload_bytes: app.store.maxUploadBytes,
                ice_servers: app.store.iceServers,
                p2p_relay: app.store.p2pRelay,
                p2p_relay_max_mb: app.store.p2pRelayMaxMb,
                p2p_restart: app.store.p2pRestart,
            }),
        },
        {
            method: "GET", pattern: "/users/@me/unread", mode: "sealed", auth: true,
            handler: (ctx) => ok({
                reads: app.store.visibleChannels(me(ctx)).map((c) => readStateRecord(app.store, c)),
                thread_badges: {},
            }),
        },
    ];
}
