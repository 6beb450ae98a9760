#!/usr/bin/env bash
# Runs one of the desktop program's end-to-end scripts (default e2e.py; further arguments go to
# it): a private X display (Xvfb) and a private session bus (dbus-run-session), HOME and XDG_*
# in a temporary folder. Under with_keyring.sh the bus with its Secret Service is already
# there and is kept. Exits 77 (counted as skipped) only when no display server can start here.
set -uo pipefail
program=${1:?usage: run.sh path/to/norvale-kelvo [script.py [args...]]}
script=${2:-e2e.py}
shift $(($# < 2 ? $# : 2))
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d /tmp/qz-desktop-e2e.XXXXXX)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

if ! command -v Xvfb >/dev/null || ! command -v dbus-run-session >/dev/null; then
    echo "SKIP: Xvfb or dbus-run-session is not installed"
    exit 77
fi
# -displayfd picks a free display number and reports it once the server accepts clients.
exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 1 100); do
    [ -s "$scratch/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
if [ ! -s "$scratch/display" ]; then
    echo "SKIP: the display server did not start"
    cat "$scratch/xvfb.log"
    exit 77
fi
export DISPLAY=":$(head -n1 "$scratch/display")"

out=${QZ_TEST_OUT:-$scratch/out}
mkdir -p "$out"
if [ "${QZ_TEST_SECRET_SERVICE:-}" = 1 ]; then
    /usr/bin/python3 "$here/$script" "$program" "$scratch" "$out" "$@"
else
    dbus-run-session -- /usr/bin/python3 "$here/$script" "$program" "$scratch" "$out" "$@"
fi
