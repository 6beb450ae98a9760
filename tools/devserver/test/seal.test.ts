import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { answerContext, Frames, httpContext, kOverhead, open, seal, sealConstantsFromEnv, setSealConstants } from "../src/seal.js";

const here = dirname(fileURLToPath(import.meta.url));
const source = join(here, "..", "..", "test");
const python = "/usr/bin/python3";
const secret = Buffer.from("token-abc", "utf8");
const ctx = httpContext("GET", "/api/v1/users/@me", "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b");

test("empty plaintext seals to 64 bytes and opens; two seals differ", () => {
    const a = seal(secret, ctx, Buffer.alloc(0))!;
    const b = seal(secret, ctx, Buffer.alloc(0))!;
    assert.equal(a.length, 64);
    assert.equal(kOverhead, 64);
    assert.notDeepEqual(a, b);
    assert.deepEqual(open(secret, ctx, a), Buffer.alloc(0));
    assert.deepEqual(open(secret, ctx, b), Buffer.alloc(0));
});

test("contexts: request and answer forms", () => {
    assert.equal(ctx, "call/0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b/GET//api/v1/users/@me");
    assert.equal(answerContext(403, ctx), `reply/403/${ctx}`);
});

test("constants follow the environment, so a build with other words can be mirrored", () => {
    const other = sealConstantsFromEnv({ QZ_SEAL_LABEL: "other-sealing-v9!", QZ_SEAL_REQUEST_TAG: "ask", QZ_SEAL_SERVER_WORD: "remote" });
    assert.deepEqual(other, { label: "other-sealing-v9!", requestTag: "ask", answerTag: "reply", streamTag: "ws", clientWord: "client", serverWord: "remote" });
    const sealedDefault = seal(secret, "ctx", Buffer.from("x"))!;
    const previous = setSealConstants(other);
    try {
        assert.equal(httpContext("GET", "/p", "n"), "ask/n/GET//p");
        assert.equal(open(secret, "ctx", sealedDefault), null, "the label enters the key");
        assert.deepEqual(new Frames(secret, "k", true).decode(seal(secret, "ws/k/remote/1", Buffer.from("y"))!), Buffer.from("y"));
    } finally {
        setSealConstants(previous);
    }
});

test("refusals: short, foreign magic, empty secret, other context, any damaged byte", () => {
    const plain = Buffer.from('{"a":1}');
    const body = seal(secret, ctx, plain)!;
    assert.equal(seal(Buffer.alloc(0), ctx, plain), null);
    assert.equal(open(secret, ctx, body.subarray(0, 63)), null);
    assert.equal(open(Buffer.alloc(0), ctx, body), null);
    assert.equal(open(secret, ctx.replace("GET", "PUT"), body), null);
    assert.equal(open(secret, answerContext(400, ctx), seal(secret, answerContext(403, ctx), plain)!), null);
    for (let i = 0; i < body.length; i++) {
        for (const bit of [0x01, 0x80]) {
            const damaged = Buffer.from(body);
            damaged[i]! ^= bit;
            assert.equal(open(secret, ctx, damaged), null, `byte ${i} bit ${bit}`);
        }
    }
});

test("frames are numbered from 1 per direction; a failed frame uses up its number", () => {
    const client = new Frames(secret, "key==", false);
    const server = new Frames(secret, "key==", true);
    const first = client.encode(Buffer.from("one"))!;
    assert.deepEqual(open(secret, "ws/key==/client/1", first), Buffer.from("one"));
    assert.deepEqual(server.decode(seal(secret, "ws/key==/server/1", Buffer.from("x"))!), Buffer.from("x"));
    const replay = seal(secret, "ws/key==/server/2", Buffer.from("y"))!;
    assert.equal(server.decode(Buffer.from("garbage")), null);
    assert.equal(server.decode(replay), null, "frame 2 was used up by the failure");
    assert.deepEqual(server.decode(seal(secret, "ws/key==/server/4", Buffer.from("z"))!), Buffer.from("z"));
});

test("frames: the last counter value is usable once, then every call fails", () => {
    const f = new Frames(secret, "k", false);
    f.setCounter(0xffff_ffff_ffff_fffen);
    const last = f.encode(Buffer.from("end"))!;
    assert.deepEqual(open(secret, "ws/k/client/18446744073709551615", last), Buffer.from("end"));
    assert.equal(f.encode(Buffer.from("more")), null);
    assert.equal(f.decode(last), null);
});

interface Vector {
    secret: Buffer;
    context: string;
    plain: Buffer;
    sealed: Buffer;
}

function checkVectors(vectors: Vector[]): void {
    for (const v of vectors) {
        assert.deepEqual(open(v.secret, v.context, Buffer.from(v.sealed)), v.plain, v.context);
        // Same salt and nonce must give the same bytes: key derivation and encryption agree exactly.
        assert.deepEqual(seal(v.secret, v.context, v.plain, v.sealed.subarray(4, 48)), v.sealed, v.context);
    }
}

const hasPython = existsSync(python) && (() => {
    try {
        execFileSync(python, ["-c", "import cryptography"], { stdio: "ignore" });
        return true;
    } catch {
        return false;
    }
})();

test("independent implementation: its vectors open here and ours open there", { skip: !hasPython && "no python3-cryptography" }, () => {
    const script = join(source, "seal_vectors.py");
    const made = JSON.parse(execFileSync(python, [script, "make"]).toString()) as { vectors: Record<string, string>[] };
    const vectors = made.vectors.map((v) => ({
        secret: Buffer.from(v["secret_hex"]!, "hex"), context: v["context"]!,
        plain: Buffer.from(v["plaintext_hex"]!, "hex"), sealed: Buffer.from(v["sealed_hex"]!, "hex"),
    }));
    assert.ok(vectors.length >= 5);
    checkVectors(vectors);
    const ours = vectors.map((v) => ({ secret_hex: v.secret.toString("hex"), context: v.context, sealed_hex: seal(v.secret, v.context, v.plain)!.toString("hex") }));
    ours.push({ ...ours[1]!, context: ours[1]!.context + "x" });
    const opened = JSON.parse(execFileSync(python, [script, "open"], { input: JSON.stringify(ours) }).toString()) as (string | null)[];
    assert.deepEqual(opened, [...vectors.map((v) => v.plain.toString("hex")), null]);
});

// Vectors committed by the client's protocol library, when that tree is next to this one.
const sharedVectors = join(source, "..", "..", "..", "components", "qz-protocol", "tests", "data", "seal_vectors.json");


interface SharedBody {
    name: string; kind: "request" | "answer"; secret: string; context: string;
    method: string; path: string; nonce: string; status?: number;
    plaintext_hex: string; sealed_hex: string;
}
interface SharedStream {
    name: string; secret: string; stream_id: string; direction: "client" | "server";
    frames: { number: number; context: string; plaintext_hex: string; sealed_hex: string }[];
}
interface SharedReject { name: string; secret: string; context: string; sealed_hex: string }

test("client library vectors", { skip: !existsSync(sharedVectors) && "components/qz-protocol/tests/data/seal_vectors.json not present" }, () => {
    const doc = JSON.parse(readFileSync(sharedVectors, "utf8")) as {
        format: string; bodies: SharedBody[]; streams: SharedStream[]; rejects: SharedReject[];
    };
    assert.equal(doc.format, "qz-seal-vectors-1");
    assert.ok(doc.bodies.length > 0 && doc.streams.length > 0 && doc.rejects.length > 0);
    for (const b of doc.bodies) {
        // The contexts are rebuilt here from their parts, so both sides must agree on them too.
        const request = httpContext(b.method, b.path, b.nonce);
        assert.equal(b.kind === "answer" ? answerContext(b.status!, request) : request, b.context, b.name);
    }
    checkVectors(doc.bodies.map((b) => ({
        secret: Buffer.from(b.secret, "utf8"), context: b.context,
        plain: Buffer.from(b.plaintext_hex, "hex"), sealed: Buffer.from(b.sealed_hex, "hex"),
    })));
    for (const s of doc.streams) {
        const frames = new Frames(Buffer.from(s.secret, "utf8"), s.stream_id, s.direction === "server");
        s.frames.forEach((f, i) => {
            assert.equal(f.number, i + 1, s.name);
            assert.deepEqual(frames.decode(Buffer.from(f.sealed_hex, "hex")), Buffer.from(f.plaintext_hex, "hex"), `${s.name} #${f.number}`);
        });
    }
    for (const r of doc.rejects) {
        assert.equal(open(Buffer.from(r.secret, "utf8"), r.context, Buffer.from(r.sealed_hex, "hex")), null, r.name);
    }
});

// The client's own tool, when it has been built beside this tree: what this server seals opens
// there, and what it seals opens here.
const probe = join(source, "..", "..", "..", "build", "bin", "qz-probe");

test("client's probe opens our bodies and we open its", { skip: !existsSync(probe) && "build/bin/qz-probe not built" }, () => {
    const secret = "probe-secret-토큰";
    const context = httpContext("POST", "/api/v1/channels/x/messages", "0190c0de-0000-7000-8000-000000000001");
    const plain = Buffer.from('{"content":"안녕하세요"}', "utf8");
    const ours = seal(Buffer.from(secret, "utf8"), context, plain)!;
    const opened = execFileSync(probe, ["open", secret, context], { input: ours.toString("hex") });
    assert.equal(opened.toString("utf8").replace(/\n$/, ""), plain.toString("utf8"));
    const theirs = execFileSync(probe, ["seal", secret, context], { input: plain }).toString().trim();
    assert.deepEqual(open(Buffer.from(secret, "utf8"), context, Buffer.from(theirs, "hex")), plain);
});
