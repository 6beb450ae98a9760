"""The conversation screens inside norvale-kelvo against the dev server, with the mouse and
keyboard: a message typed into the composer is sent, a quick reaction is added from the
message's toolbar, and links in a message go to the desktop's opener (a stand-in on PATH that
records what it was asked to open), a mail address rebuilt without its extra fields. Run by
run.sh under with_keyring.sh, like web_e2e.py.

usage: conversation_e2e.py <norvale-kelvo> <scratch> <out> <qz-probe>
"""

import json
import os
import sys

from cdp import APP, GENERAL, check, need_dev_server, point_on_top, program_home, recorded_words, sign_in_on_screen, start_program, stop, summary, until, wait_for

PROGRAM, SCRATCH, OUT, PROBE = sys.argv[1:5]
from session_door import DEVSERVER, DevServer  # noqa: E402

SETTLED = {"terms_accepted": True, "push": False, "ai": False}


need_dev_server(DEVSERVER)

server = DevServer()
server.call("POST", "/consent", {"login": "jiwoo", "record": SETTLED})

env = program_home(SCRATCH, server)
OPENED = env["OPENED"]
# The desktop's opener, replaced: it only records what it was asked to open.
opener = os.path.join(SCRATCH, "bin", "xdg-open")
with open(opener, "w") as f:
    f.write('#!/bin/sh\nprintf "%s\\n" "$1" >> "$OPENED"\n')
os.chmod(opener, 0o755)


def opened():
    return recorded_words(OPENED)


program, page = start_program(PROGRAM, server, env, OUT, APP)


def press(key, code, keycode):
    for kind in ("rawKeyDown", "keyUp"):
        page.call("Input.dispatchKeyEvent", type=kind, key=key, code=code, windowsVirtualKeyCode=keycode)


def hover(selector):
    box = page.evaluate(f"""(() => {{ const e = document.querySelector({json.dumps(selector)});
        if (!e) return null; e.scrollIntoView({{ block: 'nearest' }}); const r = e.getBoundingClientRect();
        return [r.x + r.width / 2, r.y + r.height / 2]; }})()""")
    assert box, f"nothing matches {selector}"
    page.call("Input.dispatchMouseEvent", type="mouseMoved", x=box[0], y=box[1])


def message_with(text):
    """A selector for the message whose text contains `text`, by its id (a row drawn again is
    still found)."""
    found = page.evaluate(f"""(() => {{ const m = [...document.querySelectorAll('.message[data-id]')]
        .find(e => e.textContent.includes({json.dumps(text)})); return m ? m.dataset.id : null; }})()""")
    return f'.message[data-id="{found}"]' if found else None


def t_sign_in_into_the_channel():
    sign_in_on_screen(page, OUT, "jiwoo", "kelvo-demo",
                      "document.querySelector('.app-frame .composer textarea:not([disabled])')")
    placeholder = page.evaluate("document.querySelector('.composer textarea').placeholder")
    assert placeholder == "#일반에 메시지 보내기", placeholder


SENT = "회의록 올렸어요 (e2e)"


def t_send():
    page.type(".composer textarea", SENT)
    press("Enter", "Enter", 13)
    wait_for(lambda: [r for r in server.requests("POST", f"/channels/{GENERAL}/messages")
                      if (r.get("body") or {}).get("content") == SENT], "the message at the server")
    until(page, f"[...document.querySelectorAll('.message')].some(e => e.textContent.includes({json.dumps(SENT)}))")
    until(page, "document.querySelector('.composer textarea').value === ''")
    page.screenshot(os.path.join(OUT, "sent.png"))


def t_react():
    row = message_with(SENT)
    assert row, "the sent message is shown"
    # The toolbar appears on hover. The row may still move as its neighbours are measured, so
    # the pointer can end up beside the row or the press beside the button: as a user would,
    # the pointer comes back and presses again, but only while the server has no reaction yet
    # (one more press on a reaction that landed would take it away).
    button = f"{row} .message-toolbar .quick-reaction"

    def reacted():
        return [r for r in server.requests("PUT") if r["target"].startswith(f"/api/v1/channels/{GENERAL}/messages/")
                and r["target"].endswith("/reactions/%E2%9C%85")]

    for _ in range(8):
        hover(row)
        try:
            until(page, point_on_top(button), deadline=2)
        except Exception:
            continue
        page.click(button)
        try:
            wait_for(reacted, "the reaction at the server", deadline=5)
            break
        except Exception:
            continue
    wait_for(reacted, "the reaction at the server", deadline=1)
    until(page, f"document.querySelector('{row} .reactions .reaction.mine')")
    page.screenshot(os.path.join(OUT, "reacted.png"))


def t_links_go_to_the_opener():
    token = server.token(PROBE, "admin", "kelvo-admin")
    text = "자료는 https://docs.kelvo.test/plan 에 있어요. 문의는 [메일](mailto:kim@kelvo.test?subject=hi&attach=/etc/passwd)"
    server.api(PROBE, "POST", f"/channels/{GENERAL}/messages", {"content": text}, token)
    until(page, "document.querySelector('.message a.message-link[href^=\"mailto:\"]')")
    row = message_with("자료는")
    before = page.evaluate("location.href")
    page.click(f"{row} a.message-link[href^='https:']")
    wait_for(lambda: "https://docs.kelvo.test/plan" in opened(), "the opener got the address")
    page.click(f"{row} a.message-link[href^='mailto:']")
    wait_for(lambda: any(u.startswith("mailto:") for u in opened()), "the opener got the mail address")
    got = opened()
    assert got == ["https://docs.kelvo.test/plan", "mailto:kim@kelvo.test?subject=hi"], got
    assert page.evaluate("location.href") == before, "the page stayed where it was"


check("jiwoo signs in on the screen and lands in #일반", t_sign_in_into_the_channel)
check("a message typed into the composer is sent and shown", t_send)
check("a quick reaction from the toolbar reaches the server and shows as mine", t_react)
check("links in a message open through the desktop's opener, the mail address rebuilt", t_links_go_to_the_opener)

stop(program)
server.stop()
sys.exit(summary())
