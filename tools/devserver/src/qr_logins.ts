// Pending QR sign-ins: the sign-in screen starts and polls one, a phone approves it.
import { randomBytes, randomInt } from "node:crypto";
import { ApiError } from "./http.js";
import { Text } from "./texts.js";

/** How long a QR code can be approved and polled. */
const kQrLifetimeMs = 120_000;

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
