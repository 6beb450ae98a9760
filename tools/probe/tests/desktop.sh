# The desktop core through its headless door: the page's wire on stdin, answers, events and
# platform lines on stdout.
id='"7f1f0a36-9a55-4c7e-8d3e-2a0b7ac0b1a2"'
door_home=$(mktemp -d)

# door <input lines...>: stdout of one door run, lines sorted (async answers race each other).
door() {
    printf '%s\n' "$@" | "$PROBE" desktop --home "$door_home" --deadline-ms 5000 2>/dev/null | LC_ALL=C sort
}
sorted() { printf '%s\n' "$@" | LC_ALL=C sort; }

check_text "door: build_info with --default-server" \
    '{"id":1,"ok":{"version":"1.7.0","default_server":"https://chat.example:8443","update_server":"https://chat.example:8443"}}' \
    "$(printf '%s\n' '{"id":1,"invoke":"build_info"}' |
        "$PROBE" desktop --home "$door_home" --default-server ' https://chat.example:8443/ ' 2>/dev/null)"

check_text "door: argument errors first, then unauthorized, optional null, signed-out rows" \
    "$(sorted \
        '{"id":1,"err":"invalid args `channelId` for command `send_message`: command send_message missing required key channelId"}' \
        '{"id":2,"err":"invalid args `content` for command `send_message`: invalid type: integer `5`, expected a string"}' \
        '{"id":3,"err":{"code":"unauthorized","message":"로그인이 필요합니다"}}' \
        '{"id":4,"err":"invalid args `count` for command `set_tray_unread`: invalid value: integer `-1`, expected u32"}' \
        '{"id":5,"err":"invalid args `req` for command `create_role`: invalid type: null, expected struct CreateRoleRequest"}' \
        '{"id":6,"err":"invalid args `password` for command `login`: invalid type: integer, expected a string"}' \
        '{"id":7,"ok":[]}' \
        '{"id":8,"ok":null}' \
        '{"id":9,"err":{"code":"file","message":"로그인이 필요합니다"}}' \
        '{"id":10,"err":"로그인이 필요합니다."}' \
        '{"id":11,"err":"Command mobile_document_scan not found"}' \
        '{"id":12,"err":"Command Build_info not found"}')" \
    "$(door \
        '{"id":1,"invoke":"send_message","args":{"content":"hi"}}' \
        '{"id":2,"invoke":"send_message","args":{"channelId":'"$id"',"content":5,"replyTo":"nope"}}' \
        '{"id":3,"invoke":"send_message","args":{"channelId":'"$id"',"content":"hi","replyTo":null,"extra":1}}' \
        '{"id":4,"invoke":"set_tray_unread","args":{"count":-1}}' \
        '{"id":5,"invoke":"create_role","args":{"req":null,"Req":{}}}' \
        '{"id":6,"invoke":"login","args":{"serverUrl":"https://h","login":"u","password":424242}}' \
        '{"id":7,"invoke":"p2p_shared"}' \
        '{"id":8,"invoke":"choose_login_visibility","args":{"id":'"$id"',"invisible":null}}' \
        '{"id":9,"invoke":"p2p_cloud_receive","args":{"ownerId":'"$id"',"file":{"offer_id":'"$id"',"filename":"a","content_type":"x","size":1}}}' \
        '{"id":10,"invoke":"begin_paste","args":{"name":"a","size":1,"contentType":"x"}}' \
        '{"id":11,"invoke":"mobile_document_scan","args":{"limit":1}}' \
        '{"id":12,"invoke":"Build_info"}')"

check_text "door: bad lines and malformed calls" \
    "$(sorted \
        '{"id":null,"err":"bad line: expected ident at line 1 column 2"}' \
        '{"id":null,"err":"bad line: not an object"}' \
        '{"id":null,"err":"bad line: no unsigned id"}' \
        '{"id":null,"err":"bad line: unknown fake nothing"}' \
        '{"id":2,"err":"invalid call: both args and bytes"}' \
        '{"id":3,"err":"invalid call: bytes is not valid Base64"}' \
        '{"id":4,"err":"invalid args `channelId` for command `send_typing`: command send_typing expected a value for key channelId but the IPC call used a bytes payload"}')" \
    "$(door 'not json' '[1]' '{"id":-1,"invoke":"build_info"}' '{"fake":"nothing"}' \
        '{"id":2,"invoke":"x","args":{},"bytes":""}' \
        '{"id":3,"invoke":"append_paste","bytes":"@@@@","headers":{}}' \
        '{"id":4,"invoke":"send_typing","bytes":"AAEC","headers":{"x-offset":"0"}}')"

check_text "door: close hides, a second start shows, the program goes on" \
    "$(printf '%s\n' \
        '{"platform":"window_hide","label":"main"}' \
        '{"platform":"window_unminimize","label":"main"}' \
        '{"platform":"window_show","label":"main"}' \
        '{"platform":"window_focus","label":"main"}' \
        '{"id":1,"ok":{"version":"1.7.0","default_server":"https://localhost:8443","update_server":"https://localhost:8443"}}')" \
    "$(printf '%s\n' '{"fake":"window","event":"close"}' '{"fake":"instance","event":"second_start","args":["--x"]}' \
        '{"id":1,"invoke":"build_info"}' | "$PROBE" desktop --home "$door_home" 2>/dev/null)"

mkdir -p "$door_home/drop/folder"
printf 'abc' >"$door_home/drop/a.txt"
printf 'hello' >"$door_home/drop/b.txt"
drops=$(printf '%s\n' '{"fake":"window","event":"drag_enter"}' \
    '{"fake":"window","event":"drop","paths":["'"$door_home"'/drop/folder","'"$door_home"'/drop/gone"]}' \
    '{"fake":"window","event":"drag_enter"}' '{"fake":"window","event":"drag_leave"}' \
    '{"fake":"window","event":"drop","paths":["'"$door_home"'/drop/b.txt","'"$door_home"'/drop/folder","'"$door_home"'/drop/a.txt"]}' \
    '{"await":"files://dropped","timeout_ms":2000}' |
    "$PROBE" desktop --home "$door_home" 2>/dev/null | sed 's/"token":"[0-9a-f-]*"/"token":"T"/g')
check_text "door: drops register regular files and report them after the drag ends" \
    "$(printf '%s\n' \
        '{"event":"files://drag","payload":true}' \
        '{"event":"files://drag","payload":false}' \
        '{"event":"files://drag","payload":true}' \
        '{"event":"files://drag","payload":false}' \
        '{"event":"files://drag","payload":false}' \
        '{"event":"files://dropped","payload":[{"token":"T","name":"b.txt","size":5,"content_type":"application/octet-stream"},{"token":"T","name":"a.txt","size":3,"content_type":"application/octet-stream"}]}' \
        '{"awaited":"files://dropped"}')" "$drops"

check_text "door: granted shell commands served, others refused without a platform line" \
    "$(printf '%s\n' \
        '{"platform":"window_minimize","label":"main"}' \
        '{"id":1,"ok":null}' \
        '{"id":2,"err":"Command plugin:window|hide not allowed"}' \
        '{"id":3,"err":"Command plugin:dialog|open not allowed"}' \
        '{"platform":"open_url","url":"mailto:kim@example.com?subject=hi"}' \
        '{"id":4,"ok":null}' \
        '{"id":5,"err":"Not allowed to open url file:///etc/passwd"}' \
        '{"id":6,"err":"Command plugin:image|from_path not found"}')" \
    "$(printf '%s\n' '{"id":1,"invoke":"plugin:window|minimize"}' '{"id":2,"invoke":"plugin:window|hide"}' \
        '{"id":3,"invoke":"plugin:dialog|open","args":{}}' \
        '{"id":4,"invoke":"plugin:opener|open_url","args":{"url":"mailto:kim@example.com?subject=hi&attach=/etc/passwd"}}' \
        '{"id":5,"invoke":"plugin:opener|open_url","args":{"url":"file:///etc/passwd"}}' \
        '{"id":6,"invoke":"plugin:image|from_path","args":{"path":"/etc/passwd"}}' |
        "$PROBE" desktop --home "$door_home" 2>/dev/null)"

check_text "door: a foreign caller is refused, the page's own is served again" \
    "$(printf '%s\n' '{"id":1,"err":"Command build_info not allowed"}' \
        '{"id":2,"err":"Command plugin:window|minimize not allowed"}' \
        '{"id":3,"err":"Command build_info not allowed"}' \
        '{"id":4,"ok":"Norvale Kelvo"}')" \
    "$(printf '%s\n' '{"fake":"caller","main_frame":false}' '{"id":1,"invoke":"build_info"}' \
        '{"id":2,"invoke":"plugin:window|minimize"}' \
        '{"fake":"caller","main_frame":true,"origin":"http://127.0.0.1:9"}' '{"id":3,"invoke":"build_info"}' \
        '{"fake":"caller","origin":"qzapp://localhost"}' '{"id":4,"invoke":"plugin:app|name"}' |
        "$PROBE" desktop --home "$door_home" 2>/dev/null)"

check_text "door: sync waits for earlier calls, await times out" \
    "$(printf '%s\n' '{"id":1,"err":{"code":"unauthorized","message":"로그인이 필요합니다"}}' '{"sync":"a"}' \
        '{"awaited":"gateway://status","err":"timeout"}')" \
    "$(printf '%s\n' '{"id":1,"invoke":"client_config"}' '{"sync":"a"}' \
        '{"await":"gateway://status","timeout_ms":50}' | "$PROBE" desktop --home "$door_home" 2>/dev/null)"

# Logs never reach stdout, whatever the filter.
traced=$(printf '%s\n' '{"id":1,"invoke":"plugin:window|hide"}' '{"id":2,"invoke":"nope"}' |
    SPDLOG_LEVEL=trace "$PROBE" desktop --home "$door_home" 2>"$door_home/stderr")
check_text "door: with SPDLOG_LEVEL=trace only JSON lines on stdout" \
    $'{"id":1,"err":"Command plugin:window|hide not allowed"}\n{"id":2,"err":"Command nope not found"}' "$traced"
check_text "door: the refusal is logged on stderr" 1 "$(grep -c 'refused a shell command command=plugin:window|hide' "$door_home/stderr")"
check "door: usage" 2 "" -- desktop --home

if start_devserver; then
    token=$(sign_in admin kelvo-admin)
    check_text "gateway: with SPDLOG_LEVEL=trace stdout holds only JSON" "" \
        "$(SPDLOG_LEVEL=trace "$PROBE" gateway --server "$base" --token "$token" --seconds 1 2>/dev/null | grep -v '^{')"
    stop_devserver
fi
rm -rf "$door_home"
