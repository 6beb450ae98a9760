#!/usr/bin/env bash
# Runs the Linux alert tests on a display of their own (Xvfb) and a private session bus with
# the stand-in services of standins.py. Exits 77 (skipped) when these cannot be had here.
set -euo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb dbus-run-session xdotool; do
    command -v "$tool" >/dev/null || { echo "skip: $tool missing"; exit 77; }
done
/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null || { echo "skip: python3-dbus or python3-gi missing"; exit 77; }

home=$(mktemp -d /tmp/qz-alerts.XXXXXX)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config \
       XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# A free display number, reported by the server itself.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$home/display" >"$home/xvfb.log" 2>&1 &
xvfb_pid=$!
display=
for _ in $(seq 1 100); do
    display=$(tr -dc 0-9 <"$home/display")
    [ -n "$display" ] && break
    sleep 0.1
done
[ -n "$display" ] || { echo "skip: Xvfb did not start"; exit 77; }
export DISPLAY=:$display QT_QPA_PLATFORM=xcb

dbus-run-session -- bash -c '
    /usr/bin/python3 "$1/standins.py" > "$HOME/standins.out" 2>"$HOME/standins.err" &
    for _ in $(seq 1 100); do grep -q ready "$HOME/standins.out" 2>/dev/null && break; sleep 0.1; done
    grep -q ready "$HOME/standins.out" || { cat "$HOME/standins.err"; exit 1; }
    "$2"
' _ "$here" "$bin"
