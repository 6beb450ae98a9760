// The media room's signalling without media: join answers, participant updates, publishing
// records, mute, removal with its reason, and what it refuses.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { WebSocket } from "ws";
import { AddTrackRequest, DisconnectReason, LeaveRequest, MuteTrackRequest, ParticipantInfo_State, SignalRequest, SignalResponse, TrackSource, TrackType } from "@livekit/protocol";
import { startSignedIn } from "./support/fixture.js";
import type { Fixture } from "./support/fixture.js";
import type { Client, Item } from "./support/client.js";
import { Ids } from "../src/seed.js";

let fx: Fixture;
let admin: Client;
let jiwoo: Client;
before(async () => ({ fx, admin, jiwoo } = await startSignedIn()));
after(() => fx.stop());

type Message = SignalResponse["message"];

class Signal {
    readonly got: Message[] = [];
    private wake: (() => void) | null = null;
    private constructor(readonly ws: WebSocket) {
        ws.on("message", (data: Buffer) => {
            this.got.push(SignalResponse.fromBinary(new Uint8Array(data)).message);
            this.wake?.();
        });
    }

    static open(url: string): Promise<Signal> {
        return new Promise((resolve, reject) => {
            const ws = new WebSocket(url);
            const s = new Signal(ws);
            ws.on("open", () => resolve(s));
            ws.on("unexpected-response", (_req, res) => reject(new Error(String(res.statusCode))));
            ws.on("error", reject);
        });
    }

    send(message: SignalRequest["message"]): void {
        this.ws.send(new SignalRequest({ message }).toBinary());
    }

    /** The next message (after `from`) that matches. */
    async next<C extends NonNullable<Message["case"]>>(kind: C, match: (v: Extract<Message, { case: C }>["value"]) => boolean = () => true, from = 0): Promise<Extract<Message, { case: C }>["value"]> {
        const deadline = Date.now() + 3000;
        for (;;) {
            const m = this.got.slice(from).find((x) => x.case === kind && match(x.value as never));
            if (m) return m.value as never;
            if (Date.now() > deadline) throw new Error(`no ${kind}; got ${this.got.map((x) => x.case).join(",")}`);
            await new Promise<void>((r) => {
                this.wake = r;
                setTimeout(r, 100);
            });
        }
    }
}

async function join(who: Client): Promise<{ url: string; token: string; signal: Signal }> {
    const a = (await who.sealed("POST", `/channels/${Ids.voice}/voice/join`)).json as { url: string; token: string };
    return { ...a, signal: await Signal.open(`${a.url}/rtc?access_token=${encodeURIComponent(a.token)}&auto_subscribe=0`) };
}

describe("media room", () => {
    test("join, publish, mute, removal: each member sees the others' records", async () => {
        const a = await join(admin);
        assert.match(a.url, /^ws:\/\/127\.0\.0\.1:\d+$/);
        const aJoin = await a.signal.next("join");
        assert.equal(aJoin.participant?.identity, Ids.admin);
        assert.equal(aJoin.subscriberPrimary, false);
        assert.deepEqual(aJoin.otherParticipants, []);

        const j = await join(jiwoo);
        const jJoin = await j.signal.next("join");
        assert.deepEqual(jJoin.otherParticipants.map((p) => p.identity), [Ids.admin]);
        await a.signal.next("update", (u) => u.participants.some((p) => p.identity === Ids.jiwoo && p.state === ParticipantInfo_State.ACTIVE));

        j.signal.send({ case: "addTrack", value: new AddTrackRequest({ cid: "mic-1", name: "microphone", type: TrackType.AUDIO, source: TrackSource.MICROPHONE }) });
        const published = await j.signal.next("trackPublished");
        assert.equal(published.cid, "mic-1");
        assert.match(published.track?.sid ?? "", /^TR_/);
        const sid = published.track!.sid;
        await a.signal.next("update", (u) => u.participants.some((p) => p.tracks.some((t) => t.sid === sid && !t.muted)));
        const seen = a.signal.got.length;
        j.signal.send({ case: "mute", value: new MuteTrackRequest({ sid, muted: true }) });
        await a.signal.next("update", (u) => u.participants.some((p) => p.tracks.some((t) => t.sid === sid && t.muted)), seen);

        j.signal.send({ case: "ping", value: 5n });
        assert.equal(typeof (await j.signal.next("pong")), "bigint");

        assert.equal((await admin.sealed("DELETE", `/channels/${Ids.voice}/voice/participants/${Ids.jiwoo}`)).status, 200);
        const leave = await j.signal.next("leave");
        assert.equal(leave.reason, DisconnectReason.PARTICIPANT_REMOVED);
        assert.equal(leave.canReconnect, false);
        await a.signal.next("update", (u) => u.participants.some((p) => p.identity === Ids.jiwoo && p.state === ParticipantInfo_State.DISCONNECTED));
        a.signal.ws.close();
    });

    test("leaving by the leave request or by a closed socket takes the member out of the channel for everyone", async () => {
        const watch = await admin.gateway();
        await watch.event("ready");
        const isMine = (i: Item, t: string) => i.kind === "event" && i.t === t && i.d.channel_id === Ids.voice && i.d.user_id === Ids.jiwoo;
        const inReady = async () => {
            const g = await jiwoo.gateway();
            const ready = await g.event("ready");
            g.close();
            return (ready.d.voice as { channel_id: string; user_id: string }[]).some((p) => p.channel_id === Ids.voice && p.user_id === Ids.jiwoo);
        };
        for (const end of ["leave request", "closed socket"]) {
            const from = watch.items.length;
            const j = await join(jiwoo);
            await j.signal.next("join");
            await watch.next((i) => isMine(i, "voice_join"), 3000, from);
            assert.equal(await inReady(), true, `${end}: listed in ready while inside`);
            if (end === "leave request") j.signal.send({ case: "leave", value: new LeaveRequest({}) });
            else j.signal.ws.close();
            await watch.next((i) => isMine(i, "voice_leave"), 3000, from);
            assert.equal(await inReady(), false, `${end}: gone from ready`);
        }
        watch.close();
    });

    test("refused: a foreign or altered token, the single-connection path; validation answers any page", async () => {
        const { url, token } = (await admin.sealed("POST", `/channels/${Ids.voice}/voice/join`)).json as { url: string; token: string };
        const forged = `${token.slice(0, -4)}AAAA`;
        await assert.rejects(Signal.open(`${url}/rtc?access_token=${encodeURIComponent(forged)}`), /401/);
        await assert.rejects(Signal.open(`${url}/rtc/v1?access_token=${encodeURIComponent(token)}`), /404/);
        const { refused } = await fx.control("POST", "/voice/media", { channel_id: Ids.voice });
        assert.deepEqual(refused.slice(-2), ["/rtc", "/rtc/v1"]);
        const http = url.replace(/^ws:/, "http:");
        const answers = await Promise.all([`/rtc/v1/validate?access_token=${token}`, `/rtc/validate?access_token=${token}`, `/rtc/validate?access_token=${forged}`].map((p) => fetch(`${http}${p}`)));
        assert.deepEqual(answers.map((r) => [r.status, r.headers.get("access-control-allow-origin")]), [[404, "*"], [200, "*"], [401, "*"]]);
        await admin.sealed("DELETE", `/channels/${Ids.voice}/voice/participants/${Ids.admin}`);
    });

    test("a microphone waiting for approval is left out of the grant until a moderator approves", async () => {
        await admin.sealed("PUT", `/channels/${Ids.voice}/voice/admission`, { enabled: false, mic_approval: true });
        const j = await join(jiwoo);
        const sources = (await j.signal.next("join")).participant?.permission?.canPublishSources ?? [];
        assert.ok(!sources.includes(TrackSource.MICROPHONE) && sources.includes(TrackSource.SCREEN_SHARE));
        const req = (await jiwoo.sealed("POST", `/channels/${Ids.voice}/voice/mic`)).json as { id: string };
        await fx.control("POST", "/voice/decide", { request_id: req.id, approve: true });
        await j.signal.next("update", (u) => u.participants.some((p) => p.identity === Ids.jiwoo && (p.permission?.canPublishSources.includes(TrackSource.MICROPHONE) ?? false)));
        j.signal.ws.close();
        await admin.sealed("PUT", `/channels/${Ids.voice}/voice/admission`, { enabled: false });
    });
});
