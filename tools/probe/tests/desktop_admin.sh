# Channel administration end to end through two headless doors signed in to the dev server:
# the administrator denies SEND_MESSAGES (2048) to 이지우 in 일반, and 이지우's door receives
# "channel_upsert" of 일반 without that bit.
C=c3d1a7f0-2e58-4b9a-8d20-000000000001
U=5f0e3c2a-8b41-4d7e-9a10-000000000002
if start_devserver; then
    # door <name>: a door reading the fifo $work/<name>.in and writing $work/<name>.out.
    work=$(mktemp -d)
    door_pids=()
    door() {
        mkfifo "$work/$1.in"
        "$PROBE" desktop --home "$HOME" <"$work/$1.in" >"$work/$1.out" 2>/dev/null &
        door_pids+=($!)
    }
    # wait_for <file> <python condition on each line, as `line`>: 1 once a line holds it (20 s).
    wait_for() {
        /usr/bin/python3 - "$1" "$2" <<'PY'
import json, sys, time
path, cond = sys.argv[1], sys.argv[2]
end = time.time() + 20
while time.time() < end:
    with open(path, encoding="utf-8") as f:
        for raw in f:
            try:
                line = json.loads(raw)
            except ValueError:
                continue
            if eval(cond, {"line": line}):
                print(1)
                sys.exit(0)
    time.sleep(0.05)
print(0)
PY
    }
    login() { printf '{"id":1,"invoke":"login","args":{"serverUrl":"%s","login":"%s","password":"%s","autoLogin":false,"visibility":{"__channel":1}}}\n' "$base" "$1" "$2"; }
    door jiwoo
    door admin
    exec {jiwoo_fd}>"$work/jiwoo.in" {admin_fd}>"$work/admin.in"
    login jiwoo kelvo-demo >&"$jiwoo_fd"
    login admin kelvo-admin >&"$admin_fd"
    jiwoo_ready=$(wait_for "$work/jiwoo.out" 'line.get("event") == "gateway://event" and (line.get("payload") or {}).get("t") == "ready"')
    check_text "admin road: 이지우's door is ready" 1 "$jiwoo_ready"
    check_text "admin road: the administrator is signed in" 1 "$(wait_for "$work/admin.out" 'line.get("id") == 1 and "ok" in line')"
    printf '{"id":2,"invoke":"set_overwrite","args":{"channelId":"%s","kind":"user","targetId":"%s","allow":0,"deny":2048}}\n' "$C" "$U" >&"$admin_fd"
    check_text "admin road: set_overwrite answers null" 1 "$(wait_for "$work/admin.out" 'line.get("id") == 2 and line.get("ok", 0) is None')"
    check_text "admin road: 이지우 sees 일반 without SEND_MESSAGES" 1 "$(wait_for "$work/jiwoo.out" \
        'line.get("event") == "gateway://event" and (line.get("payload") or {}).get("t") == "channel_upsert" and line["payload"]["d"]["id"] == "'"$C"'" and line["payload"]["d"]["my_permissions"] & 2048 == 0')"
    exec {jiwoo_fd}>&- {admin_fd}>&-
    for pid in "${door_pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
    stop_devserver
fi
