# The API client through qz-probe: the server address check, then REST calls against the dev
# server (skipped when node or its packages are missing).
certified="ERR: 잘못된 서버 주소: 인증서가 있는 https:// 서버 주소를 입력하세요."
check "address without scheme" 0 "https://kelvo.example.com:8443" -- base "  kelvo.example.com:8443/ "
check "loopback http becomes https" 0 "https://localhost:3000" -- base "http://localhost:3000"
check "path prefix kept" 0 "https://kelvo.example.com/base" -- base "https://kelvo.example.com/base//"
check "remote http refused" 1 "$certified" -- base "http://kelvo.example.com"
check "empty query refused" 1 "$certified" -- base "https://kelvo.example.com?"
check "credentials refused" 1 "$certified" -- base "https://me@kelvo.example.com"
check "base needs one argument" 2 "" -- base
check "api needs a server" 2 "" -- api GET /users/@me
check "api refuses a bad query" 2 "" -- api --server https://localhost:1 GET /x --query "{"

if start_devserver; then
    token=$(sign_in jiwoo kelvo-demo)
    me='{"invisible":false,"visibility_revision":0,"user":{"id":"5f0e3c2a-8b41-4d7e-9a10-000000000002","username":"jiwoo","display_name":"이지우","avatar_url":null,"is_bot":false},"email":"jiwoo@kelvo.test","role_ids":[],"permissions":99871744}'
    check "unsealed sign-in, then a sealed GET" 0 "$me" -- api --server "$base" --token "$token" GET /users/@me
    check "the query reaches the server" 1 "ERR: 잘못된 요청입니다." -- api --server "$base" --token "$token" \
        GET /channels/c3d1a7f0-2e58-4b9a-8d20-000000000001/messages --query '{"limit":"many"}'
    check "error body" 1 "ERR: 찾을 수 없습니다." -- api --server "$base" --token "$token" GET /channels/0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b
    check "unknown token" 1 "ERR: 로그인이 필요합니다" -- api --server "$base" --token "x$token" GET /users/@me
    check "sign-out answers 204" 0 "" -- api --server "$base" --token "$token" POST /auth/logout
    check "signed out" 1 "ERR: 로그인이 필요합니다" -- api --server "$base" --token "$token" GET /users/@me
    stop_devserver
fi
