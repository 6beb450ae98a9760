# Offered files and the offers file through qz-probe.
offer_id=67e55044-10b1-426f-9247-bb680e5fe0c8
INPUT='["/p","p",1,["'$offer_id'",null,false,[0,0]]]' check "shared file in its array form" 0 \
    '{"path":"/p","filename":"p","size":1,"upload":{"channel_id":"'$offer_id'","thread_id":null,"also_in_channel":false,"modified":{"secs_since_epoch":0,"nanos_since_epoch":0}}}' -- record SharedFile text
INPUT='["/p","p",1]' check "shared file array one element short" 1 \
    'ERR: invalid length 3, expected struct SharedFile with 4 elements' -- record SharedFile captured
INPUT='{"req":{"channel_id":"'$offer_id'","also_in_channel":true}}' check "upload target without its time" 1 \
    'ERR: invalid args `req` for command `share_file`: missing field `modified`' -- arg UploadTarget share_file req
INPUT=' {} ' check "empty offers file" 0 '{}' -- offers
INPUT='{"67E55044-10B1-426F-9247-BB680E5FE0C8":{"size":5,"filename":"a.txt","path":"/tmp/a.txt","x":1}}' \
    check "older offer with an upper-case id" 0 \
    '{"'$offer_id'":{"path":"/tmp/a.txt","filename":"a.txt","size":5,"upload":null}}' -- offers
INPUT='{"nope":{}}' check "offer id that is no UUID" 1 \
    'ERR: UUID parsing failed: invalid character: found `n` at 1 at line 1 column 7' -- offers
INPUT='{"'$offer_id'":{"path":"/p","filename":"p","size":1,"size":1}}' check "offer with its size twice" 1 \
    'ERR: duplicate field `size` at line 1 column 83' -- offers
INPUT='' check "offers takes no arguments" 2 "" -- offers x
