#!/usr/bin/env bash
# Shell-level checks of qz-probe's contract: exit codes, ERR lines, usage on stderr.
# Each area adds a tests/<area>.sh file; every file here runs against the same binary.
set -u
PROBE=${1:?usage: run.sh <path-to-qz-probe>}
export PROBE
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
for t in "$here"/*.sh; do
    case "$(basename "$t")" in run.sh|lib.sh) continue ;; esac
    . "$t"
done
finish
