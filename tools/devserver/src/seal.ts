// Sealed bodies and frames: AES-256-GCM under a key derived per message by HKDF-SHA256 from the
// access token and a context naming the message's place (request, answer, numbered frame).
import { createCipheriv, createDecipheriv, hkdfSync, randomBytes } from "node:crypto";

/** Fixed words of the sealing contexts; each can be overridden to mirror the client's build. */
export interface SealConstants {
    label: string;
    requestTag: string;
    answerTag: string;
    streamTag: string;
    clientWord: string;
    serverWord: string;
}

export const kDefaultSealConstants: SealConstants = {
    label: "norvale-sealing-v1",
    requestTag: "call",
    answerTag: "reply",
    streamTag: "ws",
    clientWord: "client",
    serverWord: "server",
};

/** Environment variables that override the constants, named like the client's build settings. */
export const kSealEnv: Record<keyof SealConstants, string> = {
    label: "QZ_SEAL_LABEL",
    requestTag: "QZ_SEAL_REQUEST_TAG",
    answerTag: "QZ_SEAL_ANSWER_TAG",
    streamTag: "QZ_SEAL_STREAM_TAG",
    clientWord: "QZ_SEAL_CLIENT_WORD",
    serverWord: "QZ_SEAL_SERVER_WORD",
};

export function sealConstantsFromEnv(env: NodeJS.ProcessEnv = process.env): SealConstants {
    const out = { ...kDefaultSealConstants };
    for (const key of Object.keys(kSealEnv) as (keyof SealConstants)[]) {
        const value = env[kSealEnv[key]];
        if (value !== undefined && value !== "") out[key] = value;
    }
    return out;
}

let active: SealConstants = sealConstantsFromEnv();

/** Replaces the constants in use (tests); returns the previous ones. */
export function setSealConstants(c: SealConstants): SealConstants {
    const previous = active;
    active = c;
    return previous;
}

export const kMagic = Buffer.from("QV01", "ascii");
const kSaltLen = 32;
const kNonceLen = 12;
const kTagLen = 16;
/** Magic, salt, nonce and tag: the size of a sealed empty plaintext. */
export const kOverhead = kMagic.length + kSaltLen + kNonceLen + kTagLen;
export const kSealedContentType = "application/vnd.norvale.sealed-v1";

function deriveKey(secret: Buffer, salt: Buffer, context: string): Buffer {
    const info = Buffer.concat([Buffer.from(active.label, "utf8"), Buffer.from(context, "utf8")]);
    return Buffer.from(hkdfSync("sha256", secret, salt, info, 32));
}

/** Seals `plain` under `secret` and `context`; null when the secret is empty. */
export function seal(secret: Buffer, context: string, plain: Buffer, random: Buffer = randomBytes(kSaltLen + kNonceLen)): Buffer | null {
    if (secret.length === 0 || random.length !== kSaltLen + kNonceLen) return null;
    const salt = random.subarray(0, kSaltLen);
    const nonce = random.subarray(kSaltLen);
    const cipher = createCipheriv("aes-256-gcm", deriveKey(secret, salt, context), nonce);
    cipher.setAAD(Buffer.from(context, "utf8"));
    const body = Buffer.concat([cipher.update(plain), cipher.final()]);
    return Buffer.concat([kMagic, salt, nonce, body, cipher.getAuthTag()]);
}

/** Opens a sealed body; null on any failure (short, foreign, wrong key or context, damage). */
export function open(secret: Buffer, context: string, sealed: Buffer): Buffer | null {
    if (sealed.length < kOverhead || !sealed.subarray(0, 4).equals(kMagic) || secret.length === 0) return null;
    const salt = sealed.subarray(4, 4 + kSaltLen);
    const nonce = sealed.subarray(4 + kSaltLen, 4 + kSaltLen + kNonceLen);
    const body = sealed.subarray(4 + kSaltLen + kNonceLen, sealed.length - kTagLen);
    const tag = sealed.subarray(sealed.length - kTagLen);
    try {
        const decipher = createDecipheriv("aes-256-gcm", deriveKey(secret, salt, context), nonce);
        decipher.setAAD(Buffer.from(context, "utf8"));
        decipher.setAuthTag(tag);
        return Buffer.concat([decipher.update(body), decipher.final()]);
    } catch {
        return null;
    }
}

/** Context of one HTTP request: tag, nonce, method and the request target from its path on. */
export function httpContext(method: string, target: string, nonce: string): string {
    return `${active.requestTag}/${nonce}/${method}/${target}`;
}

/** Context of the answer to a request, bound to its status code. */
export function answerContext(status: number, requestContext: string): string {
    return `${active.answerTag}/${status}/${requestContext}`;
}

const kMaxCounter = 0xffff_ffff_ffff_ffffn;

/** Sealing state of one direction of one WebSocket stream; frames are numbered from 1. */
export class Frames {
    private counter = 0n;
    private readonly prefix: string;

    constructor(private readonly secret: Buffer, streamId: string, serverDirection: boolean) {
        const word = serverDirection ? active.serverWord : active.clientWord;
        this.prefix = `${active.streamTag}/${streamId}/${word}`;
    }

    private next(): string | null {
        if (this.counter === kMaxCounter) return null;
        this.counter += 1n;
        return `${this.prefix}/${this.counter}`;
    }

    encode(plain: Buffer): Buffer | null {
        const context = this.next();
        return context === null ? null : seal(this.secret, context, plain);
    }

    decode(frame: Buffer): Buffer | null {
        const context = this.next();
        return context === null ? null : open(this.secret, context, frame);
    }

    /** Test hook: puts the counter at a given value. */
    setCounter(value: bigint): void {
        this.counter = value;
    }
}

export function sealConstants(): SealConstants {
    return active;
}
