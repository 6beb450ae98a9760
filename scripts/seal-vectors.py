#!/usr/bin/python3
"""Independent sealing vectors, written with Debian's python3-cryptography (run it with
/usr/bin/python3). The C++ client opens them in its tests and the dev server can do the same;
this script in turn opens what the C++ side seals.

  seal-vectors.py generate                > components/qz-protocol/tests/data/seal_vectors.json
  seal-vectors.py seal <secret> <context>   stdin plaintext -> stdout lower-case hex
  seal-vectors.py open <secret> <context>   stdin hex -> stdout plaintext; exit 1 if it fails

Sealed body: b"QV01" | salt (32) | nonce (12) | AES-256-GCM ciphertext | tag (16).
Key: HKDF-SHA256(salt=salt, ikm=secret, info=label + context, length=32).
AAD: the context. Secret and context are UTF-8 text.

The vectors file (JSON object, every byte string in lower-case hex):
  format       "qz-seal-vectors-1"
  constants    label, request_tag, answer_tag, stream_tag, client_word, server_word, magic
  bodies[]     single sealed bodies that must open:
                 name, kind ("request" | "answer"), secret, context, the parts the context is
                 made of (request: method, path, nonce; answer: status, method, path, nonce),
                 plaintext_hex, salt_hex, nonce_hex, key_hex (the derived AES key), sealed_hex
  streams[]    numbered frames of one direction of one stream, in order:
                 name, secret, stream_id, direction ("client" | "server"),
                 frames[]: number (from 1), context, plaintext_hex, sealed_hex
  rejects[]    bodies that must NOT open under the given secret and context:
                 name, secret, context, sealed_hex, why
Contexts: request  = request_tag/nonce/METHOD/path   (path begins with "/": two slashes)
          answer   = answer_tag/status/<request context>
          frame    = stream_tag/stream_id/direction word/number
Salt and nonce are derived from each vector's name so that regenerating gives the same file.
"""
import hashlib
import json
import sys

from cryptography.exceptions import InvalidTag
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

LABEL = b"norvale-sealing-v1"
REQUEST_TAG, ANSWER_TAG, STREAM_TAG = "call", "reply", "ws"
CLIENT_WORD, SERVER_WORD = "client", "server"
MAGIC = b"QV01"


def derive_key(secret: bytes, salt: bytes, context: str) -> bytes:
    return HKDF(algorithm=hashes.SHA256(), length=32, salt=salt,
                info=LABEL + context.encode()).derive(secret)


def seal(secret: bytes, context: str, plaintext: bytes, salt_nonce: bytes) -> bytes:
    salt, nonce = salt_nonce[:32], salt_nonce[32:44]
    key = derive_key(secret, salt, context)
    return MAGIC + salt + nonce + AESGCM(key).encrypt(nonce, plaintext, context.encode())


def open_body(secret: bytes, context: str, body: bytes):
    if len(body) < 64 or body[:4] != MAGIC or not secret:
        return None
    key = derive_key(secret, body[4:36], context)
    try:
        return AESGCM(key).decrypt(body[36:48], body[48:], context.encode())
    except InvalidTag:
        return None


def http_context(method, path, nonce):
    return f"{REQUEST_TAG}/{nonce}/{method}/{path}"


def answer_context(status, request_context):
    return f"{ANSWER_TAG}/{status}/{request_context}"


def frame_context(stream_id, server, number):
    return f"{STREAM_TAG}/{stream_id}/{SERVER_WORD if server else CLIENT_WORD}/{number}"


def fixed_random(name: str) -> bytes:
    return hashlib.sha512(b"qz-seal-vectors/" + name.encode()).digest()[:44]


TOKEN = "qzt_7f3a9c1e5b2d4f6a8c0e1b3d5f7a9c2e"
NONCE = "01935c7e-8a4b-7d21-9f3e-5c6b7a8d9e0f"


def body_vector(name, kind, secret, context, plaintext, parts):
    sn = fixed_random(name)
    sealed = seal(secret.encode(), context, plaintext, sn)
    v = {"name": name, "kind": kind, "secret": secret, "context": context}
    v.update(parts)
    v.update({"plaintext_hex": plaintext.hex(), "salt_hex": sn[:32].hex(),
              "nonce_hex": sn[32:44].hex(),
              "key_hex": derive_key(secret.encode(), sn[:32], context).hex(),
              "sealed_hex": sealed.hex()})
    assert open_body(secret.encode(), context, sealed) == plaintext
    return v


def generate():
    bodies = []
    requests = [
        ("request GET without body", "GET", "/api/v1/users/@me", b""),
        ("request GET with query", "GET",
         "/api/v1/channels/0193a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b/messages?limit=50", b""),
        ("request POST json", "POST",
         "/api/v1/channels/0193a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b/messages",
         '{"content":"안녕하세요, 보고서 v1 올렸습니다"}'.encode()),
        ("request PATCH percent-encoded path", "PATCH", "/api/v1/users/%EB%B3%B4%EA%B3%A0",
         b'{"display_name":"x"}'),
    ]
    for name, method, path, plaintext in requests:
        ctx = http_context(method, path, NONCE)
        bodies.append(body_vector(name, "request", TOKEN, ctx, plaintext,
                                  {"method": method, "path": path, "nonce": NONCE}))
    answers = [
        ("answer 200 json", 200, "GET", "/api/v1/users/@me",
         '{"id":"0193a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b","username":"김민수"}'.encode()),
        ("answer 403 error body", 403, "DELETE", "/api/v1/channels/x",
         b'{"code":"forbidden","message":"\\uad8c\\ud55c\\uc774 \\uc5c6\\uc2b5\\ub2c8\\ub2e4"}'),
        ("answer 200 empty", 200, "POST", "/api/v1/auth/logout", b""),
        ("answer 200 long", 200, "GET", "/api/v1/guilds",
         bytes(range(256)) * 5 + b"tail"),
    ]
    for name, status, method, path, plaintext in answers:
        ctx = answer_context(status, http_context(method, path, NONCE))
        bodies.append(body_vector(name, "answer", TOKEN, ctx, plaintext,
                                  {"status": status, "method": method, "path": path,
                                   "nonce": NONCE}))

    streams = []
    for name, server, stream_id, texts in [
        ("server frames", True, "0193a1b2-0000-7000-8000-00000000abcd",
         [b'{"op":"ready"}', b"", '{"t":"MESSAGE_CREATE","d":{"content":"회의 시작"}}'.encode()]),
        ("client frames", False, "0193a1b2-0000-7000-8000-00000000abcd",
         [b'{"op":"heartbeat"}', b'{"op":"heartbeat"}']),
    ]:
        frames = []
        for i, text in enumerate(texts, start=1):
            ctx = frame_context(stream_id, server, i)
            sealed = seal(TOKEN.encode(), ctx, text, fixed_random(f"{name}/{i}"))
            frames.append({"number": i, "context": ctx, "plaintext_hex": text.hex(),
                           "sealed_hex": sealed.hex()})
        streams.append({"name": name, "secret": TOKEN, "stream_id": stream_id,
                        "direction": SERVER_WORD if server else CLIENT_WORD, "frames": frames})

    good = bodies[2]
    good_sealed = bytes.fromhex(good["sealed_hex"])
    ctx = good["context"]
    flipped_tag = bytearray(good_sealed)
    flipped_tag[-1] ^= 0x01
    flipped_salt = bytearray(good_sealed)
    flipped_salt[4] ^= 0x80
    rejects = [
        {"name": "63 bytes", "secret": TOKEN, "context": ctx,
         "sealed_hex": good_sealed[:63].hex(), "why": "shorter than 64 bytes"},
        {"name": "bad magic", "secret": TOKEN, "context": ctx,
         "sealed_hex": (b"QV02" + good_sealed[4:]).hex(), "why": "magic is not QV01"},
        {"name": "other nonce in context", "secret": TOKEN,
         "context": ctx.replace(NONCE, NONCE[:-1] + "e"), "sealed_hex": good["sealed_hex"],
         "why": "context differs in one character"},
        {"name": "flipped tag bit", "secret": TOKEN, "context": ctx,
         "sealed_hex": bytes(flipped_tag).hex(), "why": "tag damaged"},
        {"name": "flipped salt bit", "secret": TOKEN, "context": ctx,
         "sealed_hex": bytes(flipped_salt).hex(), "why": "salt damaged"},
        {"name": "other secret", "secret": TOKEN + "x", "context": ctx,
         "sealed_hex": good["sealed_hex"], "why": "wrong secret"},
        {"name": "empty secret", "secret": "", "context": ctx,
         "sealed_hex": good["sealed_hex"], "why": "empty secret opens nothing"},
        {"name": "answer under other status", "secret": TOKEN,
         "context": bodies[5]["context"].replace("reply/403/", "reply/400/", 1),
         "sealed_hex": bodies[5]["sealed_hex"], "why": "answer context names another status"},
    ]
    for r in rejects:
        assert open_body(r["secret"].encode(), r["context"], bytes.fromhex(r["sealed_hex"])) is None

    doc = {
        "format": "qz-seal-vectors-1",
        "about": "Generated by scripts/seal-vectors.py (python3-cryptography); the field "
                 "meanings are documented at the top of that script.",
        "constants": {"label": LABEL.decode(), "request_tag": REQUEST_TAG,
                      "answer_tag": ANSWER_TAG, "stream_tag": STREAM_TAG,
                      "client_word": CLIENT_WORD, "server_word": SERVER_WORD,
                      "magic": MAGIC.decode()},
        "bodies": bodies,
        "streams": streams,
        "rejects": rejects,
    }
    json.dump(doc, sys.stdout, ensure_ascii=False, indent=1)
    sys.stdout.write("\n")


def main(argv):
    if len(argv) == 2 and argv[1] == "generate":
        generate()
        return 0
    if len(argv) == 4 and argv[1] == "seal":
        import os
        plaintext = sys.stdin.buffer.read()
        sys.stdout.write(seal(argv[2].encode(), argv[3], plaintext, os.urandom(44)).hex() + "\n")
        return 0
    if len(argv) == 4 and argv[1] == "open":
        try:
            body = bytes.fromhex(sys.stdin.read().strip())
        except ValueError:
            body = b""
        plaintext = open_body(argv[2].encode(), argv[3], body)
        if plaintext is None:
            sys.stdout.write("ERR: does not open\n")
            return 1
        sys.stdout.buffer.write(plaintext)
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
