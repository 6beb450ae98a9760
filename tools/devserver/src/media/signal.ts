// Access tokens for the media room and the protocol records its signalling sends.
import { randomBytes } from "node:crypto";
import { AccessToken, TokenVerifier } from "livekit-server-sdk";
import { ParticipantInfo, ParticipantInfo_State, ParticipantPermission, SignalResponse, TrackSource } from "@livekit/protocol";

export type SourceName = "camera" | "microphone" | "screen_share" | "screen_share_audio";

export const kAllSources: SourceName[] = ["camera", "microphone", "screen_share", "screen_share_audio"];

const kSourceNumber: Record<SourceName, TrackSource> = {
    camera: TrackSource.CAMERA,
    microphone: TrackSource.MICROPHONE,
    screen_share: TrackSource.SCREEN_SHARE,
    screen_share_audio: TrackSource.SCREEN_SHARE_AUDIO,
};

export function sourceNumbers(names: readonly string[]): TrackSource[] {
    return names.flatMap((n) => (n in kSourceNumber ? [kSourceNumber[n as SourceName]] : []));
}

export interface Grant {
    room: string;
    identity: string;
    name: string;
    sources: SourceName[];
}

/** Mints and checks room tokens with a key pair made for this run only. */
export class RoomKeys {
    private readonly key = `dev${randomBytes(6).toString("hex")}`;
    private readonly secret = randomBytes(32).toString("base64url");

    async mint(g: Grant): Promise<string> {
        // Each join gets its own token even within the same second.
        const at = new AccessToken(this.key, this.secret, { identity: g.identity, name: g.name, ttl: "6h", attributes: { join: randomBytes(8).toString("hex") } });
        at.addGrant({ roomJoin: true, room: g.room, canSubscribe: true, canPublish: true, canPublishData: true, canPublishSources: sourceNumbers(g.sources) as never });
        return at.toJwt();
    }

    /** The grant a token carries, or null when it is not one of ours or has expired. */
    async verify(token: string): Promise<Grant | null> {
        try {
            const claims = await new TokenVerifier(this.key, this.secret).verify(token);
            const room = claims.video?.room;
            if (!claims.video?.roomJoin || !room || !claims.sub) return null;
            const sources = (claims.video.canPublishSources ?? kAllSources) as string[];
            return { room, identity: claims.sub, name: claims.name ?? claims.sub, sources: kAllSources.filter((s) => sources.includes(s)) };
        } catch {
            return null;
        }
    }
}

export function permission(sources: SourceName[]): ParticipantPermission {
    return new ParticipantPermission({
        canSubscribe: true,
        canPublish: sources.length > 0,
        canPublishData: true,
        canPublishSources: sourceNumbers(sources),
    });
}

export function disconnectedInfo(info: ParticipantInfo): ParticipantInfo {
    return new ParticipantInfo({ ...info, state: ParticipantInfo_State.DISCONNECTED, version: info.version + 1 });
}

export function response(message: SignalResponse["message"]): Uint8Array {
    return new SignalResponse({ message }).toBinary();
}

export function newSid(prefix: string): string {
    return `${prefix}_${randomBytes(9).toString("base64url").replace(/[-_]/g, "x")}`;
}
