#!/usr/bin/env bash
# Runs the Secret Service tests of qz_desktop_tests against a real keyring in a private D-Bus
# session with its own HOME. Exits 77 (skipped) when no keyring can be started here.
set -euo pipefail
bin=$1
for tool in dbus-run-session gnome-keyring-daemon secret-tool; do
    command -v "$tool" >/dev/null || { echo "skip: $tool missing"; exit 77; }
done
home=$(mktemp -d /tmp/qz-keyring.XXXXXX)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config \
       XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_DATA_HOME/keyrings" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
exec dbus-run-session -- bash -c '
    # An empty password would leave no default collection.
    eval "$(echo -n qz-test | gnome-keyring-daemon --unlock --components=secrets --daemonize)" \
        || { echo "skip: keyring did not start"; exit 77; }
    echo -n probe | timeout 10 secret-tool store --label=probe qz probe 2>/dev/null \
        || { echo "skip: no default collection"; exit 77; }
    QZ_TEST_SECRET_SERVICE=1 "$0" --gtest_filter="SecretServiceStore.RoundTrip*:StoredLoginSecretService.*"
' "$bin"
