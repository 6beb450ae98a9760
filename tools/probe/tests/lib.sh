# Assertions for the probe's shell tests. Each check prints only on failure.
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

finish() {
    echo "probe shell tests: $passed passed, $failed failed"
    [ "$failed" = 0 ]
}
