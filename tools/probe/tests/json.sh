# The JSON record engine through qz-probe: the synthetic ProbeRecord on every input.
INPUT='{"count":3,"name":"x","extra":[{"deep":[[[]]]}]}' check "record bytes reads and writes back in order" 0 \
    '{"name":"x","count":3,"ref":null,"enabled":true}' -- record ProbeRecord bytes
INPUT='["x",3,null,true,1]' check "surplus element from text" 1 \
    'ERR: trailing characters at line 1 column 18' -- record ProbeRecord text
INPUT='["x",3,null,true,1]' check "surplus element from a captured value" 1 \
    'ERR: invalid length 5, expected 4 elements in sequence' -- record ProbeRecord captured
INPUT='{"name":"x","count":1,"name":"y"}' check "duplicate key" 1 \
    'ERR: duplicate field `name` at line 1 column 28' -- record ProbeRecord bytes
INPUT='{"r":["x",3,null,true,1]}' check "surplus element from a parsed document" 1 \
    'ERR: invalid args `r` for command `c`: invalid length 5, expected fewer elements in array' -- arg ProbeRecord c r
INPUT='{}' check "absent argument" 1 \
    'ERR: invalid args `r` for command `c`: command c missing required key r' -- arg ProbeRecord c r
INPUT='{"kind":{"user":null}}' check "enum argument as a single-key map" 0 '"user"' -- arg ProbeKind set_overwrite kind
INPUT='[{"name":"a","count":1},["b",2,null]]' check "a list" 0 \
    '[{"name":"a","count":1,"ref":null,"enabled":true},{"name":"b","count":2,"ref":null,"enabled":true}]' -- record ProbeRecordList bytes
INPUT='{"a":[1,2,]}' check "json-check reports syntax errors with positions" 1 \
    'ERR: trailing comma at line 1 column 11' -- json-check
INPUT=' [1, {"a": "\u00e9"}] ' check "json-check accepts well-formed text" 0 'ok' -- json-check
INPUT='{}' check "record needs a known type" 2 '' -- record NoSuchType bytes
INPUT='{"delta":0,"at":"2024-03-01T09:00:00.5+09:00","style":{"danger":{}}}' check "enum as {name:{}} from text" 1 \
    'ERR: invalid type: map, expected unit at line 1 column 64' -- record ProbeBox text
INPUT='{"delta":0,"at":"2024-03-01T09:00:00.5+09:00","style":{"danger":{}}}' check "enum as {name:{}} from a captured value" 0 \
    '{"delta":0,"small":0,"big":0,"at":"2024-03-01T00:00:00.500Z","due":null,"style":"danger","items":[],"kind":null}' -- record ProbeBox captured
INPUT='{"title":"T","rows":[[1,2]],"kind":"ladder"}' check "tagged value with its tag last" 0 \
    '{"kind":"ladder","title":"T","rows":[[1,2]]}' -- record ProbeTool bytes
INPUT='{"kind":1,"title":"T","rows":[]}' check "tag by index only from a captured value" 1 \
    'ERR: invalid type: integer `1`, expected variant identifier at line 1 column 9' -- record ProbeTool text
