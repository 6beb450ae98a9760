# The update and export commands through the headless door: checks and installs against the
# dev server's update routes, with throwaway signing keys; exports through the scripted dialog.

sign_update="$here/../../../apps/desktop/native/tests/support/sign_update.py"

# door_start [door options...]: a door as a co-process; its output collects in $door_log.
door_start() {
    door_log=$(mktemp)
    coproc DOOR { "$PROBE" desktop --home "$HOME" --deadline-ms 5000 "$@" 2>"$door_log.err"; }
    door_in=${DOOR[1]}
    # Our own copy of the read end: bash closes the coprocess's descriptors once it has ended,
    # which would drop lines the door wrote just before it exited (as it does on a restart).
    exec {door_out}<&"${DOOR[0]}"
    door_pid=$DOOR_PID
}
door_send() { printf '%s\n' "$1" >&"$door_in"; }
# door_until <text>: reads the door's lines into the log until one contains the text; false
# when the door ends or stays silent for 20 s first.
door_until() {
    local line
    while IFS= read -r -t 20 line <&"$door_out"; do
        printf '%s\n' "$line" >>"$door_log"
        case "$line" in *"$1"*) return 0 ;; esac
    done
    return 1
}
# door_line <text>: the last logged line containing the text.
door_line() { grep -F -- "$1" "$door_log" | tail -n 1; }
door_stop() {
    exec {door_in}>&-
    while IFS= read -r -t 20 line <&"$door_out"; do printf '%s\n' "$line" >>"$door_log"; done
    wait "$door_pid" 2>/dev/null
    door_rc=$?
    exec {door_out}<&-
}
door_clean() { rm -f "$door_log" "$door_log.err"; }

# control <path> <JSON body>; the body goes through a file (a package is too long for argv).
control() {
    printf '%s' "$2" >"$work/control.json"
    curl -sf -X POST "$control_url$1" --data-binary "@$work/control.json" >/dev/null
}
requests() { curl -sf "$control_url/requests"; }

# publish <version> <package file> <signature file> [chunked|cut]
publish() {
    /usr/bin/python3 - "$1" "$2" "$3" "${4-}" >"$work/publish.json" <<'PY'
import base64, json, sys
version, package, signature, mode = sys.argv[1:5]
body = {"target": "linux", "arch": "x86_64", "version": version, "notes": "고침",
        "pub_date": "2025-03-01T09:09:00Z", "signature": open(signature).read(),
        "package_b64": base64.b64encode(open(package, "rb").read()).decode()}
if mode == "chunked": body["chunked"] = True
if mode == "cut": body["cut_at"] = 1000
print(json.dumps(body))
PY
    curl -sf -X POST "$control_url/updates/publish" --data-binary "@$work/publish.json" >/dev/null
}

# sign <package> <key file> <out>: writes the signature file, sets $pubkey.
sign() {
    local out
    out=$(/usr/bin/python3 "$sign_update" "$1" --key "$2") || return 1
    pubkey=$(printf '%s\n' "$out" | head -n 1)
    printf '%s\n' "$out" | tail -n +2 >"$3"
}

# progress_of <log>: the "downloaded/total" of every progress event, one a line.
progress_of() { sed -n 's/.*"event":"update-progress","payload":{"downloaded":\([0-9]*\),"total":\([0-9a-z]*\)}.*/\1\/\2/p' "$1"; }

if start_devserver; then
    control_url=$(head -n 1 "$devserver_out" | sed -n 's/.* control=\([^ ]*\).*/\1/p')
    work=$(mktemp -d)
    head -c 300000 /dev/urandom >"$work/pkg"
    size=$(stat -c %s "$work/pkg")
    sign "$work/pkg" "$work/key" "$work/pkg.sig"
    key=$pubkey
    sign "$work/pkg" "$work/other" "$work/other.sig"
    other=$pubkey
    printf 'another package' >"$work/wrong"
    sign "$work/wrong" "$work/key" "$work/wrong.sig"

    # Nothing published: null, the path with its placeholders filled, then nothing to install.
    door_start --default-server "$base" --update-pubkey "$key"
    door_send '{"id":1,"invoke":"build_info","args":{}}'
    door_until '"id":1'
    check_text "door build_info" "{\"id\":1,\"ok\":{\"version\":\"1.7.0\",\"default_server\":\"$base\",\"update_server\":\"$base\"}}" "$(door_line '"id":1')"
    door_send '{"id":2,"invoke":"check_update","args":{}}'
    door_until '"id":2'
    check_text "check without a release" '{"id":2,"ok":null}' "$(door_line '"id":2')"
    check_text "check path" 1 "$(requests | grep -c '"target":"/updates/check/linux/x86_64/1.7.0"')"
    door_send '{"id":3,"invoke":"install_update","args":{}}'
    door_until '"id":3'
    check_text "install without an update" '{"id":3,"err":"설치할 업데이트가 없습니다. 다시 확인해 주세요."}' "$(door_line '"id":3')"

    # A release; a failed check keeps it; a signature of another package fails the install,
    # which puts it back, so a retry downloads from 0 again.
    publish 1.8.0 "$work/pkg" "$work/wrong.sig"
    door_send '{"id":4,"invoke":"check_update","args":{}}'
    door_until '"id":4'
    check_text "check finds the release" '{"id":4,"ok":{"version":"1.8.0","current":"1.7.0","notes":"고침","date":"2025-03-01 9:09:00.0 +00:00:00"}}' "$(door_line '"id":4')"
    control /fail '{"status":500,"path":"/updates/check/linux/x86_64/1.7.0"}'
    door_send '{"id":5,"invoke":"check_update","args":{}}'
    door_until '"id":5'
    check_text "failed check" '{"id":5,"err":"업데이트를 확인하지 못했습니다: 서버가 HTTP 500(으)로 응답했습니다"}' "$(door_line '"id":5')"
    for id in 6 7; do
        : >"$door_log.round"
        door_send "{\"id\":$id,\"invoke\":\"install_update\",\"args\":{}}"
        door_until "\"id\":$id"
        check_text "install of a wrongly signed package $id" "{\"id\":$id,\"err\":\"업데이트를 설치하지 못했습니다: 서명이 업데이트 파일과 맞지 않습니다\"}" "$(door_line "\"id\":$id")"
    done
    check_text "each retry downloads the whole package" "$size/$size
$size/$size" "$(progress_of "$door_log" | grep "^$size/")"
    check_text "nothing installed" 0 "$(grep -c '"platform":"update_install"' "$door_log")"
    door_stop
    door_clean

    # Another key, and no key at all: refused before anything is downloaded.
    publish 1.8.0 "$work/pkg" "$work/pkg.sig"
    for opts in "--update-pubkey $other" ""; do
        # shellcheck disable=SC2086
        door_start --default-server "$base" $opts
        door_send '{"id":1,"invoke":"check_update","args":{}}'
        door_until '"id":1'
        door_send '{"id":2,"invoke":"install_update","args":{}}'
        door_until '"id":2'
        want="다른 키로 서명된 업데이트입니다"
        [ -z "$opts" ] && want="이 빌드에는 업데이트 검증 키가 없습니다"
        check_text "install refused (${opts:-no key})" "{\"id\":2,\"err\":\"업데이트를 설치하지 못했습니다: $want\"}" "$(door_line '"id":2')"
        check_text "nothing downloaded (${opts:-no key})" "" "$(progress_of "$door_log")"
        door_stop
        door_clean
    done

    # The good package, with a length and then chunked: one event per chunk up to the size, the
    # log line, the install and the restart, and no answer. A second install meanwhile finds none.
    for mode in length chunked; do
        [ "$mode" = chunked ] && publish 1.8.0 "$work/pkg" "$work/pkg.sig" chunked
        door_start --default-server "$base" --update-pubkey "$key"
        door_send '{"id":1,"invoke":"check_update","args":{}}'
        door_until '"id":1'
        door_send '{"id":2,"invoke":"install_update","args":{}}'
        door_send '{"id":3,"invoke":"install_update","args":{}}'
        door_until '"platform":"restart"'
        door_stop
        total=$size
        [ "$mode" = chunked ] && total=null
        last=$(progress_of "$door_log" | tail -n 1)
        check_text "last event ($mode)" "$size/$total" "$last"
        check_text "totals ($mode)" "" "$(progress_of "$door_log" | grep -v "/$total\$")"
        check_text "growing ($mode)" "$(progress_of "$door_log" | sort -t/ -n -k1,1 -u)" "$(progress_of "$door_log")"
        check_text "one answer, no-update ($mode)" 1 "$(grep -c '"err":"설치할 업데이트가 없습니다. 다시 확인해 주세요."' "$door_log")"
        check_text "update_install ($mode)" '{"platform":"update_install","version":"1.8.0"}' "$(door_line '"platform":"update_install"')"
        check_text "restart ($mode)" '{"platform":"restart"}' "$(door_line '"platform":"restart"')"
        # Nothing follows the restart but the door's own exit.
        check_text "restart is the last word ($mode)" '{"platform":"restart"}
{"platform":"exit","status":0}' "$(tail -n 2 "$door_log")"
        check_text "log line ($mode)" 1 "$(grep -c 'update installed; restarting.*version=1.8.0' "$door_log.err")"
        check_text "door ends on restart ($mode)" 0 "$door_rc"
        door_clean
    done

    # A package cut short of its announced length.
    publish 1.8.0 "$work/pkg" "$work/pkg.sig" cut
    door_start --default-server "$base" --update-pubkey "$key"
    door_send '{"id":1,"invoke":"check_update","args":{}}'
    door_until '"id":1'
    door_send '{"id":2,"invoke":"install_update","args":{}}'
    door_until '"id":2'
    case "$(door_line '"id":2')" in
        '{"id":2,"err":"업데이트를 설치하지 못했습니다: '*) check_text "cut package" ok ok ;;
        *) check_text "cut package" "install text" "$(door_line '"id":2')" ;;
    esac
    check_text "cut package not installed" 0 "$(grep -c '"platform":"update_install"' "$door_log")"
    door_stop
    door_clean

    # A development certificate that is no certificate.
    port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    printf 'garbage' >"$HOME/.qz-dev/tls/localhost-$port.der"
    door_start --default-server "https://127.0.0.1:$port"
    door_send '{"id":1,"invoke":"check_update","args":{}}'
    door_until '"id":1'
    case "$(door_line '"id":1')" in
        '{"id":1,"err":"로컬 업데이트 인증서 오류 '*) check_text "garbage certificate" ok ok ;;
        *) check_text "garbage certificate" "certificate text" "$(door_line '"id":1')" ;;
    esac
    door_stop
    door_clean
    rm -f "$HOME/.qz-dev/tls/localhost-$port.der"

    rm -rf "$work"
    stop_devserver
fi

# The contact export through the scripted save dialog, one call at a time.
work=$(mktemp -d)
# The proposed name's day is the platform clock's, in the process's time zone: the scripted
# instant is still the 4th in UTC but already the 5th in Seoul.
TZ=Asia/Seoul door_start
door_send '{"fake":"clock","now":"2026-03-04T15:30:00Z"}'
today=20260305
# export <id> <dialog answer or -> <format> <content> [part]: the call's answer line.
export_call() {
    [ "$2" != - ] && door_send "{\"fake\":\"dialog\",\"save\":\"$2\"}"
    local part=""
    [ -n "${5-}" ] && part=",\"part\":$5"
    door_send "{\"id\":$1,\"invoke\":\"save_org_export\",\"args\":{\"format\":\"$3\",\"content\":\"$4\"$part}}"
    door_until "{\"id\":$1,"
    door_line "{\"id\":$1,"
}
check_text "export: a text CP949 cannot hold" '{"id":1,"err":"CP949로 표현할 수 없는 문자가 있습니다. CSV 인코딩을 UTF-8로 바꿔 주세요."}' "$(export_call 1 - cp949 '가😀')"
check_text "export: no dialog for it" 0 "$(grep -c dialog_save "$door_log")"
check_text "export: .XLSX accepted" '{"id":2,"ok":true}' "$(export_call 2 "$work/a.XLSX" xlsx QQ== 3)"
check_text "export: dialog line" "{\"platform\":\"dialog_save\",\"title\":\"조직도 연락처 내보내기\",\"default_name\":\"조직도_${today}_03.xlsx\",\"filters\":[{\"name\":\"Excel 통합 문서\",\"extensions\":[\"xlsx\"]}],\"parent\":\"main\"}" "$(door_line dialog_save)"
check_text "export: workbook bytes" "41" "$(od -An -tx1 "$work/a.XLSX" | tr -d ' ')"
check_text "export: .xls refused" '{"id":3,"err":"파일 이름 끝에 .xlsx 확장자를 붙여 주세요."}' "$(export_call 3 "$work/b.xls" xlsx QQ==)"
check_text "export: default name without part" "\"default_name\":\"조직도_${today}.xlsx\"" "$(door_line dialog_save | grep -o '"default_name":"[^"]*"')"
check_text "export: unpadded Base64" '{"id":4,"err":"Excel 파일을 만들 수 없습니다."}' "$(export_call 4 - xlsx QQ)"
check_text "export: cancel" '{"id":5,"ok":false}' "$(export_call 5 cancel vcf v)"
check_text "export: no answer" '{"id":6,"err":"저장 창을 열 수 없습니다."}' "$(export_call 6 none vcf v)"
check_text "export: not a file" '{"id":7,"err":"이 위치에는 저장할 수 없습니다."}' "$(export_call 7 https://example.test/c.vcf vcf v)"
mkdir "$work/folder.csv"
case "$(export_call 8 "$work/folder.csv" csv '')" in
    '{"id":8,"err":"파일을 저장하지 못했습니다. '*) check_text "export: a folder" ok ok ;;
    *) check_text "export: a folder" "the write text" "$(door_line '{"id":8,')" ;;
esac
check_text "export: a name that is only an extension" '{"id":9,"err":"파일 이름 끝에 .csv 확장자를 붙여 주세요."}' "$(export_call 9 "$work/.csv" csv '')"
check_text "export: file address" '{"id":10,"ok":true}' "$(export_call 10 "file://$work/d%20e.csv" csv '')"
check_text "export: BOM only" "efbbbf" "$(od -An -tx1 "$work/d e.csv" | tr -d ' ')"
check_text "export: cp949 bytes" '{"id":11,"ok":true}' "$(export_call 11 "$work/k.csv" cp949 '가')"
check_text "export: cp949 content" "b0a1" "$(od -An -tx1 "$work/k.csv" | tr -d ' ')"
capitals=$(export_call 12 - CSV '')
check_text "export: kind in capitals" 1 "$(printf '%s\n' "$capitals" | grep -c 'unknown variant `CSV`')"
check_text "export: nothing else left" "a.XLSX
d e.csv
folder.csv
k.csv" "$(ls "$work")"
door_stop
door_clean
rm -rf "$work"
