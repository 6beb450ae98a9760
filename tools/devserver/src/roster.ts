// The gateway's binary payloads: the gzip roster sent before "ready" and presence batches.
import { gzipSync } from "node:zlib";
import type { Json } from "./json.js";

export const kRosterMagic = Buffer.from("QZR1", "ascii");
export const kPresenceMagic = Buffer.from("QZP1", "ascii");

/** Presence state byte of one roster entry. */
export const enum RosterState {
    Offline = 0,
    Online = 1,
    Away = 2,
}

/** "QZR1", the member count (u32 little-endian), one state byte per member, then gzip JSON. */
export function encodeRoster(members: Json[], states: RosterState[]): Buffer {
    if (members.length !== states.length) throw new Error("roster: one state per member");
    const head = Buffer.alloc(8);
    kRosterMagic.copy(head, 0);
    head.writeUInt32LE(members.length, 4);
    return Buffer.concat([head, Buffer.from(states), gzipSync(Buffer.from(JSON.stringify(members), "utf8"))]);
}

/** "QZP1" followed by a JSON array of [user id, online] pairs. */
export function encodePresenceBatch(pairs: [string, boolean][]): Buffer {
    return Buffer.concat([kPresenceMagic, Buffer.from(JSON.stringify(pairs), "utf8")]);
}
