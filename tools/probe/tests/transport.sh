# Sealing, frames, URLs, address rules, UUIDs and form encoding through qz-probe. The sealing
# checks run both ways against the independent Python implementation (python3-cryptography).
vectors_py="$here/../../../scripts/seal-vectors.py"
tok="qzt_probe_token"
ctx="call/01935c7e-8a4b-7d21-9f3e-5c6b7a8d9e0f/POST//api/v1/channels/x/messages?limit=50"

for plain in '' '{"content":"회의 10시"}' "$(head -c 3000 /dev/zero | tr '\0' 'x')"; do
    hex=$(printf '%s' "$plain" | "$PROBE" seal "$tok" "$ctx")
    n=$(printf '%s' "$plain" | wc -c)
    check_text "sealed length for $n bytes" $((n * 2 + 128)) ${#hex}
    check_text "python opens what C++ sealed (${#plain} chars)" "$plain" "$(printf '%s' "$hex" | /usr/bin/python3 "$vectors_py" open "$tok" "$ctx")"
    hex=$(printf '%s' "$plain" | /usr/bin/python3 "$vectors_py" seal "$tok" "$ctx")
    check_text "C++ opens what python sealed (${#plain} chars)" "$plain" "$(printf '%s' "$hex" | "$PROBE" open "$tok" "$ctx")"
done
hex=$(printf 'x' | "$PROBE" seal "$tok" "$ctx")
INPUT=$hex check "another context does not open" 1 "ERR: does not open" -- open "$tok" "${ctx}0"
INPUT=$hex check "another secret does not open" 1 "ERR: does not open" -- open "${tok}x" "$ctx"
INPUT=$hex check "an empty secret opens nothing" 1 "ERR: does not open" -- open "" "$ctx"
INPUT=zz check "open wants hex" 1 "ERR: not hex" -- open "$tok" "$ctx"
INPUT=x check "an empty secret seals nothing" 1 "ERR: cannot seal" -- seal "" "$ctx"
check_text "python refuses another context" "ERR: does not open" "$(printf '%s' "$hex" | /usr/bin/python3 "$vectors_py" open "$tok" "${ctx}0")"

INPUT='' check "http context" 0 "call/n-1/GET//api/v1/users/@me" -- http-context GET /api/v1/users/@me n-1

frames=$(printf 'ready\nhello\n' | "$PROBE" frames "$tok" s-1 server encode)
INPUT=$frames check "server frames decode in order" 0 $'ready\nhello' -- frames "$tok" s-1 server decode
INPUT=$(sed -n 2p <<<"$frames") check "the first frame is number 1" 1 "ERR: frame 1 does not open" -- frames "$tok" s-1 server decode
INPUT=$frames check "client frames are not server frames" 1 $'ERR: frame 1 does not open\nERR: frame 2 does not open' -- frames "$tok" s-1 client decode
f1=$(sed -n 1p <<<"$frames")
check_text "frame 1 opens under its context in python" "ready" "$(printf '%s' "$f1" | /usr/bin/python3 "$vectors_py" open "$tok" "ws/s-1/server/1")"
INPUT='' check "frames usage" 2 "" -- frames "$tok" s-1 sideways encode

INPUT='' check "url" 0 '{"href":"https://example.com:8443/a?","host":"example.com","port":8443,"path":"/a","query":"","fragment":null}' -- url ' HTTPS://Example.COM:8443/a?'
INPUT='' check "url ipv6" 0 '{"href":"http://[::1]/","host":"[::1]","port":null,"path":"/","query":null,"fragment":null}' -- url 'http://[0:0::1]:80'
INPUT='' check "url refused" 1 "ERR: invalid port number" -- url 'https://h:65536/'

probe_home=$(mktemp -d)
HOME=$probe_home INPUT='' check "address loopback" 0 "{\"loopback\":true,\"authenticated\":true,\"local_certificate\":\"$probe_home/.qz-dev/tls/localhost-3000.der\"}" -- address 'https://LOCALHOST:3000'
HOME=$probe_home INPUT='' check "address default port" 0 "{\"loopback\":true,\"authenticated\":false,\"local_certificate\":\"$probe_home/.qz-dev/tls/localhost-443.der\"}" -- address 'https://127.9.9.9/?'
HOME=$probe_home INPUT='' check "address without port" 0 '{"loopback":false,"authenticated":false,"local_certificate":null}' -- address 'mailto:a@b'
rmdir "$probe_home"

v7=$("$PROBE" uuid v7)
case "$v7" in
    [0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]-[0-9a-f][0-9a-f][0-9a-f][0-9a-f]-7[0-9a-f][0-9a-f][0-9a-f]-[89ab][0-9a-f][0-9a-f][0-9a-f]-[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])
        passed=$((passed + 1)) ;;
    *) failed=$((failed + 1)); echo "FAIL uuid v7 form: $v7" ;;
esac
check_text "uuid v4 version digit" "4" "$("$PROBE" uuid v4 | cut -c15)"
INPUT='' check "uuid usage" 2 "" -- uuid v5

INPUT='[["filename","보고서 v1&2=+.pdf"]]' check "form-urlencode name" 0 "filename=%EB%B3%B4%EA%B3%A0%EC%84%9C+v1%262%3D%2B.pdf" -- form-urlencode
INPUT='[["a","a*b-c._~!"],["\u00e9 x",""]]' check "form-urlencode marks" 0 "a=a*b-c._%7E%21&%C3%A9+x=" -- form-urlencode
INPUT='[]' check "form-urlencode empty" 0 "" -- form-urlencode
INPUT='{"a":1}' check "form-urlencode wants pairs" 1 "ERR: expected a JSON array of [key, value] text pairs" -- form-urlencode
