# Channel, command and bot records through qz-probe.
INPUT='{"id":"67E55044-10B1-426F-9247-BB680E5FE0C8","kind":{"dm":null},"name":"","position":-1,"is_private":true,"recipients":[],"my_permissions":18446744073709551615,"category_id":null}' \
    check "channel: written back lower-case, nulls in place, no category key" 0 \
    '{"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","kind":"dm","name":"","topic":null,"position":-1,"is_private":true,"org_unit_id":null,"recipients":[],"my_permissions":18446744073709551615,"membership":null}' \
    -- record Channel bytes
INPUT='["67e55044-10b1-426f-9247-bb680e5fe0c8","dm","",null,0,true,null]' \
    check "channel array form ending before the recipients" 1 \
    'ERR: invalid length 7, expected struct Channel with 11 elements at line 1 column 65' -- record Channel text
INPUT='[true,false]' check "membership array form counts the first missing field without default" 1 \
    'ERR: invalid length 3, expected struct ChannelMembership with 4 elements' -- record ChannelMembership captured
INPUT='{"kind":{"text":null,"voice":null}}' check "channel kind argument with two keys" 1 \
    'ERR: invalid args `kind` for command `create_channel`: invalid value: map, expected map with a single key' \
    -- arg ChannelKind create_channel kind
INPUT='[{"command":"/x","description":"d","options":[["user","who"]]}]' check "command list with an option in array form" 0 \
    '[{"command":"/x","description":"d","usage_hint":null,"bot_id":null,"options":[{"type":"user","name":"who","description":"","required":false,"choices":[],"options":[]}],"channel_ids":[]}]' \
    -- record SlashCommandList text
INPUT='["67e55044-10b1-426f-9247-bb680e5fe0c8",true]' check "moderation array form needs the owner" 1 \
    'ERR: invalid length 3, expected struct ChannelModeration with 6 elements at line 1 column 45' -- record ChannelModeration bytes
INPUT='[{"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","channel_id":"67e55044-10b1-426f-9247-bb680e5fe0c8","name":"n","created_at":"2024-03-01T09:00:00+09:00"}]' \
    check "webhook list: pending_url defaults to false, time in UTC" 0 \
    '[{"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","channel_id":"67e55044-10b1-426f-9247-bb680e5fe0c8","name":"n","avatar_url":null,"created_by":null,"created_at":"2024-03-01T00:00:00Z","url":null,"pending_url":false}]' \
    -- record WebhookList bytes
