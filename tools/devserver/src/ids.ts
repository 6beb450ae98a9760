// Identifiers and instants as they travel: lower-case hyphenated UUIDs, UTC date-times with "Z".
import { randomBytes } from "node:crypto";

let lastMs = 0;
let sequence = 0;

/** Time-ordered (version 7) UUID; ids made later compare greater as text, which the client relies on. */
export function uuidv7(ms: number = Date.now()): string {
    if (ms <= lastMs) {
        ms = lastMs;
        sequence += 1;
    } else {
        lastMs = ms;
        sequence = 0;
    }
    const bytes = randomBytes(16);
    bytes.writeUIntBE(ms, 0, 6);
    // The 12-bit sequence keeps ids of one millisecond in creation order.
    bytes[6] = 0x70 | ((sequence >> 8) & 0x0f);
    bytes[7] = sequence & 0xff;
    bytes[8] = 0x80 | (bytes[8]! & 0x3f);
    return formatUuid(bytes);
}

export function formatUuid(bytes: Buffer): string {
    const h = bytes.toString("hex");
    return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

const kUuidText = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;
const kUuidPlain = /^[0-9a-f]{32}$/;

/** Reads a UUID in hyphenated, plain, braced or URN form; null when it is none. */
export function parseUuid(text: unknown): string | null {
    if (typeof text !== "string") return null;
    let t = text.toLowerCase();
    if (t.startsWith("urn:uuid:")) t = t.slice(9);
    else if (t.startsWith("{") && t.endsWith("}")) t = t.slice(1, -1);
    if (kUuidText.test(t)) return t;
    if (kUuidPlain.test(t)) return formatUuid(Buffer.from(t, "hex"));
    return null;
}

/** UTC date-time with a fraction only when the instant has one (milliseconds here). */
export function formatInstant(ms: number): string {
    return new Date(ms).toISOString().replace(".000Z", "Z");
}
