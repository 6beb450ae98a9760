#!/usr/bin/python3
"""Signs a test update package with a throwaway key, in the minisign file formats.

    sign_update.py PACKAGE [--key FILE] [--algorithm ED|Ed] [--comment TEXT]

Prints the build's key setting (Base64 of the public-key file) on the first line, then the
signature file. --key keeps the key pair in FILE (made when missing) so that several packages
share one key; without it every run makes a new pair. Written against Python's `cryptography`
alone, so the signatures are independent of the program that checks them.
"""
import argparse
import base64
import hashlib
import os
import sys

from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey
from cryptography.hazmat.primitives import serialization


def load_or_make(path):
    if path and os.path.exists(path):
        seed_hex, key_id_hex = open(path).read().split()
        return bytes.fromhex(seed_hex), bytes.fromhex(key_id_hex)
    seed, key_id = os.urandom(32), os.urandom(8)
    if path:
        with open(path, "w") as f:
            f.write(seed.hex() + " " + key_id.hex() + "\n")
    return seed, key_id


def main():
    p = argparse.ArgumentParser()
    p.add_argument("package")
    p.add_argument("--key")
    p.add_argument("--algorithm", default="ED", choices=["ED", "Ed"])
    p.add_argument("--comment", default="timestamp:1735689600\tfile:norvale-kelvo")
    a = p.parse_args()

    seed, key_id = load_or_make(a.key)
    sk = Ed25519PrivateKey.from_private_bytes(seed)
    pk = sk.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
    data = open(a.package, "rb").read()

    key_file = "untrusted comment: minisign public key %s\n%s\n" % (
        key_id[::-1].hex().upper(), base64.b64encode(b"Ed" + key_id + pk).decode())
    message = hashlib.blake2b(data, digest_size=64).digest() if a.algorithm == "ED" else data
    sig = sk.sign(message)
    global_sig = sk.sign(sig + a.comment.encode())
    sys.stdout.write(base64.b64encode(key_file.encode()).decode() + "\n")
    sys.stdout.write("untrusted comment: signature from minisign secret key\n")
    sys.stdout.write(base64.b64encode(a.algorithm.encode() + key_id + sig).decode() + "\n")
    sys.stdout.write("trusted comment: " + a.comment + "\n")
    sys.stdout.write(base64.b64encode(global_sig).decode() + "\n")


main()
