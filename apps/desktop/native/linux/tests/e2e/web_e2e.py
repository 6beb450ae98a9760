"""The web interface inside norvale-kelvo against the dev server, over the debugging port, with
the mouse and keyboard: sign-ins on the real screen (password with automatic login, the
one-time code, the new-password step, the phone QR code), the terms gate after the first one;
a login stored in the Secret Service is restored into the application frame; a mention moves
the launcher badge and the tray tooltip; a file pasted into the page goes up unchanged; a
dropped gateway shows the banner, the reconnect dialog and "다시 연결되었습니다"; a minimum
version above the build shows the version gate. Run by run.sh under with_keyring.sh, so the
bus has a Secret Service; the stand-in desktop services (status notifier watcher, launcher
listener) are started here on the same bus.

usage: web_e2e.py <norvale-kelvo> <scratch> <out> <qz-probe>
"""

import base64
import glob
import hashlib
import json
import os
import shutil
import ssl
import subprocess
import sys
import urllib.request

from cdp import APP, GENERAL, NATIVE, Page, Skip, check, free_port, stop, summary, until, wait_for

PROGRAM, SCRATCH, OUT, PROBE = sys.argv[1:5]
from session_door import DEVSERVER, DevServer  # noqa: E402

ROOT = NATIVE.parents[2]
DIST = ROOT / "apps" / "desktop" / "web" / "dist"
JIWOO = ("jiwoo", "kelvo-demo")
SERVICE = "net.tamsel.kelvo"
SETTLED = {"terms_accepted": True, "push": False, "ai": False}


def skip(why):
    print(f"SKIP: {why}")
    sys.exit(77)


if not shutil.which("node") or not (DEVSERVER / "node_modules").is_dir():
    skip("node or the dev server's packages are missing")
if subprocess.run(["/usr/bin/python3", "-c", "import dbus, gi"], capture_output=True).returncode != 0:
    skip("python3-dbus or python3-gi is missing")
if os.environ.get("QZ_TEST_SECRET_SERVICE") != "1":
    skip("no Secret Service (run under with_keyring.sh)")


def standins_call(method):
    """A call to the stand-ins' control object, answered as text."""
    out = subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.tamsel.Test", "/test",
                          f"org.tamsel.Test.{method}"], capture_output=True, text=True, timeout=10)
    return out.stdout.strip()


standins_out = open(os.path.join(SCRATCH, "standins.out"), "w+")
standins = subprocess.Popen(["/usr/bin/python3", str(NATIVE / "linux" / "tests" / "alerts" / "standins.py")],
                            stdout=standins_out, stderr=subprocess.STDOUT)
wait_for(lambda: "ready" in open(standins_out.name).read(), "the stand-in desktop services")
server = DevServer()

# The program's folders, kept across both starts; the dev server's certificate is trusted
# through its copy under HOME.
root = os.path.join(SCRATCH, "kelvo")
env = dict(os.environ, HOME=f"{root}/home", XDG_CONFIG_HOME=f"{root}/config", XDG_CACHE_HOME=f"{root}/cache",
           XDG_DATA_HOME=f"{root}/data", XDG_RUNTIME_DIR=f"{root}/runtime")
os.makedirs(env["HOME"])
os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
os.symlink(server.home / ".qz-dev", os.path.join(env["HOME"], ".qz-dev"))
if os.geteuid() == 0:
    env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
env.pop("SPDLOG_LEVEL", None)


def start(name):
    port = free_port()
    log = open(os.path.join(OUT, f"{name}.log"), "w")
    proc = subprocess.Popen([PROGRAM, "--default-server", server.base + "/"],
                            env=dict(env, QTWEBENGINE_REMOTE_DEBUGGING=f"127.0.0.1:{port}"),
                            stdout=log, stderr=subprocess.STDOUT)
    return proc, Page(port, APP)




SIGN_IN = "document.querySelector('[data-slot=\"sign-in\"], input[type=\"password\"]')"
FRAME = "document.querySelector('.app-frame')"


def banner_text():
    return "((document.querySelector('.conn-banner') || {}).textContent || '')"


# --- the first start: no stored login; the session is signed in with automatic login -------
first, page = start("first-start")


def page_invoke(name, args, deadline_ms=20000, raw=None, headers=None):
    """One call over the page's own bridge, with an id the interface does not use; the answer.
    With `raw` the call carries those bytes as its body, as the page's file staging sends them."""
    page_invoke.n = getattr(page_invoke, "n", 900000) + 1
    call = {"id": page_invoke.n, "invoke": name}
    if raw is None:
        call["args"] = args
    else:
        call.update(bytes=base64.b64encode(raw).decode(), headers=headers or {})
    text = json.dumps(call)
    return page.evaluate(f"""new Promise(resolve => {{
        const off = window.__QZ_BRIDGE__.onMessage(t => {{ const m = JSON.parse(t); if (m.id === {page_invoke.n}) {{ off(); resolve(m); }} }});
        window.__QZ_BRIDGE__.send({json.dumps(text)});
        setTimeout(() => resolve('timeout'), {deadline_ms});
    }})""")


def sign_in(login, password):
    """Types a login and password into the sign-in screen and presses its button."""
    until(page, "document.querySelector('button.login-submit:not([disabled])')")
    page.type('input[name="login"]', login)
    page.type('input[name="password"]', password)
    page.click("button.login-submit")


def logins(name):
    """The dev server's recorded sign-in requests for one login: (status, body)."""
    return [(r.get("status"), r.get("body") or {}) for r in server.requests("POST", "/auth/login")
            if (r.get("body") or {}).get("login") == name]


def t_sign_in_with_automatic_login():
    until(page, f"location.href.startsWith('{APP}') && {SIGN_IN}")
    assert page.evaluate("document.querySelector('.login-notice') === null"), "a notice on a plain start"
    page.click(".login-auto input[type=\"checkbox\"]")
    until(page, "document.querySelector('#login-auto-warning.enabled')")
    sign_in(*JIWOO)
    # jiwoo has not settled the terms yet: the gate comes before anything else.
    until(page, "document.querySelector('.modal.transfer-consent')", 30)
    assert page.evaluate(SIGN_IN + " === null"), "the sign-in screen stays under the gate"
    page.screenshot(os.path.join(OUT, "consent-gate.png"))
    assert [s for s, _ in logins("jiwoo")] == [200], logins("jiwoo")
    # The automatic login went to the keyring.
    found = subprocess.run(["secret-tool", "search", "--all", "service", SERVICE],
                           capture_output=True, text=True, timeout=10)
    assert (found.stdout + found.stderr).count("attribute.account") == 1, found


check("no stored login: jiwoo signs in on the screen with automatic login; the terms gate first", t_sign_in_with_automatic_login)
stop(first)

# --- the second start: the stored login comes back ---------------------------------------------
# The gate was seen; the terms are settled here, so the restored login goes straight in.
server.call("POST", "/consent", {"login": "jiwoo", "record": SETTLED})
second, page = start("second-start")


def t_restored_login():
    try:
        until(page, FRAME, 30)
    except RuntimeError:
        shown = page.evaluate("document.body.innerText.slice(0, 300)")
        asked = [f"{r['method']} {r['target']} {r.get('status')}" for r in server.requests()]
        raise AssertionError(f"no application frame; the page shows {shown!r}; the server was asked {asked}")
    assert page.evaluate(SIGN_IN + " === null"), "no sign-in screen once restored"
    # The snapshot arrived: the splash is gone and the live connection is up.
    until(page, "!document.querySelector('.qv-startup') && !document.querySelector('.conn-banner')")
    page.screenshot(os.path.join(OUT, "app-frame.png"))


def badge_counts():
    calls = json.loads(standins_call("Calls") or "[]")
    return [c["properties"].get("count") for c in calls if c.get("call") == "LauncherEntry.Update"]


def tray_tooltip():
    """The tray item's tooltip text, read from the item the stand-in watcher has registered."""
    import dbus
    bus = dbus.SessionBus()
    items = bus.get_object("org.tamsel.Test", "/test").Items(dbus_interface="org.tamsel.Test")
    if not items:
        return None
    name, _, path = str(items[-1]).partition("/")
    tip = bus.get_object(name, "/" + path).Get("org.kde.StatusNotifierItem", "ToolTip",
                                                dbus_interface=dbus.PROPERTIES_IFACE)
    return " ".join(str(part) for part in (tip[2], tip[3]) if str(part))


def unread_tooltip(count):
    return f"Norvale Kelvo · 안 읽은 멘션·DM·주제 답글 {count}개"


def t_mention_moves_badge_and_tooltip():
    # The unread count is kept by the interface's tray badge sync; a build without it never
    # calls "set_tray_unread", and that is reported as such rather than as a fault of the shell.
    if not any("App badge update failed" in open(f, encoding="utf-8").read() for f in glob.glob(str(DIST / "assets" / "*.js"))):
        raise Skip("the interface has no tray badge sync yet")
    # The badge is set once at start; the mention adds one to what it showed.
    before = wait_for(badge_counts, "the badge set at start")
    token = server.token(PROBE, "admin", "kelvo-admin")
    sent = server.api(PROBE, "POST", f"/channels/{GENERAL}/messages", {"content": "@jiwoo 회의 자료 확인 부탁드려요"}, token)
    assert sent.get("mentions"), sent
    wait_for(lambda: badge_counts()[len(before):].count(before[-1] + 1), "the badge one higher")
    wait_for(lambda: tray_tooltip() == unread_tooltip(before[-1] + 1), "the tray tooltip one higher")


def t_set_tray_unread_reaches_the_badge():
    before = len(badge_counts())
    assert page_invoke("set_tray_unread", {"count": 7}) == {"id": page_invoke.n, "ok": None}
    wait_for(lambda: 7 in badge_counts()[before:], "the launcher badge at 7")
    wait_for(lambda: tray_tooltip() == unread_tooltip(7), "the tray tooltip at 7")


PIECE = 1 << 20  # what the page stages in one "append_paste"


def download(attachment, token):
    """The stored bytes of an attachment, fetched from the dev server as jiwoo."""
    der = (server.home / ".qz-dev" / "tls" / f"localhost-{server.port}.der").read_bytes()
    req = urllib.request.Request(f"{server.base}/api/v1/attachments/{attachment}",
                                 headers={"authorization": f"Bearer {token}"})
    with urllib.request.urlopen(req, timeout=30, context=ssl.create_default_context(cadata=der)) as r:
        return r.read()


def t_pasted_file_reaches_the_server():
    # Staged in pieces over the page's bridge as its pasted files are, then uploaded: one piece
    # of 1 MiB and one of a single byte.
    content = os.urandom(PIECE + 1)
    began = page_invoke("begin_paste", {"name": "회의 자료.bin", "size": len(content),
                                        "contentType": "application/octet-stream"})
    token = began.get("ok")
    assert isinstance(token, str), began
    for offset in range(0, len(content), PIECE):
        answer = page_invoke("append_paste", None, raw=content[offset:offset + PIECE],
                             headers={"x-token": token, "x-offset": str(offset)})
        assert answer == {"id": page_invoke.n, "ok": None}, answer
    uploaded = page_invoke("upload_picked", {"channelId": GENERAL, "token": token}, deadline_ms=60000)
    attachment = uploaded.get("ok")
    assert isinstance(attachment, str), uploaded
    page_invoke("forget_files", {"tokens": [token]})
    posts = [r for r in server.call("GET", "/requests")
             if r["method"] == "POST" and r["target"].startswith(f"/api/v1/channels/{GENERAL}/attachments")]
    assert [r.get("status") for r in posts] == [200], posts
    stored = download(attachment, server.token(PROBE, *JIWOO))
    assert len(stored) == len(content), len(stored)
    assert hashlib.sha256(stored).hexdigest() == hashlib.sha256(content).hexdigest(), "the stored bytes differ"


def t_gateway_drop():
    # Reconnection is refused until the dialog is up, so the outage lasts long enough for it.
    server.call("POST", "/gateway/upgrades", {"mode": "refuse", "status": 503})
    server.call("POST", "/gateway/drop", {})
    until(page, banner_text() + ".includes('서버와 연결이 끊겼습니다')", 20)
    page.screenshot(os.path.join(OUT, "connection-banner.png"))
    until(page, "document.querySelector('.modal.reconnect[role=\"alertdialog\"]')", 20)
    assert "자동으로 다시 연결하고 있습니다" in page.evaluate("document.querySelector('.modal.reconnect').textContent")
    page.screenshot(os.path.join(OUT, "reconnect-dialog.png"))
    server.call("POST", "/gateway/upgrades", {"mode": "accept"})
    # "지금 다시 연결" in the dialog, pressed with the mouse once no attempt is under way; an
    # attempt already under way gets through by itself now.
    now = ".modal.reconnect .modal-actions button:last-child:not([disabled])"
    if until(page, f"document.querySelector('{now}') ? 'button' : document.querySelector('.conn-banner.ok') ? 'done' : null") == "button":
        page.click(now)
    until(page, "document.querySelector('.conn-banner.ok') && " + banner_text() + ".includes('다시 연결되었습니다')", 30)
    assert page.evaluate("document.querySelector('.modal.reconnect') === null"), "the dialog closed"
    page.screenshot(os.path.join(OUT, "reconnected.png"))


check("a stored login is restored into the application frame", t_restored_login)
check("a mention moves the launcher badge and the tray tooltip", t_mention_moves_badge_and_tooltip)
check("set_tray_unread from the page sets the launcher badge and the tray tooltip", t_set_tray_unread_reaches_the_badge)
check("a pasted file of 1 MiB + 1 byte reaches the server unchanged", t_pasted_file_reaches_the_server)
check("gateway drop: banner, dialog, then 다시 연결되었습니다", t_gateway_drop)

stop(second)

# --- a minimum version above the build: the gate once the restored login enters -------------
server.call("POST", "/version", {"min_app_version": "999.0.0", "latest_app_version": None})
third, page = start("version-gate")


def t_version_gate():
    until(page, "document.querySelector('.update-gate.required[role=\"alertdialog\"]')", 30)
    text = page.evaluate("document.querySelector('.update-gate.required').textContent")
    assert "999.0.0" in text, text
    assert any(r.get("status") == 200 for r in server.requests("GET", "/version")), "the version was asked"
    page.screenshot(os.path.join(OUT, "version-gate.png"))


check("a minimum version above the build shows the version gate", t_version_gate)
stop(third)
server.call("POST", "/version", {"min_app_version": None, "latest_app_version": None})

# --- signed out: each further sign-in on a fresh start, without automatic login --------------
subprocess.run(["secret-tool", "clear", "service", SERVICE], check=False, timeout=10)
for who in ("minjun", "seoyeon"):
    server.call("POST", "/consent", {"login": who, "record": SETTLED})


def signed_in(shot):
    """The sign-in screen gave way to the application frame."""
    until(page, FRAME, 30)
    assert page.evaluate(SIGN_IN + " === null"), "the sign-in screen is gone"
    page.screenshot(os.path.join(OUT, shot))


def t_one_time_code():
    until(page, SIGN_IN)
    sign_in("minjun", "kelvo-demo")
    # The code step: its field appears with the focus; the password stays.
    until(page, "document.activeElement === document.querySelector('input[name=\"otp\"]')")
    page.screenshot(os.path.join(OUT, "signin-code-step.png"))
    page.type('input[name="otp"]', "123456")
    page.click("button.login-submit")
    signed_in("signin-code-done.png")
    tried = logins("minjun")
    assert [s for s, _ in tried][-1] == 200 and len(tried) == 2, tried
    assert tried[0][0] != 200, tried


def t_new_password():
    until(page, SIGN_IN)
    sign_in("seoyeon", "kelvo-temp")
    until(page, "document.querySelector('input[name=\"newPassword\"]')")
    assert "새 비밀번호 설정" in page.evaluate("document.querySelector('.login-title').textContent")
    page.type('input[name="newPassword"]', "seoyeon-2026!")
    page.type('input[name="confirmPassword"]', "seoyeon-2026!")
    page.screenshot(os.path.join(OUT, "signin-new-password.png"))
    page.click("button.login-submit")
    signed_in("signin-new-password-done.png")
    tried = logins("seoyeon")
    assert tried[-1][0] == 200 and "new_password" in tried[-1][1], tried
    # The new password is the one that works now.
    assert server.token(PROBE, "seoyeon", "seoyeon-2026!"), "the new password signs in"


def t_qr():
    until(page, SIGN_IN)
    until(page, "document.querySelector('button.login-mode:not([disabled])')")
    page.click("button.login-mode")
    until(page, "document.querySelector('.qr-panel img.qr-image') && document.querySelector('.qr-number')")
    page.screenshot(os.path.join(OUT, "signin-qr.png"))
    server.call("POST", "/qr/approve", {"login": "jiwoo"})
    signed_in("signin-qr-done.png")
    polls = server.requests("POST", "/auth/qr/poll")
    assert polls and polls[-1].get("status") == 200, polls


for name, fn, what in (("otp", t_one_time_code, "minjun signs in with the one-time code 123456"),
                       ("new-password", t_new_password, "seoyeon signs in with a new password"),
                       ("qr", t_qr, "a QR sign-in approved on the server side")):
    proc, page = start(f"signin-{name}")
    check(what, fn)
    stop(proc)

server.stop()
standins.terminate()
standins.wait(timeout=10)
sys.exit(summary())
