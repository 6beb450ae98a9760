# A live gateway session through qz-probe against the dev server (skipped without node).
check "gateway needs a server" 2 "" -- gateway --token t --seconds 1
if start_devserver; then
    token=$(sign_in admin kelvo-admin)
    got=$("$PROBE" gateway --server "$base" --token "$token" --seconds 1 2>/dev/null | head -n 3)
    # The ready payload is long; its start is enough.
    check_text "gateway: connecting, connected, ready" \
        $'{"status":"connecting"}\n{"status":"connected"}\n{"event":{"t":"ready","d":{' \
        "$(printf '%s' "$got" | sed '3s/^\({"event":{"t":"ready","d":{\).*/\1/')"
    check "gateway: a bad token is refused once" 0 $'{"status":"connecting"}\n{"status":"unauthorized"}' \
        -- gateway --server "$base" --token "x$token" --seconds 1
    stop_devserver
fi
