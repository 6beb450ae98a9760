#!/usr/bin/env bash
# Runs a command against a real Secret Service: a private D-Bus session with its own HOME and
# an unlocked gnome-keyring, QZ_TEST_SECRET_SERVICE=1 set. Exits 77 (skipped) when no keyring
# can be started here.
#   with_keyring.sh <command> [args...]
set -euo pipefail
for tool in dbus-run-session gnome-keyring-daemon secret-tool; do
    command -v "$tool" >/dev/null || { echo "skip: $tool missing"; exit 77; }
done
home=$(mktemp -d /tmp/qz-keyring.XXXXXX)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config \
       XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_DATA_HOME/keyrings" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
dbus-run-session -- bash -c '
    # An empty password would leave no default collection.
    eval "$(echo -n qz-test | gnome-keyring-daemon --unlock --components=secrets --daemonize)" \
        || { echo "skip: keyring did not start"; exit 77; }
    echo -n probe | timeout 10 secret-tool store --label=probe qz probe 2>/dev/null \
        || { echo "skip: no default collection"; exit 77; }
    QZ_TEST_SECRET_SERVICE=1 "$@"
' with_keyring "$@" 2> >(grep -v "Failed to set fd limit" >&2)
