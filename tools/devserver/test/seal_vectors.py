#!/usr/bin/python3
"""Independent sealing (python3-cryptography) to check the server's node:crypto one.

make: prints sealing vectors as JSON (see VECTORS below).
open: reads [{"secret_hex", "context", "sealed_hex"}] on stdin, prints the plaintexts as hex
      (null where a body does not open).
Constants come from the same environment variables the server reads.
"""
import json
import os
import sys

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
from cryptography.exceptions import InvalidTag

LABEL = os.environ.get("QZ_SEAL_LABEL") or "norvale-sealing-v1"
MAGIC = b"QV01"


def key(secret: bytes, salt: bytes, context: str) -> bytes:
    info = LABEL.encode() + context.encode()
    return HKDF(algorithm=hashes.SHA256(), length=32, salt=salt, info=info).derive(secret)


def seal(secret: bytes, context: str, plain: bytes, salt: bytes, nonce: bytes) -> bytes:
    sealed = AESGCM(key(secret, salt, context)).encrypt(nonce, plain, context.encode())
    return MAGIC + salt + nonce + sealed


def open_(secret: bytes, context: str, body: bytes):
    if len(body) < 64 or body[:4] != MAGIC or not secret:
        return None
    salt, nonce = body[4:36], body[36:48]
    try:
        return AESGCM(key(secret, salt, context)).decrypt(nonce, body[48:], context.encode())
    except InvalidTag:
        return None


# (secret, context, plaintext): an empty body, a request, an answer, gateway frames, non-ASCII text.
VECTORS = [
    (b"tok", "call/0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b/GET//api/v1/users/@me", b""),
    (b"qglIXQQh2eo4CWEAs6rZEkpsUy6OvpfN", "call/0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b/POST//api/v1/channels/c3d1a7f0-2e58-4b9a-8d20-000000000001/messages?limit=50",
     b'{"content":"\xec\x95\x88\xeb\x85\x95","embeds":[]}'),
    (b"qglIXQQh2eo4CWEAs6rZEkpsUy6OvpfN", "reply/200/call/0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b/GET//api/v1/users/@me", b'{"ok":true}'),
    (b"\x00\xff binary secret", "ws/dGhlIHNhbXBsZSBub25jZQ==/server/1", b'{"t":"heartbeat_ack"}'),
    (b"t", "ws/dGhlIHNhbXBsZSBub25jZQ==/client/18446744073709551615", bytes(range(256)) * 4),
]


def make():
    out = []
    for i, (secret, context, plain) in enumerate(VECTORS):
        salt = bytes((i * 7 + j) % 256 for j in range(32))
        nonce = bytes((i * 13 + j + 101) % 256 for j in range(12))
        out.append({
            "secret_hex": secret.hex(),
            "context": context,
            "plaintext_hex": plain.hex(),
            "sealed_hex": seal(secret, context, plain, salt, nonce).hex(),
        })
    json.dump({"label": LABEL, "vectors": out}, sys.stdout)


def open_all():
    items = json.load(sys.stdin)
    result = []
    for it in items:
        plain = open_(bytes.fromhex(it["secret_hex"]), it["context"], bytes.fromhex(it["sealed_hex"]))
        result.append(None if plain is None else plain.hex())
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    {"make": make, "open": open_all}[sys.argv[1]]()
