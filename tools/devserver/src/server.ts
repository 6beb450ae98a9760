// Puts the dev server together: TLS on loopback (IPv4 and, when available, IPv6 on the same
// port), the REST routes, the gateway and the control API.
import { createServer } from "node:https";
import type { Server } from "node:https";
import type { AddressInfo } from "node:net";
import { homedir } from "node:os";
import { Api } from "./http.js";
import { Gateway } from "./gateway.js";
import { Relay } from "./relay.js";
import { Control, Recorder } from "./control.js";
import { DownloadShaper } from "./shaping.js";
import { Updates } from "./updates.js";
import { seedStore } from "./seed.js";
import { makeCertificate, publishCertificate } from "./tls.js";
import { QrLogins } from "./qr_logins.js";
import { Preferences } from "./preferences.js";
import { authRoutes } from "./rest/auth.js";
import { userRoutes } from "./rest/users.js";
import { channelRoutes } from "./rest/channels.js";
import { messageRoutes } from "./rest/messages.js";
import { attachmentRoutes } from "./rest/attachments.js";
import { threadFileRoutes } from "./rest/threads_files.js";
import { personalRoutes } from "./rest/personal.js";
import { offerRoutes } from "./rest/offers.js";
import { webhookRoutes } from "./rest/webhooks.js";
import { overwriteRoutes } from "./rest/overwrites.js";
import { adminRoutes } from "./rest/admin.js";
import { organisationRoutes } from "./rest/organisation.js";
import { voiceRoutes } from "./rest/voice.js";
import { channelAdminRoutes } from "./rest/channel_admin.js";
import { moderationRoutes } from "./rest/moderation.js";
import { channelHookRoutes } from "./rest/channel_hooks.js";
import { appRoutes } from "./rest/apps.js";
import { workRoutes } from "./rest/work.js";
import { conversationRoutes } from "./rest/conversation.js";
import { findingRoutes } from "./rest/finding.js";
import { sidebarRoutes } from "./rest/sidebar.js";
import type { App } from "./rest/common.js";
import { preferenceRoutes } from "./rest/preferences.js";
import { ServicePages } from "./pages.js";
import { MediaRooms } from "./media/rooms.js";

export interface StartOptions {
    port: number;
    controlPort?: number;
    home?: string;
}

export interface Running {
    port: number;
    control: string;
    certificate: string;
    app: App;
    close(): Promise<void>;
}

function listen(server: Server, port: number, host: string): Promise<number> {
    return new Promise((resolve, reject) => {
        const onError = (e: Error) => reject(e);
        server.once("error", onError);
        server.listen(port, host, () => {
            server.off("error", onError);
            resolve((server.address() as AddressInfo).port);
        });
    });
}

export async function start(options: StartOptions): Promise<Running> {
    const store = seedStore();
    const recorder = new Recorder();
    const gateway = new Gateway(store, recorder);
    const relay = new Relay(store);
    const media = new MediaRooms();
    await media.listen();
    const app: App = { store, gateway, qr: new QrLogins(), prefs: new Preferences(), shaper: new DownloadShaper(), media };
    const api = new Api(store, recorder);
    const updates = new Updates(recorder);
    api.add(sidebarRoutes(app));
    api.add([...authRoutes(app), ...userRoutes(app), ...channelRoutes(app), ...messageRoutes(app), ...attachmentRoutes(app), ...offerRoutes(app),
        ...personalRoutes(app), ...webhookRoutes(app), ...overwriteRoutes(app), ...adminRoutes(app), ...organisationRoutes(app),
        ...preferenceRoutes(app, app.prefs), ...channelAdminRoutes(app), ...moderationRoutes(app), ...channelHookRoutes(app), ...appRoutes(app),
        ...voiceRoutes(app), ...workRoutes(app)]);
    api.add(conversationRoutes(app));
    api.add(findingRoutes(app));
    api.add(threadFileRoutes(app));
    const pages = new ServicePages();

    const tls = makeCertificate();
    const servers: Server[] = [];
    const make = (): Server => {
        const s = createServer({ key: tls.key, cert: tls.cert }, (req, res) => {
            if (updates.handles(req)) return updates.handle(req, res);
            if (pages.handles(req)) return pages.handle(req, res);
            api.handle(req, res).catch((e: unknown) => {
                console.error("devserver: request failed:", e);
                res.destroy();
            });
        });
        s.on("upgrade", (req, socket, head) => {
            if (relay.handles(req)) relay.handleUpgrade(req, socket, head);
            else gateway.handleUpgrade(req, socket, head);
        });
        servers.push(s);
        return s;
    };
    const port = await listen(make(), options.port, "127.0.0.1");
    // "localhost" may resolve to ::1 first; serve it too when the machine has IPv6 loopback.
    const v6 = make();
    await listen(v6, port, "::1").catch(() => servers.pop());

    const certificate = publishCertificate(tls.der, port, options.home ?? homedir());
    const control = new Control(app, recorder, updates, relay);
    const controlUrl = await control.listen(options.controlPort ?? 0);
    return {
        port, control: controlUrl, certificate, app,
        close: async () => {
            gateway.close();
            relay.close();
            media.close();
            control.close();
            await Promise.all(servers.map((s) => new Promise<void>((resolve) => {
                s.close(() => resolve());
                s.closeAllConnections();
            })));
        },
    };
}
