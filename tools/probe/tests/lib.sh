# Assertions and the dev server for the probe's shell tests. Each check prints only on failure.
passed=0
failed=0

# check <name> <expected-exit> <expected-stdout> -- <probe args...>   (stdin from $INPUT)
check() {
    local name=$1 want_rc=$2 want_out=$3
    shift 4
    local out rc
    out=$(printf '%s' "${INPUT-}" | "$PROBE" "$@" 2>/dev/null)
    rc=$?
    if [ "$rc" = "$want_rc" ] && [ "$out" = "$want_out" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAIL %s\n  want rc=%s out=%q\n  got  rc=%s out=%q\n' "$name" "$want_rc" "$want_out" "$rc" "$out"
    fi
}

# check_text <name> <expected> <actual>   (for output a check cannot compare whole)
check_text() {
    if [ "$2" = "$3" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAIL %s\n  want %q\n  got  %q\n' "$1" "$2" "$3"
    fi
}

# start_devserver: the dev server on a free port, with HOME pointed at its folder so the client
# trusts its certificate; sets $base. False when node or the server's packages are missing.
devserver="$here/../../devserver"
start_devserver() {
    command -v node >/dev/null && [ -d "$devserver/node_modules" ] || return 1
    devserver_out=$(mktemp)
    "$devserver/bin/start-for-test" >"$devserver_out" 2>/dev/null &
    devserver_pid=$!
    for _ in $(seq 1 300); do [ -s "$devserver_out" ] && break; sleep 0.1; done
    local line port
    line=$(head -n 1 "$devserver_out")
    port=${line#port=}; port=${port%% *}
    saved_home=$HOME
    HOME=$(sed -n 's/.* home=\([^ ]*\) .*/\1/p' "$devserver_out")
    export HOME
    base="https://localhost:$port"
}

stop_devserver() {
    HOME=$saved_home
    kill "$devserver_pid" 2>/dev/null
    wait "$devserver_pid" 2>/dev/null
    rm -f "$devserver_out"
}

# sign_in <login> <password>: the access token, through the probe's unsealed sign-in.
sign_in() {
    "$PROBE" api --server "$base" POST /auth/login --body "{\"login\":\"$1\",\"password\":\"$2\"}" |
        sed -n 's/^{"token":"\([^"]*\)".*/\1/p'
}

finish() {
    echo "probe shell tests: $passed passed, $failed failed"
    [ "$failed" = 0 ]
}
