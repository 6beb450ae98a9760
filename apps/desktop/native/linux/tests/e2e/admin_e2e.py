"""The administration screens inside norvale-kelvo against the dev server. The administrator,
signed in on the screen, denies "메시지 보내기" to 이지우 in 일반 through the channel settings,
and 이지우's headless door (qz-probe desktop) receives "channel_upsert" of 일반 without that
bit; then the workspace administration dialog and the directory show the seeded organisation.
Run by run.sh under with_keyring.sh, like web_e2e.py.

usage: admin_e2e.py <norvale-kelvo> <scratch> <out> <qz-probe>
"""

import json
import os
import pathlib
import sys

from cdp import APP, GENERAL, check, need_dev_server, program_home, sign_in_on_screen, start_program, stop, summary, until

PROGRAM, SCRATCH, OUT, PROBE = sys.argv[1:5]
from session_door import DEVSERVER, DevServer, Door  # noqa: E402

JIWOO = "5f0e3c2a-8b41-4d7e-9a10-000000000002"
SEND_MESSAGES = 2048
SETTLED = {"terms_accepted": True, "push": False, "ai": False}
TABS = ["사원관리", "역할", "사용자 그룹", "조직도", "앱", "저장소 승인", "채팅 신고", "서버 설정"]


need_dev_server(DEVSERVER)

server = DevServer()
server.call("POST", "/consent", {"login": "admin", "record": SETTLED})

# 이지우 listens through the headless door, in its own home that trusts the server.
door_home = pathlib.Path(SCRATCH) / "door"
door_home.mkdir()
(door_home / ".qz-dev").symlink_to(server.home / ".qz-dev")
door = Door(PROBE, door_home, server.base)

env = program_home(SCRATCH, server)

program, page = start_program(PROGRAM, server, env, OUT, APP)


def mark(selector, text):
    """A selector for the first element matching `selector` whose text is `text`."""
    found = page.evaluate(f"""(() => {{ const e = [...document.querySelectorAll({json.dumps(selector)})]
        .find(x => x.textContent.trim() === {json.dumps(text)}); if (!e) return false;
        e.scrollIntoView({{ block: 'center' }}); e.dataset.e2e = {json.dumps(text)}; return true; }})()""")
    assert found, f"no {selector} reading {text!r}"
    return f'{selector}[data-e2e="{text}"]'


def click_text(selector, text):
    until(page, f"[...document.querySelectorAll({json.dumps(selector)})].some(x => x.textContent.trim() === {json.dumps(text)})")
    page.click(mark(selector, text))


def right_click(selector):
    box = page.evaluate(f"""(() => {{ const e = document.querySelector({json.dumps(selector)});
        if (!e) return null; const r = e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; }})()""")
    assert box, f"nothing matches {selector}"
    for kind in ("mousePressed", "mouseReleased"):
        page.call("Input.dispatchMouseEvent", type=kind, x=box[0], y=box[1], button="right", clickCount=1)


def choose(selector, value):
    """Picks an option of a select as the user's choice would (React hears the change)."""
    page.evaluate(f"""(() => {{ const s = document.querySelector({json.dumps(selector)});
        Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(s, {json.dumps(value)});
        s.dispatchEvent(new Event('change', {{ bubbles: true }})); }})()""")


def jiwoo_event(pred, what):
    return door.wait(lambda v: v.get("event") == "gateway://event" and pred(v.get("payload") or {}), what, timeout=20)


def t_both_signed_in():
    answer = door.call("login", {"serverUrl": server.base, "login": "jiwoo", "password": "kelvo-demo",
                                 "autoLogin": False, "visibility": {"__channel": 1}})
    assert "ok" in answer, answer
    ready = jiwoo_event(lambda p: p.get("t") == "ready", "이지우's ready")
    general = next(c for c in ready["payload"]["d"]["channels"] if c["id"] == GENERAL)
    assert general["my_permissions"] & SEND_MESSAGES, "이지우 may write in 일반 before"
    sign_in_on_screen(page, OUT, "admin", "kelvo-admin",
                      f"document.querySelector('.app-frame [data-channel=\"{GENERAL}\"]')", "sidebar")


def t_deny_send_messages():
    right_click(f'[data-channel="{GENERAL}"]')
    click_text("[role=menuitem]", "채널 설정")
    until(page, "document.querySelector('.channel-settings')")
    click_text(".channel-settings [role=tab]", "권한")
    until(page, f"document.querySelector('.perm-targets select option[value=\"user:{JIWOO}\"]')")
    choose(".perm-targets select", f"user:{JIWOO}")
    until(page, "document.querySelector('.perm-row[data-bit=\"SEND_MESSAGES\"] .tri-deny')")
    page.click('.perm-row[data-bit="SEND_MESSAGES"] .tri-deny')
    page.screenshot(os.path.join(OUT, "permissions.png"))
    click_text(".channel-settings button", "저장")
    upsert = jiwoo_event(lambda p: p.get("t") == "channel_upsert" and (p.get("d") or {}).get("id") == GENERAL,
                         "channel_upsert of 일반 at 이지우's door")
    assert upsert["payload"]["d"]["my_permissions"] & SEND_MESSAGES == 0, upsert
    puts = [r for r in server.requests("PUT") if r["target"].startswith(f"/api/v1/channels/{GENERAL}/overwrites/")]
    assert puts and puts[-1]["target"].endswith(JIWOO), puts
    page.call("Input.dispatchKeyEvent", type="rawKeyDown", key="Escape", code="Escape", windowsVirtualKeyCode=27)
    until(page, "!document.querySelector('.channel-settings')")


def t_admin_dialog():
    page.click(".user-panel-button")
    click_text("[role=menuitem]", "워크스페이스 관리")
    until(page, "document.querySelector('.admin-modal .admin-tabs')")
    tabs = page.evaluate("[...document.querySelectorAll('.admin-modal [role=tab]')].map(t => t.textContent.trim())")
    assert tabs == TABS, tabs
    until(page, "document.querySelector('.admin-modal .admin-body') && !document.querySelector('.admin-modal .admin-body').textContent.includes('불러오는 중')")
    page.screenshot(os.path.join(OUT, "admin-dialog.png"))
    # The app tab is the channel administration's own screen, with the seeded app under review.
    click_text(".admin-modal [role=tab]", "앱")
    until(page, "document.querySelector('.admin-modal .apps-tab .reviews')")
    click_text(".admin-modal [role=tab]", "조직도")
    try:
        until(page, "[...document.querySelectorAll('.admin-modal .org-tree .org-row')].some(r => r.textContent.includes('본사'))")
    finally:
        page.screenshot(os.path.join(OUT, "admin-org.png"))
    page.call("Input.dispatchKeyEvent", type="rawKeyDown", key="Escape", code="Escape", windowsVirtualKeyCode=27)
    until(page, "!document.querySelector('.admin-modal')")


def t_directory():
    page.click(".top-org")
    until(page, "document.querySelector('.org-search')")
    text = page.evaluate("document.querySelector('.org-search').closest('aside, section, div').textContent")
    for name in ("본사", "경영지원팀"):
        assert name in text, (name, text[:400])
    # Digits separated differently from the stored number still find 이지우 (010-1234-5678).
    page.type(".org-search", "1234 5678")
    until(page, "document.querySelector('.org-search').closest('aside, section, div').textContent.includes('이지우')")
    page.screenshot(os.path.join(OUT, "directory.png"))


check("the administrator signs in on the screen; 이지우's door is ready and may write in 일반", t_both_signed_in)
check("denying 메시지 보내기 to 이지우 in 일반's settings reaches 이지우's door without 2048", t_deny_send_messages)
check("워크스페이스 관리 from the user panel shows every tab and the seeded chart", t_admin_dialog)
check("the directory shows the seeded units and finds 이지우 by the digits of the phone", t_directory)

stop(program)
door.close()
server.stop()
sys.exit(summary())
