#!/usr/bin/env bash
# End to end from the shell: start the server, sign in with curl, read the own record sealed,
# and receive "ready" on the gateway. Prints "smoke ok" on success.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cli="node $here/dist/test/support/cli.js"
log=$(mktemp)
"$here/bin/start-for-test" >"$log" &
launcher=$!
trap 'kill $launcher 2>/dev/null || true; wait $launcher 2>/dev/null || true; rm -f "$log" "${pem:-}"' EXIT
for _ in $(seq 1 300); do [ -s "$log" ] && break; sleep 0.1; done
line=$(head -n 1 "$log")
port=$(sed -E 's/^port=([0-9]+) .*/\1/' <<<"$line")
cert=$(sed -E 's/.* cert=([^ ]+)$/\1/' <<<"$line")
pem=$(mktemp)
openssl x509 -inform DER -in "$cert" -out "$pem"

answer=$(curl -sS --fail-with-body --cacert "$pem" -H 'content-type: application/json' \
    -d '{"login":"jiwoo","password":"kelvo-demo","client":"desktop","otp":null,"email_code":null,"new_password":null}' \
    "https://localhost:$port/api/v1/auth/login")
token=$(node -e 'process.stdout.write(JSON.parse(process.argv[1]).token)' "$answer")

me=$($cli "$port" "$cert" "$token" call GET /users/@me)
case "$me" in "200 "*'"username":"jiwoo"'*) ;; *) echo "smoke: /users/@me answered: $me" >&2; exit 1 ;; esac

ready=$($cli "$port" "$cert" "$token" ready)
case "$ready" in "ready jiwoo "*) ;; *) echo "smoke: gateway answered: $ready" >&2; exit 1 ;; esac
echo "smoke ok"
