"""Every screen reachable by clicks inside norvale-kelvo against the dev server, and nothing of
one account shown to the next: admin opens the assistant panel from the top bar ("AI 비서"),
its "내 업무" and "AI 사용량", and a file's chat from "AI에게 질문" on an attachment card; a
scheduled message appears under "예약 메시지" and is edited and deleted there; "채널 탐색" opens
on every first click; then admin, with a translation, an assistant chat and a search behind,
signs out and jiwoo, who refused external AI, signs in and finds none of it and no AI offer.
Run by run.sh under with_keyring.sh, like web_e2e.py.

usage: reach_e2e.py <norvale-kelvo> <scratch> <out> <qz-probe>
"""

import json
import os
import subprocess
import sys
import time

from cdp import APP, GENERAL, check, need_dev_server, program_home, sign_in_on_screen, start_program, stop, summary, until, until_shown, wait_for

PROGRAM, SCRATCH, OUT, PROBE = sys.argv[1:5]
from session_door import DEVSERVER, DevServer  # noqa: E402

ADMIN = "5f0e3c2a-8b41-4d7e-9a10-000000000001"

need_dev_server(DEVSERVER)

server = DevServer()
server.call("POST", "/consent", {"login": "admin", "record": {"terms_accepted": True, "push": False, "ai": True}})
server.call("POST", "/consent", {"login": "jiwoo", "record": {"terms_accepted": True, "push": False, "ai": False}})
# The newest message of #일반: a file that the assistant can be asked about.
memo = server.call("POST", "/seed/attachments", {"channel_id": GENERAL, "count": 1, "kind": "text", "author_id": ADMIN})

env = program_home(SCRATCH, server)
program, page = start_program(PROGRAM, server, env, OUT, APP)


def js(v):
    return json.dumps(v)


def by_text(selector, text):
    """A selector for the first visible element matching `selector` whose text is `text`, marked."""
    marked = page.evaluate(f"""(() => {{ const e = [...document.querySelectorAll({js(selector)})]
        .find(e => e.textContent.trim() === {js(text)} && e.getClientRects().length > 0); if (!e) return false;
        document.querySelectorAll('[data-e2e-pick]').forEach(o => o.removeAttribute('data-e2e-pick'));
        e.dataset.e2ePick = '1'; return true; }})()""")
    return '[data-e2e-pick="1"]' if marked else None


def click_text(selector, text, deadline=20):
    """Waits for the element, then clicks it with the mouse."""
    until(page, f"[...document.querySelectorAll({js(selector)})].some(e => e.textContent.trim() === {js(text)} && e.getClientRects().length > 0)", deadline)
    page.click(by_text(selector, text))


def shot(name):
    page.screenshot(os.path.join(OUT, f"{name}.png"))


def t_sign_in_admin():
    sign_in_on_screen(page, OUT, "admin", "kelvo-admin", "document.querySelector('.app-frame .composer textarea:not([disabled])')")


def t_assistant_panel():
    click_text(".top-bar button", "AI 비서")
    until_shown(page, "document.querySelector('.side-panel .ai-panel .ai-header')", "assistant panel", os.path.join(OUT, "no-ai-panel.png"))
    click_text(".ai-panel [role=tab]", "내 업무")
    click_text(".ai-report button", "따라잡기")
    wait_for(lambda: [r for r in server.requests("POST", "/ai/jobs") if (r.get("body") or {}).get("kind") == "catch_up"], "the catch-up job")
    until(page, "document.querySelector('.ai-report[data-report=\"catch_up\"]').textContent.length > '놓친 대화 따라잡기따라잡기'.length")
    shot("ai-panel-work")
    click_text(".ai-panel button", "AI 사용량")
    until(page, "[...document.querySelectorAll('.ai-usage h2')].some(h => h.textContent === 'AI 사용량')")
    wait_for(lambda: server.requests("GET", "/ai/usage?days=30"), "the usage request")
    shot("ai-usage")
    click_text(".ai-usage button", "뒤로")
    click_text(".top-bar button", "AI 비서")
    until(page, "!document.querySelector('.ai-panel')")


def window_size(w, h):
    wid = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Norvale Kelvo$"], capture_output=True, text=True, check=True).stdout.split()[0]
    subprocess.run(["xdotool", "windowsize", "--sync", wid, str(w), str(h)], check=True)
    until(page, f"innerWidth === {w} && innerHeight === {h}")


# Every button matching `sel` inside the window, clear of the window controls, not covered.
REACHABLE = """((sel) => { const reserve = document.querySelector('.window-controls')?.getBoundingClientRect();
    const bad = [];
    for (const b of document.querySelectorAll(sel)) {
      const r = b.getBoundingClientRect(); const cx = r.x + r.width / 2, cy = r.y + r.height / 2;
      const inside = r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight;
      const underControls = reserve && cx >= reserve.left && cx <= reserve.right && cy >= reserve.top && cy <= reserve.bottom;
      const hit = document.elementFromPoint(cx, cy);
      if (!inside || underControls || !(hit === b || b.contains(hit))) bad.push(b.textContent.trim());
    }
    return bad; })"""


def unreachable(sel):
    return page.evaluate(f"{REACHABLE}({js(sel)})")


def t_assistant_at_the_small_size():
    window_size(940, 600)
    try:
        assert unreachable(".top-bar .top-ai") == [], "the top bar's entry is not reachable at 940x600"
        click_text(".top-bar button", "AI 비서")
        until(page, "document.querySelector('.ai-panel .ai-header [role=tab]')")
        shot("ai-panel-940")
        bad = unreachable(".ai-panel .ai-header button")
        assert bad == [], f"not reachable at 940x600: {bad}"
        click_text(".top-bar button", "AI 비서")
        until(page, "!document.querySelector('.ai-panel')")
    finally:
        window_size(1280, 820)


def t_ask_about_a_file():
    card = f'.attachment-card[data-attachment="{memo["attachment_ids"][0]}"]'
    until(page, f"document.querySelector({js(card)})")
    click_text(f"{card} button", "AI에게 질문")
    until(page, f"document.querySelector('.ai-panel .ai-chat[data-chat=\"file:{memo['attachment_ids'][0]}\"]')")
    selected = page.evaluate("document.querySelector('.ai-panel [role=tab][aria-selected=true]').textContent")
    assert selected == "메모-1.txt", selected
    click_text(".ai-chat .ai-suggested button", "파일 요약")
    wait_for(lambda: [r for r in server.requests("POST", "/ai/jobs") if (r.get("body") or {}).get("kind") == "file"], "the file job")
    shot("ai-file-chat")
    key("Escape", "Escape", 27)
    until(page, "!document.querySelector('.ai-panel')")


SCHEDULED = "내일 아침 회의 자료 공유 (예약)"


def t_scheduled_messages():
    token = server.token(PROBE, "admin", "kelvo-admin")
    send_at = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(time.time() + 86400))
    made = server.api(PROBE, "POST", f"/channels/{GENERAL}/scheduled", {"content": SCHEDULED, "send_at": send_at, "thread_id": None}, token)
    click_text(".sidebar-nav .channel-row", "예약 메시지1")
    until(page, "[...document.querySelectorAll('.view-header p')].some(p => p.textContent === '1개 예약됨')")
    assert SCHEDULED in page.evaluate("document.querySelector('.scheduled-card .scheduled-content').textContent")
    shot("scheduled")
    click_text(".scheduled-card button", "편집")
    page.click(".scheduled-editor textarea")
    page.call("Input.insertText", text=" · 수정")
    click_text(".scheduled-editor button", "저장")
    wait_for(lambda: [r for r in server.requests("PATCH", f"/scheduled/{made['id']}") if (r.get("body") or {}).get("content") == SCHEDULED + " · 수정"], "the edit at the server")
    until(page, f"document.querySelector('.scheduled-card .scheduled-content')?.textContent === {js(SCHEDULED + ' · 수정')}")
    click_text(".scheduled-card button", "삭제")
    until(page, "[...document.querySelectorAll('.search-empty p')].some(p => p.textContent === '예약된 메시지가 없습니다')")
    until(page, "![...document.querySelectorAll('.sidebar-nav .channel-row')].some(e => e.textContent.startsWith('예약 메시지'))")
    with open(os.path.join(OUT, "program.log")) as f:
        log = f.read()
    assert "missing field" not in log, "a record was refused: " + [l for l in log.splitlines() if "missing field" in l][0]


def t_channel_browser_first_click():
    for round in range(3):
        click_text(".sidebar-nav .channel-row", "채널 탐색")
        until_shown(page, "document.querySelector('[role=dialog][aria-label=\"채널 탐색\"] .browser-row')", f"channel browser after one click (round {round + 1})",
                    os.path.join(OUT, "no-browser.png"), 10)
        click_text("[role=dialog][aria-label=\"채널 탐색\"] .modal-close", "닫기")
        until(page, "!document.querySelector('[role=dialog][aria-label=\"채널 탐색\"]')")


QUESTION = "이번 주 주요 공지를 알려줘"
SEARCHED = "배포 일정"


def key(k, code, keycode, modifiers=0):
    for kind in ("rawKeyDown", "keyUp"):
        page.call("Input.dispatchKeyEvent", type=kind, key=k, code=code, windowsVirtualKeyCode=keycode, modifiers=modifiers)


def t_first_user_leaves_traces():
    # A translation under a message, a chat in the assistant, a search.
    page.click(f'.sidebar .channel-row[data-channel="{GENERAL}"]')
    until(page, "document.querySelector('.message .ai-translate-link')")
    row = page.evaluate("""(() => { const m = [...document.querySelectorAll('.message')].find(e => e.querySelector('.ai-translate-link'));
        m.dataset.e2eRow = '1'; m.scrollIntoView({ block: 'center' }); return true; })()""")
    assert row
    box = page.evaluate("(() => { const r = document.querySelector('.message[data-e2e-row] .message-body, .message[data-e2e-row]').getBoundingClientRect(); return [r.x + r.width / 2, r.y + 8]; })()")
    page.call("Input.dispatchMouseEvent", type="mouseMoved", x=box[0], y=box[1])
    page.click(".message[data-e2e-row] .ai-translate-link")
    until(page, "document.querySelector('.ai-translation p')")
    click_text(".top-bar button", "AI 비서")
    click_text(".ai-panel [role=tab]", "회사 전체")
    click_text(".ai-chat .ai-suggested button", QUESTION)
    until(page, f"[...document.querySelectorAll('.ai-question')].some(q => q.textContent === {js(QUESTION)})")
    key("f", "KeyF", 70, modifiers=2 | 8)
    until(page, "document.querySelector('.search-view input')")
    page.click(".search-view input")
    page.call("Input.insertText", text=SEARCHED)
    key("Enter", "Enter", 13)
    until(page, f"JSON.parse(localStorage.getItem('qz.recentSearches') || '[]').includes({js(SEARCHED)})")
    shot("first-user-traces")


def t_second_user_finds_nothing():
    page.click(".user-panel-button")
    click_text(".menu-item", "로그아웃")
    sign_in_on_screen(page, OUT, "jiwoo", "kelvo-demo", "document.querySelector('.app-frame .composer textarea:not([disabled])')")
    until(page, "document.querySelector('.app-frame .message')")
    # The first thing a user does here: the channel browser, on its first click.
    click_text(".sidebar-nav .channel-row", "채널 탐색")
    until_shown(page, "document.querySelector('[role=dialog][aria-label=\"채널 탐색\"]')", "channel browser on the first click after signing in", os.path.join(OUT, "no-browser.png"), 10)
    click_text("[role=dialog][aria-label=\"채널 탐색\"] .modal-close", "닫기")
    # The frame shows only once the consent answer (external AI refused) is applied.
    found = page.evaluate(f"""(() => ({{
        translations: document.querySelectorAll('.ai-translation').length,
        translateLinks: document.querySelectorAll('.ai-translate-link').length,
        assistant: [...document.querySelectorAll('.top-bar button')].some(b => b.textContent.trim() === 'AI 비서'),
        askFile: [...document.querySelectorAll('button')].some(b => b.textContent.trim() === 'AI에게 질문'),
        panel: !!document.querySelector('.ai-panel'),
        question: document.body.textContent.includes({js(QUESTION)}),
        searched: localStorage.getItem('qz.recentSearches'),
        me: document.querySelector('.user-panel-name')?.textContent,
    }}))()""")
    shot("second-user")
    assert found == {"translations": 0, "translateLinks": 0, "assistant": False, "askFile": False, "panel": False, "question": False, "searched": None, "me": "이지우"}, found


check("admin signs in on the screen and lands in #일반", t_sign_in_admin)
check("the top bar's \"AI 비서\" opens the assistant, its \"내 업무\" and \"AI 사용량\", and closes it", t_assistant_panel)
check("at 940x600 the assistant's entry and its header lie inside the window, uncovered", t_assistant_at_the_small_size)
check("\"AI에게 질문\" on an attachment card opens the file's chat in the panel", t_ask_about_a_file)
check("a scheduled message shows under \"예약 메시지\", is edited and deleted there", t_scheduled_messages)
check("\"채널 탐색\" opens on the first click, every time", t_channel_browser_first_click)
check("admin leaves a translation, an assistant chat and a search behind", t_first_user_leaves_traces)
check("after signing out, jiwoo (external AI refused) finds none of it and no AI offer", t_second_user_finds_nothing)

stop(program)
server.stop()
sys.exit(summary())
