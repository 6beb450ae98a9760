// Sign-in: password (with the one-time-code and password-change steps), QR sign-in, sign-out.
import { timingSafeEqual } from "node:crypto";
import { ApiError, noContent, objectBody, ok } from "../http.js";
import type { Route } from "../http.js";
import type { Account } from "../model.js";
import { meRecord } from "../records.js";
import type { Json } from "../json.js";
import { Text } from "../texts.js";
import { me, optionalString, requiredString } from "./common.js";
import type { App } from "./common.js";

/** Shortest new password accepted by the password-change step. */
const kMinPasswordLength = 8;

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
