# Message and content records through qz-probe: a round trip, positions, the chat tool's inputs.
MSG='{"id":"018F2B6C-7A10-7C3D-9E21-5A6B7C8D9E0F","channel_id":"018f2b6c-0000-7000-8000-00000000c0de","author":{"name":"김민지","is_bot":false},"content":"안녕","embeds":[{}],"mentions":[],"mention_everyone":false,"attachments":[["018f2b6c-2222-7000-8000-000000000001","a.png","image/png",3]],"p2p_files":[],"created_at":"2024-05-01T09:30:00+09:00","also_in_channel":false,"reactions":[],"mention_here":false,"buttons":[{"label":"OK"}],"chat_tool":null}'
MSG_OUT='{"id":"018f2b6c-7a10-7c3d-9e21-5a6b7c8d9e0f","channel_id":"018f2b6c-0000-7000-8000-00000000c0de","author":{"user_id":null,"webhook_id":null,"name":"김민지","avatar_url":null,"is_bot":false},"content":"안녕","embeds":[{"title":null,"description":null,"url":null,"color":null,"author_name":null,"fields":[],"footer":null,"image_url":null,"timestamp":null}],"mentions":[],"mention_everyone":false,"reply_to":null,"attachments":[{"id":"018f2b6c-2222-7000-8000-000000000001","filename":"a.png","content_type":"image/png","size":3}],"p2p_files":[],"created_at":"2024-05-01T00:30:00Z","edited_at":null,"thread_id":null,"also_in_channel":false,"thread":null,"reactions":[],"mention_here":false,"buttons":[{"action_id":"","label":"OK","style":"default","value":null,"url":null,"confirm":null}],"command":null,"deleted":null,"reply_preview":null}'
INPUT="$MSG" check "message round trip from bytes" 0 "$MSG_OUT" -- record Message bytes
INPUT="[$MSG]" check "message list" 0 "[$MSG_OUT]" -- record MessageList bytes
INPUT='{}' check "message list needs an array" 1 \
    'ERR: invalid type: map, expected a sequence at line 1 column 0' -- record MessageList bytes
INPUT='{"kind":1,"title":"T","players":[],"rows":[]}' check "chat tool variant index from a captured value" 0 \
    '{"kind":"ladder","title":"T","players":[],"rows":[]}' -- record ChatTool captured
INPUT='{"kind":1,"title":"T","players":[],"rows":[]}' check "chat tool variant index refused from text" 1 \
    'ERR: invalid type: integer `1`, expected variant identifier at line 1 column 9' -- record ChatTool text
INPUT='{"kind":"poll","options":[]}' check "chat tool field error behind the closing brace" 1 \
    'ERR: missing field `title` at line 1 column 28' -- record ChatTool text
INPUT='{"file":{"offer_id":"018f2b6c-3333-7000-8000-000000000001","filename":"a","content_type":"b","size":1}}' \
    check "file offer argument with its defaults" 0 \
    '{"offer_id":"018f2b6c-3333-7000-8000-000000000001","filename":"a","content_type":"b","size":1,"withdrawn":false}' \
    -- arg P2pFile p2p_receive file
INPUT='{"attachment":{"id":"018f2b6c-2222-7000-8000-000000000001","filename":"a","content_type":"b"}}' \
    check "attachment argument lacking size" 1 \
    'ERR: invalid args `attachment` for command `download_attachment`: missing field `size`' \
    -- arg Attachment download_attachment attachment
