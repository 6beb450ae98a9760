// Permission bits as the client tests them; values stay below 2^53 so plain numbers carry them.
export const Perm = {
    ADMINISTRATOR: 1,
    MANAGE_CHANNELS: 2,
    MANAGE_ROLES: 4,
    MANAGE_USERS: 8,
    MANAGE_WEBHOOKS: 16,
    MANAGE_MESSAGES: 32,
    MANAGE_GROUPS: 64,
    MANAGE_ORG: 128,
    MANAGE_APPS: 256,
    MANAGE_SERVER: 512,
    VIEW_CHANNEL: 1024,
    SEND_MESSAGES: 2048,
    MENTION_EVERYONE: 4096,
    ATTACH_FILES: 8192,
    ADD_REACTIONS: 16384,
    SEND_IN_THREADS: 32768,
    SHARE_P2P: 65536,
    USE_APPS: 2 ** 17,
    MANAGE_APPROVAL_FORMS: 2 ** 18,
    MANAGE_LEAVE: 2 ** 19,
    CONNECT: 2 ** 20,
    SPEAK: 2 ** 21,
    VIDEO: 2 ** 22,
    SCREEN_SHARE: 2 ** 23,
    CREATE_CHANNELS: 2 ** 24,
    CREATE_PRIVATE_CHANNELS: 2 ** 25,
    START_DMS: 2 ** 26,
    USE_AI: 2 ** 27,
    MANAGE_KNOWLEDGE: 2 ** 28,
    VIEW_AI_USAGE: 2 ** 29,
    MANAGE_NOTICES: 2 ** 30,
    CREATE_PRIVATE_VOICE: 2 ** 31,
    APPEAR_OFFLINE: 2 ** 32,
    USE_MCP: 2 ** 33,
    CREATE_APPS: 2 ** 34,
} as const;

export type PermName = keyof typeof Perm;

/** Every assigned bit (0 to 34): what an administrator holds everywhere. */
export const kAllPermissions = 2 ** 35 - 1;

/** A set as a client sent it (any u64), cut down to the assigned bits. */
export function assigned(set: bigint): number {
    return Number(set & BigInt(kAllPermissions));
}

// Bitwise operators work on 32 bits in JavaScript, so sets are combined as BigInt.
export function has(set: number, bits: number): boolean {
    return (BigInt(set) & BigInt(bits)) === BigInt(bits);
}

export function union(a: number, b: number): number {
    return Number(BigInt(a) | BigInt(b));
}

export function without(a: number, b: number): number {
    return Number(BigInt(a) & ~BigInt(b));
}
