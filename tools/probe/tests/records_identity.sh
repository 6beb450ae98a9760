# Identity and organisation records through qz-probe: a round trip, positioned and plain errors,
# the overwrite kind argument, the do-not-disturb decision and the permission table.
ID=0b6e3a52-3c1e-4d5a-9a40-6f1d2c3b4a51
USER='{"id":"'$ID'","username":"mj","display_name":"민지","avatar_url":null,"is_bot":false}'
PROFILE='{"job_grade":null,"title":null,"department":null,"responsibilities":null,"work_location":null,"work_hours":null,"bio":null,"org_unit_id":null,"phone":null,"mobile":null,"email":null,"timezone":null,"status":null,"away":true,"dnd_until":null,"dnd_schedule":{"start":"22:00","end":"07:00"}}'

INPUT='{"profile":{"dnd_schedule":{"end":"07:00","start":"22:00"},"away":true},"is_disabled":false,"online":true,"role_ids":[],"user":'"$USER"'}' \
check "member round trip, keys in table order, auto_away written" 0 \
    '{"user":'"$USER"',"role_ids":[],"online":true,"auto_away":false,"is_disabled":false,"profile":'"$PROFILE"'}' -- record Member bytes
INPUT='{"user":{"id":"'$ID'","username":"mj","is_bot":false},"role_ids":[],"permissions":0}' \
check "me: nested missing field with its position" 1 \
    'ERR: missing field `display_name` at line 1 column 84' -- record Me bytes
INPUT='{"user":{"id":"'$ID'","username":"mj","is_bot":false},"role_ids":[],"permissions":0}' \
check "me: the same from a captured value, no position" 1 \
    'ERR: missing field `display_name`' -- record Me captured
INPUT='[]' check "profile: empty array fails at 1" 1 \
    'ERR: invalid length 1, expected struct Profile with 16 elements at line 1 column 2' -- record Profile text
INPUT='["'$ID'","r",null,1,3,false,null,0]' check "role: surplus element from a captured value" 1 \
    'ERR: invalid length 8, expected 7 elements in sequence' -- record Role captured
INPUT='[{"kind":"Role","target_id":"'$ID'","allow":0,"deny":0}]' check "overwrite list: kind in capitals" 1 \
    'ERR: unknown variant `Role`, expected `role` or `user` at line 1 column 15' -- record PermissionOverwriteList bytes
INPUT='{"kind":{"user":null}}' check "kind argument as a single-key map" 0 '"user"' -- arg OverwriteKind set_overwrite kind
INPUT='{"kind":{"user":null,"role":null}}' check "kind argument with two keys" 1 \
    'ERR: invalid args `kind` for command `set_overwrite`: invalid value: map, expected map with a single key' -- arg OverwriteKind set_overwrite kind
INPUT='{"kind":7}' check "kind argument as a number" 1 \
    'ERR: invalid args `kind` for command `delete_overwrite`: invalid type: integer `7`, expected string or map' -- arg OverwriteKind delete_overwrite kind

INPUT='{"away":false,"dnd_schedule":{"start":"22:00","end":"07:00"}}'
check "dnd over midnight, inside" 0 true -- dnd 2026-03-01T12:00:00Z 23:30
check "dnd over midnight, outside" 0 false -- dnd 2026-03-01T12:00:00Z 07:00
INPUT='{"away":false,"dnd_until":"2026-03-01T21:30:00+09:00"}'
check "dnd_until still ahead" 0 true -- dnd 2026-03-01T12:00:00Z 12:00
check "dnd_until passed" 0 false -- dnd 2026-03-01T12:30:00Z 12:00
INPUT='{"away":false,"dnd_schedule":{"start":"22:00:00","end":"07:00"}}'
check "dnd with a schedule that is no HH:MM" 0 false -- dnd 2026-03-01T12:00:00Z 23:30
INPUT='{}' check "dnd with an unreadable profile" 1 'ERR: missing field `away` at line 1 column 2' -- dnd 2026-03-01T12:00:00Z 23:30
INPUT='{"away":false}' check "dnd needs a time of day" 2 '' -- dnd 2026-03-01T12:00:00Z 25:00

INPUT='' check "permission bits" 0 \
    '{"bits":{"ADMINISTRATOR":1,"MANAGE_CHANNELS":2,"MANAGE_ROLES":4,"MANAGE_USERS":8,"MANAGE_WEBHOOKS":16,"MANAGE_MESSAGES":32,"MANAGE_GROUPS":64,"MANAGE_ORG":128,"MANAGE_APPS":256,"MANAGE_SERVER":512,"VIEW_CHANNEL":1024,"SEND_MESSAGES":2048,"MENTION_EVERYONE":4096,"ATTACH_FILES":8192,"ADD_REACTIONS":16384,"SEND_IN_THREADS":32768,"SHARE_P2P":65536,"USE_APPS":131072,"MANAGE_APPROVAL_FORMS":262144,"MANAGE_LEAVE":524288,"CONNECT":1048576,"SPEAK":2097152,"VIDEO":4194304,"SCREEN_SHARE":8388608,"CREATE_CHANNELS":16777216,"CREATE_PRIVATE_CHANNELS":33554432,"START_DMS":67108864,"USE_AI":134217728,"MANAGE_KNOWLEDGE":268435456,"VIEW_AI_USAGE":536870912,"MANAGE_NOTICES":1073741824,"CREATE_PRIVATE_VOICE":2147483648,"APPEAR_OFFLINE":4294967296,"USE_MCP":8589934592,"CREATE_APPS":17179869184},"channel":["MANAGE_CHANNELS","MANAGE_WEBHOOKS","MANAGE_MESSAGES","VIEW_CHANNEL","SEND_MESSAGES","MENTION_EVERYONE","ATTACH_FILES","ADD_REACTIONS","SEND_IN_THREADS","SHARE_P2P","USE_APPS","CONNECT","SPEAK","VIDEO","SCREEN_SHARE"]}' -- permission-bits
unset INPUT
