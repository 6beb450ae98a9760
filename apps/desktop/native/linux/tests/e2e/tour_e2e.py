"""A tour of every screen of norvale-kelvo as a user meets it, against the dev server: signed in
as the administrator, each screen and dialog is opened by clicks from the signed-in frame, at
1280×820 and at the minimum window size 940×600. On each: no console error; every visible
button, link and field lies inside the window, off the window controls' corner, and is the
topmost element at its centre; nothing scrolls sideways; every character shown has a glyph in
the installed fonts; a dialog's close and primary action can be pressed. A screenshot of each
screen is kept in <out>/tour/<size>/. Run by run.sh under with_keyring.sh, like web_e2e.py.

usage: tour_e2e.py <norvale-kelvo> <scratch> <out> <qz-probe> [name-part,name-part...]
"""

import json
import os
import pathlib
import subprocess
import sys
import time
import unicodedata

from cdp import APP, GENERAL, check, need_dev_server, program_home, sign_in_on_screen, start_program, stop, summary, until, wait_for

PROGRAM, SCRATCH, OUT, PROBE = sys.argv[1:5]
ONLY = sys.argv[5] if len(sys.argv) > 5 else ""
HERE = pathlib.Path(__file__).resolve().parent
from session_door import DEVSERVER, DevServer  # noqa: E402

TITLE = "Norvale Kelvo"
SETTLED = {"terms_accepted": True, "push": False, "ai": True}
AUDIT = (HERE / "tour_audit.js").read_text()
SIZES = [(1280, 820), (940, 600)]

# One screen: its file name, what the user presses from the signed-in frame to get there, and
# what must be shown before it is looked at. Actions: ("text", label) presses the element of
# the top layer whose accessible name, title or text is label; ("css", selector) the first
# such element matching selector; ("right", selector) opens its context menu; ("key", key);
# ("type", text) enters text into the focused field.
MESSAGE = f'[data-channel="{GENERAL}"]'
DM = '[data-channel="c3d1a7f0-2e58-4b9a-8d20-000000000006"]'  # admin and 이지우
FIRST_MESSAGE = ".timeline .message:not(.deleted-root)"
JIWOO_MESSAGE = (".timeline .message", "좋은 아침입니다 🙂")  # another's: it can be reported
THREAD_ROOT = (".timeline .message", "이번 주 배포 일정")
STEPS = [
    ("frame", [], ".chat-header"),
    ("notices", [("text", "공지사항")], ".main .notices-view, .main [class*=notice]"),
    ("approvals", [("text", "전자결재")], ".main [class*=approval]"),
    ("calendar", [("text", "일정")], ".main [class*=calendar]"),
    ("tasks", [("text", "할 일")], ".main [class*=task]"),
    ("library", [("text", "자료실")], ".main [class*=library]"),
    ("threads", [("text", "주제")], ".main [class*=thread]"),
    ("saved", [("text", "보관함")], ".main [class*=saved]"),
    ("channel-browser", [("text", "채널 탐색")], ".modal"),
    ("quick-switcher", [("text", "통합 검색")], ".modal"),
    ("activity", [("text", "활동")], ".main [class*=activity]"),
    ("online-panel", [("text", "접속 중")], ".side-panel"),
    ("directory", [("text", "조직도")], ".side-panel"),
    ("channel-details", [("css", ".chat-header .header-title")], ".side-panel"),
    ("members", [("css", ".chat-header .header-members")], ".side-panel"),
    ("header-menu", [("css", ".chat-header button[aria-label$='더 보기'], .chat-header button:last-of-type")], ".floating-layer"),
    ("message-menu", [("right", FIRST_MESSAGE)], ".floating-layer"),
    ("thread-panel", [("right", THREAD_ROOT), ("text", "주제 대화 열기")], ".side-panel"),
    ("forward", [("right", FIRST_MESSAGE), ("text", "메시지 전달")], ".modal"),
    ("report", [("right", JIWOO_MESSAGE), ("text", "메시지 신고")], ".modal"),
    ("channel-menu", [("right", MESSAGE)], ".floating-layer"),
    ("channel-settings", [("right", MESSAGE), ("text", "채널 설정")], ".modal"),
    ("add-people", [("right", MESSAGE), ("text", "사람 추가")], ".modal"),
    ("user-menu", [("css", ".user-panel-button")], ".floating-layer"),
    ("status", [("css", ".user-panel-button"), ("text", "상태 설정…")], ".modal"),
    ("notification-settings", [("css", ".user-panel-button"), ("text", "알림 설정")], ".modal"),
    ("profile", [("css", ".user-panel-button"), ("text", "프로필 보기")], ".side-panel"),
    ("profile-edit", [("css", ".user-panel-button"), ("text", "프로필 편집…")], ".modal"),
    ("devices", [("css", ".user-panel-button"), ("text", "음성 · 영상 설정…")], ".modal"),
    ("transfer-consent", [("css", ".user-panel-button"), ("text", "국외 이전 동의 관리")], ".modal"),
    ("admin", [("css", ".user-panel-button"), ("text", "워크스페이스 관리")], ".admin-modal"),
] + [
    (f"admin-{i}", [("css", ".user-panel-button"), ("text", "워크스페이스 관리"), ("text", tab)], ".admin-modal")
    for i, tab in enumerate(["역할", "사용자 그룹", "조직도", "앱", "저장소 승인", "채팅 신고", "서버 설정"], 1)
] + [
    ("approval-new", [("text", "전자결재"), ("text", "새 문서")], ".modal"),
    # The leave form's date, typed as a user types it: in Korean order whatever the locale.
    ("leave-form", [("text", "전자결재"), ("text", "새 문서"), ("text", "휴가 신청서"), ("first-segment", ".ap-leave input[type=date]"), ("keys", "20270315")],
     "js:document.querySelector('.ap-leave input[type=date]')?.value === '2027-03-15'"),
    ("search", [("chord", "F"), ("type", "아침"), ("key", "Enter")], ".main [class*=search]"),
    ("search-people", [("chord", "F"), ("type", "이지우"), ("key", "Enter"), ("text", "사람")], ".main [class*=search]"),
    ("receipts", [("css", ".timeline .receipts-button")], ".modal"),
    # Inline code in a sent message: the code face on a tinted ground.
    ("inline-code", [("css", ".composer textarea"), ("type", "`npm ci` 로 설치"), ("key", "Enter")],
     "js:(c => c && /Mono/.test(getComputedStyle(c).fontFamily) && getComputedStyle(c).backgroundColor !== 'rgba(0, 0, 0, 0)')"
     "([...document.querySelectorAll('.timeline .md code')].find(c => c.textContent === 'npm ci'))"),
    ("reaction-picker", [("hover", JIWOO_MESSAGE), ("text", "반응 추가")], ".floating-layer, .emoji-picker"),
    ("composer-emoji", [("css", ".composer .emoji-button")], ".emoji-picker"),
    ("remind-custom", [("right", JIWOO_MESSAGE), ("text", "나중에 알림 받기"), ("text", "사용자 지정…")], ".modal"),
    ("create-channel", [("hover", (".section-header", "채널")), ("text", "채널 메뉴"), ("text", "채널 만들기…")], ".modal"),
    ("new-dm", [("hover", (".section-header", "다이렉트 메시지")), ("text", "다이렉트 메시지 메뉴"), ("text", "새 메시지…")], ".modal"),
    ("pause-until", [("css", ".user-panel-button"), ("text", "알림 일시 중지"), ("text", "직접 지정…")], ".modal"),
    ("dnd-schedule", [("css", ".user-panel-button"), ("text", "알림 일시 중지"), ("text", "방해 금지 시간 설정…")], ".modal"),
    ("new-event", [("text", "일정"), ("text", "+ 일정")], ".modal"),
    ("channel-tools", [("hover", (".section-header", "채널")), ("text", "채널 메뉴")], ".floating-layer"),
    ("bulk", [("hover", (".section-header", "채널")), ("text", "채널 메뉴"), ("text", "채널 일괄 관리")], ".modal"),
    ("section-new", [("hover", (".section-header", "채널")), ("text", "채널 메뉴"), ("text", "섹션 만들기…")], ".modal"),
    ("category-new", [("hover", (".section-header", "채널")), ("text", "채널 메뉴"), ("text", "카테고리 만들기… (모두에게 표시)")], ".modal"),
    ("dm", [("css", DM)], ".chat-header"),
    ("dm-partner", [("css", DM), ("css", ".chat-header .header-title")], ".side-panel"),
    ("leave-dm", [("right", DM), ("text", "대화방 나가기")], ".modal"),
    ("author-profile", [("css", ".timeline .avatar-button")], ".side-panel"),
    ("org-export", [("text", "조직도"), ("text", "조직도 연락처 내보내기")], ".modal"),
    ("notice-new", [("text", "공지사항"), ("text", "공지 등록")], ".main [class*=notice]"),
    ("voice-room", [("text", "회의실")], ".main [class*=voice]"),
    # A download under way or done: its list stays clear of the composer's "보내기". Once
    # downloaded the file only opens, so this is looked at once, in the smaller window.
    ("download", [("css", ".attachment-card .file-actions button")], ".transfer-list"),
    ("scheduled", [("css", (".sidebar-nav .channel-row", "예약 메시지"))], ".main .scheduled-card"),
    ("scheduled-edit", [("css", (".sidebar-nav .channel-row", "예약 메시지")), ("text", "편집")], ".main .scheduled-editor"),
    ("schedule-send", [("css", ".composer textarea"), ("type", "금요일 회의 안건"), ("text", "예약 전송")], ".modal, .floating-layer"),
    ("ai-panel", [("text", "AI 비서")], ".side-panel .ai-panel .ai-chat"),
    ("ai-work", [("text", "AI 비서"), ("text", "내 업무")], ".side-panel .ai-panel .ai-report"),
    ("ai-usage", [("text", "AI 비서"), ("text", "AI 사용량")], "js:[...document.querySelectorAll('.ai-usage h2')].some(h => h.textContent === 'AI 사용량')"),
]

ONLY_AT = {"download": (940, 600)}

need_dev_server(DEVSERVER)
server = DevServer()
server.call("POST", "/consent", {"login": "admin", "record": SETTLED})
# A message scheduled for tomorrow: the sidebar's "예약 메시지" and its list.
server.api(PROBE, "POST", f"/channels/{GENERAL}/scheduled", {"content": "내일 아침 회의 자료 공유", "thread_id": None,
           "send_at": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(time.time() + 86400))}, server.token(PROBE, "admin", "kelvo-admin"))
env = program_home(SCRATCH, server)
env["QTWEBENGINE_CHROMIUM_FLAGS"] = "--use-fake-device-for-media-stream --use-fake-ui-for-media-stream"
# A machine set up in English: the interface, its date fields and dialogs stay Korean.
env.update(LANG="en_US.UTF-8", LANGUAGE="en_US")
env.pop("LC_ALL", None)
program, page = start_program(PROGRAM, server, env, OUT, APP)
page.call("Runtime.enable")
page.call("Log.enable")


def x(*args):
    return subprocess.run(args, capture_output=True, text=True, timeout=20).stdout


def covered_code_points():
    """Every code point some installed font has a glyph for (fontconfig's charsets)."""
    points = set()
    for line in x("fc-list", "--format", "%{charset}\n").splitlines():
        for part in line.split():
            lo, _, hi = part.partition("-")
            points.update(range(int(lo, 16), int(hi or lo, 16) + 1))
    return points


COVERED = covered_code_points()


def glyphless(chars):
    def drawn(c):
        return unicodedata.category(c) not in ("Cc", "Cf", "Zs", "Zl", "Zp", "Mn") and not 0xFE00 <= ord(c) <= 0xFE0F
    return sorted({c for c in chars if drawn(c) and ord(c) not in COVERED})


# The media room's client asks for its newer signalling path first and, refused, takes the
# older one: that refusal is logged by the engine and is no fault of the page.
EXPECTED_CONSOLE = ("/rtc/v1",)


def console_errors():
    """Console errors and uncaught exceptions since the last call."""
    page.evaluate("1")  # drains the events that arrived meanwhile
    out = []
    for e in page.events:
        p = e.get("params", {})
        if e["method"] == "Runtime.exceptionThrown":
            out.append(p["exceptionDetails"].get("exception", {}).get("description") or p["exceptionDetails"].get("text"))
        elif e["method"] == "Runtime.consoleAPICalled" and p.get("type") == "error":
            out.append(" ".join(str(a.get("value", a.get("description", ""))) for a in p.get("args", [])))
        elif e["method"] == "Log.entryAdded" and p["entry"].get("level") == "error":
            out.append(p["entry"].get("text", "") + " " + p["entry"].get("url", ""))
    page.events.clear()
    return [e for e in out if not any(x in e for x in EXPECTED_CONSOLE)]


FIND = """((kind, arg) => {
    const floating = [...document.querySelectorAll('.floating-layer')];
    const dialogs = [...document.querySelectorAll('.modal-backdrop, .modal.page')];
    const scopes = floating.length ? floating.reverse() : dialogs.length ? [dialogs[dialogs.length - 1]] : [document.body];
    // A control answers to its accessible name, its title, its text, the text of one of its
    // parts (a row's name beside its icon) or its own words (beside a badge).
    const label = (e) => [e.getAttribute('aria-label'), e.getAttribute('title'), e.textContent.trim(),
        ...[...e.querySelectorAll('span, strong')].map(x => x.textContent.trim()),
        [...e.childNodes].filter(n => n.nodeType === 3).map(n => n.data).join('').trim()];
    const any = 'button, a, [role=tab], [role=menuitem], [role=button], [role=option], summary, label';
    for (const s of scopes) {
        const found = kind === 'css' ? [...s.querySelectorAll(arg)]
            : kind === 'holding' ? [...s.querySelectorAll(arg[0])].filter(e => e.textContent.includes(arg[1]))
            : [...s.querySelectorAll(any)].filter(e => label(e).includes(arg));
        const e = found.find(e => e.getClientRects().length > 0);
        if (e) { e.scrollIntoView({ block: 'nearest' }); const r = e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; }
    }
    return null;
})"""


def press_at(kind, arg, button="left", press=True):
    point = wait_for(lambda: page.evaluate(f"{FIND}({json.dumps(kind)}, {json.dumps(arg)})"), f"{kind} {arg!r} on the screen", 10)
    # The pointer comes first: some controls show only while it is over their row.
    page.call("Input.dispatchMouseEvent", type="mouseMoved", x=point[0], y=point[1])
    if not press:
        return
    for t in ("mousePressed", "mouseReleased"):
        page.call("Input.dispatchMouseEvent", type=t, x=point[0], y=point[1], button=button, clickCount=1)


def key(name, modifiers=0):
    codes = {"Escape": ("Escape", 27), "Enter": ("Enter", 13), "F": ("KeyF", 70)}
    code, vk = codes[name]
    extra = {"text": "\r"} if name == "Enter" and not modifiers else {}
    page.call("Input.dispatchKeyEvent", type="rawKeyDown" if not extra else "keyDown", key=name, code=code,
              windowsVirtualKeyCode=vk, modifiers=modifiers, **extra)
    page.call("Input.dispatchKeyEvent", type="keyUp", key=name, code=code, windowsVirtualKeyCode=vk, modifiers=modifiers)


def keys(text):
    """Digits typed one key at a time, as into the parts of a date field."""
    for c in text:
        page.call("Input.dispatchKeyEvent", type="keyDown", key=c, code=f"Digit{c}", text=c, windowsVirtualKeyCode=48 + int(c))
        page.call("Input.dispatchKeyEvent", type="keyUp", key=c, code=f"Digit{c}", windowsVirtualKeyCode=48 + int(c))


def act(action):
    kind, arg = action
    if kind in ("text", "css"):
        press_at("holding" if isinstance(arg, tuple) else kind, arg)
    elif kind == "right":
        press_at("holding" if isinstance(arg, tuple) else "css", arg, "right")
    elif kind == "hover":
        press_at("holding" if isinstance(arg, tuple) else "css", arg, press=False)
    elif kind == "key":
        key(arg)
    elif kind == "chord":  # Control+Shift+key
        key(arg, modifiers=2 | 8)
    elif kind == "keys":
        keys(arg)
    elif kind == "first-segment":  # the first part of a date field, at its left
        box = wait_for(lambda: page.evaluate(f"(e => e && (r => [r.left + 14, r.top + r.height / 2])(e.getBoundingClientRect()))(document.querySelector({json.dumps(arg)}))"), arg, 10)
        for t in ("mousePressed", "mouseReleased"):
            page.call("Input.dispatchMouseEvent", type=t, x=box[0], y=box[1], button="left", clickCount=1)
    elif kind == "type":
        page.call("Input.insertText", text=arg)
    page.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")


def back_to_frame():
    """Leaves a voice room, closes menus, dialogs and panels, lets a finished transfer's list go
    (it leaves by itself a few seconds after), and shows 일반 again."""
    until(page, "!document.querySelector('.transfer-list')", 10)
    if page.evaluate("!!document.querySelector('.voice-status-bar .voice-btn.leave')"):
        press_at("css", ".voice-status-bar .voice-btn.leave")
        until(page, "!document.querySelector('.voice-status-bar')")
    for _ in range(5):
        if not page.evaluate("!!document.querySelector('.floating-layer, .modal-backdrop, .modal.page, .side-panel')"):
            break
        key("Escape")
        page.evaluate("new Promise(r => setTimeout(r, 50))")
    if not page.evaluate("!!document.querySelector('.chat-header') && document.querySelector('.channel-row.active')?.dataset.channel === " + json.dumps(GENERAL)):
        press_at("css", MESSAGE)
        until(page, "document.querySelector('.chat-header')")


def resize(width, height):
    wid = wait_for(lambda: (x("xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$").split() or [None])[0], "the window")
    x("xdotool", "windowsize", wid, str(width), str(height))
    try:
        until(page, f"innerWidth === {width} && innerHeight === {height}", 10)
    except RuntimeError:
        raise AssertionError(f"the page is {page.evaluate('[innerWidth, innerHeight]')}; the window: {x('xwininfo', '-id', wid)}")


def tour_step(size, index, name, actions, ready):
    def run():
        back_to_frame()
        console_errors()
        shot = os.path.join(OUT, "tour", f"{size[0]}x{size[1]}", f"{index:02d}-{name}.png")
        try:
            for a in actions:
                act(a)
            until(page, ready[3:] if ready.startswith("js:") else f"document.querySelector({json.dumps(ready)})", 10)
            # Fonts and pictures settle before the look.
            page.evaluate("document.fonts.ready.then(() => new Promise(r => setTimeout(r, 150)))")
            found = page.evaluate(AUDIT)
        finally:
            os.makedirs(os.path.dirname(shot), exist_ok=True)
            page.screenshot(shot)
        problems = found["problems"]
        problems += [f"no glyph: U+{ord(c):04X} {c}" for c in glyphless(found["chars"])]
        problems += [f"console: {e}" for e in console_errors()]
        assert not problems, "\n    " + "\n    ".join(problems)
    return run


def t_signed_in():
    sign_in_on_screen(page, OUT, "admin", "kelvo-admin", f"document.querySelector('.app-frame {MESSAGE}')", "sidebar")
    # The engine runs in the Korean locale (date fields in year-month-day order) whatever the
    # machine's; the page's font stack has a glyph for emoji as well as Hangul.
    assert page.evaluate("navigator.language").startswith("ko"), page.evaluate("navigator.language")
    assert page.evaluate("document.fonts.check('16px \"Noto Color Emoji\"', '🙂')")


check("the administrator signs in on the screen", t_signed_in)
for size in SIZES:
    check(f"the window at {size[0]}×{size[1]}", lambda size=size: resize(*size))
    for i, (name, actions, ready) in enumerate(STEPS):
        if ONLY and not any(part in name for part in ONLY.split(",")) or ONLY_AT.get(name, size) != size:
            continue
        check(f"{size[0]}×{size[1]} {name}", tour_step(size, i, name, actions, ready))

stop(program)
server.stop()
sys.exit(summary())
