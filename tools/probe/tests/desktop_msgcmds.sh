# The message, channel, overwrite and administration commands through the headless door.
# Signed out: every one of them reads its arguments first, then answers "unauthorized" and
# sends nothing; "api_call" refuses its method, path and query before it looks for a session.
C=c3d1a7f0-2e58-4b9a-8d20-000000000001
U=5f0e3c2a-8b41-4d7e-9a10-000000000002
unauthorized='{"code":"unauthorized","message":"로그인이 필요합니다"}'
signed_out_calls=(
    "list_messages|{\"channelId\":\"$C\",\"before\":\"$U\",\"after\":null}"
    "send_message|{\"channelId\":\"$C\",\"content\":\"\"}"
    "edit_message|{\"channelId\":\"$C\",\"messageId\":\"$U\",\"content\":\"x\"}"
    "delete_message|{\"channelId\":\"$C\",\"messageId\":\"$U\"}"
    "api_call|{\"method\":\"GET\",\"path\":\"/users/@me\",\"query\":{\"a\":[1]}}"
    "create_channel|{\"req\":{\"name\":\"n\",\"kind\":\"text\"}}"
    "update_channel|{\"channelId\":\"$C\",\"req\":{}}"
    "delete_channel|{\"channelId\":\"$C\"}"
    "open_dm|{\"userId\":\"$U\"}"
    "list_webhooks|{\"channelId\":\"$C\"}"
    "create_webhook|{\"channelId\":\"$C\",\"name\":\"w\"}"
    "delete_webhook|{\"webhookId\":\"$U\"}"
    "list_overwrites|{\"channelId\":\"$C\"}"
    "set_overwrite|{\"channelId\":\"$C\",\"kind\":\"user\",\"targetId\":\"$U\",\"allow\":18446744073709551615,\"deny\":0}"
    "delete_overwrite|{\"channelId\":\"$C\",\"kind\":\"role\",\"targetId\":\"$U\"}"
    "voice_join|{\"channelId\":\"$C\"}"
    "create_user|{\"req\":{\"email\":\"e\",\"username\":\"u\",\"display_name\":\"d\",\"password\":\"p\"}}"
    "update_user|{\"userId\":\"$U\",\"req\":{}}"
    "set_user_roles|{\"userId\":\"$U\",\"roleIds\":[]}"
    "create_bot|{\"req\":{\"username\":\"b\",\"display_name\":\"d\"}}"
    "create_role|{\"req\":{\"name\":\"r\",\"permissions\":0}}"
    "update_role|{\"roleId\":\"$U\",\"req\":{}}"
    "delete_role|{\"roleId\":\"$U\"}"
    "client_config|{}"
)
door_home=$(mktemp -d)
# Calls run at once and answer in any order: compare the answer lines sorted.
door_answers() { printf '%s\n' "$1" | "$PROBE" desktop --home "$door_home" 2>/dev/null | sort; }
INPUT=""
want=""
n=0
for entry in "${signed_out_calls[@]}"; do
    n=$((n + 1))
    INPUT+="{\"id\":$n,\"invoke\":\"${entry%%|*}\",\"args\":${entry#*|}}"$'\n'
    want+="{\"id\":$n,\"err\":$unauthorized}"$'\n'
done
check_text "signed out, all 24 answer unauthorized" "$(printf '%s' "$want" | sort)" "$(door_answers "$INPUT")"

# An argument error still comes first, and the pass-through's own refusals come before the
# session check.
INPUT='{"id":1,"invoke":"set_overwrite","args":{"channelId":"'$C'","kind":"User","targetId":"'$U'","allow":1,"deny":0}}
{"id":2,"invoke":"api_call","args":{"method":"get","path":"/users/@me"}}
{"id":3,"invoke":"api_call","args":{"method":"GET","path":"/a/%2E%2e/b"}}
{"id":4,"invoke":"api_call","args":{"method":"GET","path":"/users/@me","query":[]}}'
check_text "argument errors and refusals before the session" "$(sort <<<'{"id":1,"err":"invalid args `kind` for command `set_overwrite`: unknown variant `User`, expected `role` or `user`"}
{"id":2,"err":{"code":"file","message":"unsupported method get"}}
{"id":3,"err":{"code":"file","message":"invalid path /a/%2E%2e/b"}}
{"id":4,"err":{"code":"file","message":"query must be an object"}}')" "$(door_answers "$INPUT")"
unset INPUT

# Signed in through the door's own "login" (when the build has it), against the dev server: what
# each command sends, read from the server's record. The door runs as a coprocess so that each
# call is answered before the next one is written.
if start_devserver; then
    control=$(sed -n 's/.* control=\([^ ]*\) .*/\1/p' "$devserver_out")
    door_log=$(mktemp)
    # The door's home is the server's, where the client finds the server's certificate.
    coproc DOOR { SPDLOG_LEVEL=trace "$PROBE" desktop --home "$HOME" 2>"$door_log"; }
    next_id=0
    # ask <members>: the answer of one call, as the answer line's members after "id".
    ask() {
        next_id=$((next_id + 1))
        printf '{"id":%s,%s}\n' "$next_id" "$1" >&"${DOOR[1]}"
        local line
        while IFS= read -r -t 20 line <&"${DOOR[0]}"; do
            case $line in "{\"id\":$next_id,"*) line=${line#\{\"id\":$next_id,}; printf '%s' "${line%\}}"; return ;; esac
        done
        printf 'no answer'
    }
    # sent: "METHOD target body_text" of each recorded API request since the last call; clears.
    sent() {
        curl -s "$control/requests" | /usr/bin/python3 -c '
import json, sys
for r in json.load(sys.stdin):
    if r["target"].startswith("/api/v1/") and r["mode"] != "gateway":
        print(" ".join(x for x in (r["method"], r["target"], r.get("body_text")) if x))'
        curl -s -X POST "$control/requests/clear" >/dev/null
    }
    fail_next() { curl -s -X POST "$control/fail" -d "$1" >/dev/null; }
        # field <answer> <key>: a member of an "ok" answer's record.
    field() { /usr/bin/python3 -c 'import json,sys; print(json.loads("{" + sys.argv[1] + "}")["ok"][sys.argv[2]])' "$1" "$2"; }

    # The session's first configuration fetch fails, so it holds no copy for a while.
    fail_next '{"status":503,"body":{"code":"maintenance","message":"점검 중"},"path":"/api/v1/client-config"}'
    signed_in=$(ask '"invoke":"login","args":{"serverUrl":"'"$base"'","login":"admin","password":"kelvo-admin","autoLogin":false,"visibility":{"__channel":1}}')
    check_text "door: the administrator is signed in" 1 "$([[ $signed_in == *'"ok":{'* ]] && echo 1)"
    sent >/dev/null
    ask '"invoke":"client_config","args":{}' >/dev/null
    ask '"invoke":"client_config","args":{}' >/dev/null
    check_text "door: client_config fetches while the session holds no copy" "GET /api/v1/client-config
GET /api/v1/client-config" "$(sent)"
    # A changed configuration makes the session fetch and keep it; from then on no request.
    curl -s -X POST "$control/client-config" -d '{"max_upload_bytes":1234}' >/dev/null
    stored=""
    for _ in $(seq 1 200); do
        answer=$(ask '"invoke":"client_config","args":{}')
        [ -z "$(sent)" ] && [[ $answer == *'"max_upload_bytes":1234'* ]] && { stored=yes; break; }
    done
    check_text "door: client_config answers the stored copy without a request" yes "$stored"
    M=/api/v1/channels/$C/messages
    ask '"invoke":"list_messages","args":{"channelId":"'"$C"'"}' >/dev/null
    ask '"invoke":"list_messages","args":{"channelId":"'"$C"'","before":"'"$U"'","after":"'"$C"'","around":"'"$U"'"}' >/dev/null
    check_text "door: list_messages targets" "GET $M?limit=50
GET $M?before=$U&after=$C&around=$U&limit=50" "$(sent)"

    posted=$(ask '"invoke":"send_message","args":{"channelId":"'"$C"'","content":"문 앞에서"}')
    msg=$(field "$posted" id)
    check_text "door: send_message's eight keys" \
        "POST $M {\"content\":\"문 앞에서\",\"embeds\":[],\"reply_to\":null,\"attachment_ids\":[],\"p2p_files\":[],\"thread_id\":null,\"also_in_channel\":false,\"buttons\":[]}" "$(sent)"
    ask '"invoke":"edit_message","args":{"channelId":"'"$C"'","messageId":"'"$msg"'","content":"고침"}' >/dev/null
    check_text "door: edit_message sends null embeds and buttons" \
        "PATCH $M/$msg {\"content\":\"고침\",\"embeds\":null,\"buttons\":null}" "$(sent)"
    check_text "door: delete_message on 204" '"ok":null' \
        "$(ask '"invoke":"delete_message","args":{"channelId":"'"$C"'","messageId":"'"$msg"'"}')"
    fail_next '{"status":200,"body":{"gone":true}}'
    check_text "door: delete_message on 200 with a body" '"ok":null' \
        "$(ask '"invoke":"delete_message","args":{"channelId":"'"$C"'","messageId":"'"$msg"'"}')"
    sent >/dev/null

    ask '"invoke":"api_call","args":{"method":"GET","path":"/channels/'"$C"'/messages","query":{"b":1,"a":"x y"}}' >/dev/null
    check_text "door: api_call query pairs in name order" "GET $M?a=x+y&b=1" "$(sent)"
    refusals=""
    for p in '/users/../admin' '/users//me' '/search?q=x' '/a#b' '/a\\b' 'channels' '/gateway' '/a/%2e%2E/b' '/a%2Fb' '/a%5cb' '/a b'; do
        refusals+=$(ask '"invoke":"api_call","args":{"method":"GET","path":"'"$p"'"}')$'\n'
    done
    check_text "door: refused paths send nothing" "" "$(sent)"
    check_text "door: refused paths answer invalid path" 11 "$(grep -c '"code":"file","message":"invalid path ' <<<"$refusals")"
    fail_next '{"status":200,"sealed_raw":"{\"b\":[{\"d\":1,\"c\":2}],\"a\":0}"}'
    check_text "door: api_call answers sorted" '"ok":{"a":0,"b":[{"c":2,"d":1}]}' \
        "$(ask '"invoke":"api_call","args":{"method":"GET","path":"/users/@me"}')"
    fail_next '{"status":204}'
    check_text "door: api_call 204 is null" '"ok":null' "$(ask '"invoke":"api_call","args":{"method":"POST","path":"/x"}')"
    sent >/dev/null

    ask '"invoke":"create_channel","args":{"req":{"name":"문","kind":"text"}}' >/dev/null
    check_text "door: create_channel's twelve keys" \
        'POST /api/v1/channels {"name":"문","kind":"text","topic":null,"is_private":false,"member_ids":[],"org_unit_id":null,"auto_join":false,"voice_approval":false,"voice_mute_on_join":false,"voice_mic_approval":false,"voice_exempt":[],"category_id":null}' "$(sent)"
    ask '"invoke":"update_channel","args":{"channelId":"'"$C"'","req":{"name":"일반"}}' >/dev/null
    ask '"invoke":"update_channel","args":{"channelId":"'"$C"'","req":{"category_id":null,"is_private":false}}' >/dev/null
    check_text "door: update_channel bodies" "PATCH /api/v1/channels/$C {\"name\":\"일반\",\"topic\":null,\"position\":null,\"sync_permissions\":false}
PATCH /api/v1/channels/$C {\"name\":null,\"topic\":null,\"position\":null,\"category_id\":null,\"sync_permissions\":false,\"is_private\":false}" "$(sent)"
    fail_next '{"status":204}'
    check_text "door: list_webhooks answered 204" '"err":{"code":"network","message":"잘못된 응답: EOF while parsing a value at line 1 column 0"}' \
        "$(ask '"invoke":"list_webhooks","args":{"channelId":"'"$C"'"}')"
    sent >/dev/null

    check_text "door: set_overwrite answers null" '"ok":null' \
        "$(ask '"invoke":"set_overwrite","args":{"channelId":"'"$C"'","kind":"user","targetId":"'"$U"'","allow":18446744073709551615,"deny":0}')"
    check_text "door: set_overwrite sends the exact set" \
        "PUT /api/v1/channels/$C/overwrites/user/$U {\"allow\":18446744073709551615,\"deny\":0}" "$(sent)"
    ask '"invoke":"delete_overwrite","args":{"channelId":"'"$C"'","kind":"user","targetId":"'"$U"'"}' >/dev/null
    joined=$(ask '"invoke":"voice_join","args":{"channelId":"c3d1a7f0-2e58-4b9a-8d20-000000000005"}')
    check_text "door: voice_join without mute_on_join" "False" "$(field "$joined" mute_on_join)"
    sent >/dev/null

    ask '"invoke":"update_user","args":{"userId":"'"$U"'","req":{}}' >/dev/null
    ask '"invoke":"update_role","args":{"roleId":"0b9c7a4e-1d2f-4a60-8c11-000000000003","req":{}}' >/dev/null
    check_text "door: all-null update bodies" "PATCH /api/v1/users/$U {\"job_grade\":null,\"display_name\":null,\"avatar_url\":null,\"password\":null,\"is_disabled\":null,\"title\":null,\"phone\":null,\"mobile\":null}
PATCH /api/v1/roles/0b9c7a4e-1d2f-4a60-8c11-000000000003 {\"name\":null,\"color\":null,\"position\":null,\"permissions\":null}" "$(sent)"
    check_text "door: a 409 passes its code and message" '"err":{"code":"conflict","message":"이미 사용 중인 이메일입니다."}' \
        "$(ask '"invoke":"create_user","args":{"req":{"email":"JIWOO@kelvo.test","username":"new","display_name":"n","password":"p"}}')"
    bot=$(ask '"invoke":"create_bot","args":{"req":{"username":"door-bot","display_name":"봇"}}')
    token=$(field "$bot" token)
    check_text "door: the bot token is answered" 1 "$([ ${#token} -ge 20 ] && echo 1)"
    check_text "door: the bot token is never logged at trace" 0 "$(grep -cF -- "$token" "$door_log")"
    sent >/dev/null
    exec {DOOR[1]}>&-
    wait "$DOOR_PID" 2>/dev/null
    rm -f "$door_log"
    stop_devserver
fi
rm -rf "$door_home"
