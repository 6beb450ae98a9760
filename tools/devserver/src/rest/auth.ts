// Sign-in: password (with the one-time-code and password-change steps), QR sign-in, sign-out.
import { randomBytes, randomInt, timingSafeEqual } from "node:crypto";
import { ApiError, noContent, objectBody, ok } from "../http.js";
import type { Route } from "../http.js";
import type { Account } from "../model.js";
import { meRecord } from "../records.js";
import type { Json } from "../records.js";
import { Text } from "../texts.js";
import { me, optionalString, requiredString } from "./common.js";
import type { App } from "./common.js";

/** How long a QR code can be approved and polled. */
const kQrLifetimeMs = 120_000;
/** Shortest new password accepted by the password-change step. */
const kMinPasswordLength = 8;

interface QrLogin {
    number: string;
    created: number;
    approvedBy: string | null;
}

/** Pending QR sign-ins by poll key; a phone (here: the control API) approves them. */
export class QrLogins {
    private readonly pending = new Map<string, QrLogin>();

    start(): { poll_key: string; number: string } {
        const poll_key = randomBytes(24).toString("base64url");
        const number = String(randomInt(0, 100)).padStart(2, "0");
        this.pending.set(poll_key, { number, created: Date.now(), approvedBy: null });
        return { poll_key, number };
    }

    approve(pollKey: string, userId: string): boolean {
        const q = this.pending.get(pollKey);
        if (!q || Date.now() - q.created > kQrLifetimeMs) return false;
        q.approvedBy = userId;
        return true;
    }

    /** The approving user once approved (the key is then used up), null while pending. */
    poll(pollKey: string): string | null {
        const q = this.pending.get(pollKey);
        if (!q) throw new ApiError(404, "qr_unknown", Text.qrUnknown);
        if (Date.now() - q.created > kQrLifetimeMs) {
            this.pending.delete(pollKey);
            throw new ApiError(410, "qr_expired", Text.qrExpired);
        }
        if (q.approvedBy === null) return null;
        this.pending.delete(pollKey);
        return q.approvedBy;
    }

    keys(): string[] {
        return [...this.pending.keys()];
    }
}

function sameText(a: string, b: string): boolean {
    const x = Buffer.from(a, "utf8");
    const y = Buffer.from(b, "utf8");
    return x.length === y.length && timingSafeEqual(x, y);
}

function loginResponse(app: App, account: Account): Json {
    const session = app.store.openSession(account.id);
    return { token: session.token, me: meRecord(app.store, account) };
}

// A picture the interface can show directly; it carries the confirmation number, not a scannable code.
function qrImage(number: string): string {
    const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 200 200">` +
        `<rect width="200" height="200" fill="#fff"/><rect x="10" y="10" width="50" height="50" fill="#000"/>` +
        `<rect x="140" y="10" width="50" height="50" fill="#000"/><rect x="10" y="140" width="50" height="50" fill="#000"/>` +
        `<text x="100" y="115" font-size="40" text-anchor="middle" font-family="monospace">${number}</text></svg>`;
    return `data:image/svg+xml;base64,${Buffer.from(svg, "utf8").toString("base64")}`;
}

export function authRoutes(app: App): Route[] {
    return [
        {
            method: "POST", pattern: "/auth/login", mode: "open", auth: false,
            handler: (ctx) => {
                const body = objectBody(ctx);
                const login = requiredString(body, "login");
                const password = requiredString(body, "password");
                const otp = optionalString(body, "otp");
                const newPassword = optionalString(body, "new_password");
                const account = app.store.accountByLogin(login);
                if (!account || account.is_bot || !sameText(account.password, password)) {
                    throw new ApiError(401, "invalid_credentials", Text.badCredentials);
                }
                if (account.is_disabled) throw new ApiError(403, "account_disabled", Text.disabled);
                if (account.otp !== null) {
                    if (otp === null) throw new ApiError(401, "otp_required", Text.otpRequired);
                    if (!sameText(account.otp, otp)) throw new ApiError(401, "otp_invalid", Text.otpWrong);
                }
                if (account.must_change_password) {
                    if (newPassword === null) throw new ApiError(403, "password_change_required", Text.passwordChangeRequired);
                    if ([...newPassword].length < kMinPasswordLength) throw new ApiError(400, "weak_password", Text.passwordTooShort);
                    account.password = newPassword;
                    account.must_change_password = false;
                }
                return ok(loginResponse(app, account));
            },
        },
        {
            method: "POST", pattern: "/auth/qr/start", mode: "open", auth: false,
            handler: () => {
                const { poll_key, number } = app.qr.start();
                return ok({ image: qrImage(number), poll_key, number });
            },
        },
        {
            method: "POST", pattern: "/auth/qr/poll", mode: "open", auth: false,
            handler: (ctx) => {
                const userId = app.qr.poll(requiredString(objectBody(ctx), "poll_key"));
                if (userId === null) return ok(null);
                const account = app.store.accounts.get(userId);
                if (!account || account.is_disabled) throw new ApiError(403, "account_disabled", Text.disabled);
                return ok(loginResponse(app, account));
            },
        },
        {
            method: "POST", pattern: "/auth/logout", mode: "sealed", auth: true,
            handler: (ctx) => {
                me(ctx);
                app.store.sessions.delete(ctx.token!);
                app.gateway.closeToken(ctx.token!);
                return noContent();
            },
        },
    ];
}
