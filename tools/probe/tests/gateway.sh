# Gateway records through qz-probe: server events, client frames, signals and the ready payload.
A=67e55044-10b1-426f-9247-bb680e5fe0c8
B=0b5c8a44-2c7e-4b1f-9d0e-3a6f1c2d4e5f
INPUT="{\"d\":{\"user_id\":\"${A^^}\",\"online\":true},\"x\":[{}],\"t\":\"presence_update\"}" \
    check "event: payload first, id lower-cased, default filled in" 0 \
    "{\"t\":\"presence_update\",\"d\":{\"user_id\":\"$A\",\"online\":true,\"auto_away\":false}}" \
    -- event text
INPUT='["heartbeat_ack",null]' check "event: array form of a kind without data" 0 \
    '{"t":"heartbeat_ack"}' -- event bytes
INPUT='{"t":"ready"}' check "event: missing payload" 1 'ERR: missing field `d` at line 1 column 13' \
    -- event text
INPUT='{"t":"dm_receipt","d":["'$A'","'$B'"]}' check "event: own fields only as an object" 1 \
    'ERR: invalid type: sequence, expected struct variant ServerEvent::DmReceipt at line 1 column 22' \
    -- event text
INPUT='' check "event: input form required" 2 '' -- event
INPUT='' check "frame: heartbeat" 0 '{"op":"heartbeat"}' -- frame heartbeat
INPUT='' check "frame: idle false is written" 0 '{"op":"idle","idle":false}' -- frame idle '{"idle":false}'
INPUT='' check "frame: signal members in order" 0 \
    "{\"op\":\"signal\",\"to\":\"$A\",\"transfer_id\":\"$B\",\"signal\":{\"type\":\"reject\",\"reason\":\"no_connection\"}}" \
    -- frame signal "{\"signal\":{\"reason\":\"no_connection\",\"type\":\"reject\"},\"transfer_id\":\"$B\",\"to\":\"$A\"}"
INPUT='' check "frame: a missing member" 1 'ERR: missing field `channel_id`' -- frame typing '{}'
INPUT='' check "frame: unknown operation" 1 'ERR: unknown operation resume' -- frame resume
INPUT='{"type":3,"candidate":"c"}' check "signal: index tag only when held" 0 \
    '{"type":"candidate","candidate":"c","sdp_mid":null,"sdp_mline_index":null}' -- record RtcSignal captured
INPUT='["answer"]' check "signal: short array form" 1 \
    'ERR: invalid length 0, expected struct variant RtcSignal::Answer with 1 element at line 1 column 10' \
    -- record RtcSignal text
INPUT='[{"user":{"id":"'$A'","username":"u","display_name":"d","is_bot":false},"role_ids":[],"permissions":0},[],[]]' \
    check "ready: array form stops before a required field" 1 \
    'ERR: invalid length 4, expected struct ReadyPayload with 19 elements at line 1 column 141' \
    -- record ReadyPayload bytes
