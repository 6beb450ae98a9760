# Service records through qz-probe: answers read whole, request arguments, calendar times and
# transfer events.
INPUT=' {"ice_servers":[],"max_upload_bytes":0}
' check "client configuration with its defaults" 0 \
    '{"max_upload_bytes":0,"ice_servers":[],"p2p_relay":"auto","p2p_relay_max_mb":0,"p2p_restart":false}' -- record ClientConfig bytes
INPUT='[5,[],"auto",0,false,1]' check "configuration array one element too long" 1 \
    'ERR: trailing characters at line 1 column 22' -- record ClientConfig bytes
INPUT='{"message":"없음"}' check "error body without a code" 1 \
    'ERR: missing field `code` at line 1 column 20' -- record ErrorBody bytes
INPUT='{"req":{"category_id":null}}' check "channel update taking the channel out of its category" 0 \
    '{"name":null,"topic":null,"position":null,"category_id":null,"sync_permissions":false}' -- arg UpdateChannelRequest update_channel req
INPUT='{"req":[null,null,null]}' check "positional user creation without the e-mail address" 1 \
    'ERR: invalid args `req` for command `create_user`: invalid length 4, expected struct CreateUserRequest with 10 elements' -- arg CreateUserRequest create_user req
INPUT='{"req":{"password":31337}}' check "a password of the wrong kind is not echoed" 1 \
    'ERR: invalid args `req` for command `update_user`: invalid type: integer, expected a string' -- arg UpdateUserRequest update_user req
INPUT='{"id":"0b6e3a52-3c1e-4d5a-9a40-6f1d2c3b4a51","name":"p","status":"active","created_at":"2024-03-01T09:00:00.5+09:00","updated_at":"2024-03-01T00:00:00Z"}' \
    check "project times in UTC" 0 \
    '{"id":"0b6e3a52-3c1e-4d5a-9a40-6f1d2c3b4a51","name":"p","notes":null,"status":"active","created_at":"2024-03-01T00:00:00.500Z","updated_at":"2024-03-01T00:00:00Z"}' -- record GtdProject captured
INPUT='{"id":"0b6e3a52-3c1e-4d5a-9a40-6f1d2c3b4a51","total":9,"bytes":3,"kind":"progress"}' check "transfer event kind first" 0 \
    '{"kind":"progress","id":"0b6e3a52-3c1e-4d5a-9a40-6f1d2c3b4a51","bytes":3,"total":9}' -- record TransferEvent text
INPUT=' null
' check "QR poll not yet approved" 0 'null' -- qr-poll
INPUT='nul' check "QR poll with a broken null" 1 'ERR: EOF while parsing a value at line 1 column 3' -- qr-poll
INPUT='{}' check "QR poll answer without a token" 1 'ERR: missing field `token` at line 1 column 2' -- qr-poll
INPUT='{"token":"t","me":{"user":{"id":"0b6e3a52-3c1e-4d5a-9a40-6f1d2c3b4a51","username":"u","display_name":"d","is_bot":false},"role_ids":[],"permissions":0}}' \
    check "QR poll approved" 0 \
    '{"token":"t","me":{"invisible":false,"visibility_revision":0,"user":{"id":"0b6e3a52-3c1e-4d5a-9a40-6f1d2c3b4a51","username":"u","display_name":"d","avatar_url":null,"is_bot":false},"email":null,"role_ids":[],"permissions":0}}' -- qr-poll
INPUT='{"req":["n","dm",null]}' check "positional channel creation" 0 \
    '{"name":"n","kind":"dm","topic":null,"is_private":false,"member_ids":[],"org_unit_id":null,"auto_join":false,"voice_approval":false,"voice_mute_on_join":false,"voice_mic_approval":false,"voice_exempt":[],"category_id":null}' -- arg CreateChannelRequest create_channel req
