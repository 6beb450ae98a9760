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
rm -rf "$door_home"
