#!/usr/bin/env bash
# Configuring with QZ_UPDATE_PUBKEY: a minisign public-key file in Base64 (or nothing) is taken,
# anything else stops the configuration with its reason.
set -u
root=${1:?usage: update_key_setting.sh <source root>}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf 'cmake_minimum_required(VERSION 3.25)\nproject(key NONE)\nlist(APPEND CMAKE_MODULE_PATH "%s/cmake")\ninclude(QzUpdateKey)\n' \
    "$root" >"$scratch/CMakeLists.txt"
printf 'package' >"$scratch/pkg"
key=$(/usr/bin/python3 "$root/apps/desktop/native/tests/support/sign_update.py" "$scratch/pkg" | head -n 1)
b64() { printf "$1" | base64 -w0; }
failed=0
# configure <name> <key> <expected: ok or a piece of the error>
configure() {
    local out
    rm -rf "$scratch/b"
    if out=$(cmake -S "$scratch" -B "$scratch/b" -DQZ_UPDATE_PUBKEY="$2" 2>&1); then out=ok; fi
    case "$out" in
        *"$3"*) ;;
        *) failed=1; printf 'FAIL %s: want %s\n%s\n' "$1" "$3" "$out" ;;
    esac
}
configure "a key" "$key" ok
configure "no key" "" ok
configure "not Base64" "not a key!" "the setting is not Base64"
configure "unpadded" "${key%=*}" "QZ_UPDATE_PUBKEY"
configure "one line" "$(b64 'untrusted comment: x')" "two lines: comment, key"
configure "binary" "$(b64 '\001\002\003')" "not text"
configure "short key line" "$(b64 'untrusted comment: x\nRWQ=\n')" "not an Ed25519 minisign key"
configure "a signature line" "$(b64 "untrusted comment: x\n$(head -c 74 /dev/zero | tr '\0' 'E' | base64 -w0)\n")" "not an Ed25519 minisign key"
exit $failed
