"""End-to-end checks of norvale-kelvo under Xvfb: the window, the page's policy, the bridge
and the single instance, driven over the web engine's debugging port (our CDP client)."""

import http.server
import json
import os
import shutil
import stat
import subprocess
import sys
import threading
import time

from cdp import Page, check, free_port, program_env, recorded_words, stop, summary, wait_for

PROGRAM, SCRATCH, OUT = sys.argv[1], sys.argv[2], sys.argv[3]
DEFAULT_SERVER = "https://127.0.0.1:9/"
TITLE = "Norvale Kelvo"
APP = "qzapp://localhost/"


def home(name):
    """HOME and XDG_* of one start; the runtime folder is shared (it holds the instance lock)."""
    root = os.path.join(SCRATCH, name)
    return root, program_env(root, RUNTIME, BIN, OPENED)


RUNTIME = os.path.join(SCRATCH, "runtime")
os.makedirs(RUNTIME, mode=0o700)
BIN = os.path.join(SCRATCH, "bin")
os.makedirs(BIN)
OPENED = os.path.join(SCRATCH, "opened.txt")
# The desktop's opener, replaced: it only records what it was asked to open.
with open(os.path.join(BIN, "xdg-open"), "w") as f:
    f.write('#!/bin/sh\nprintf "%s\\n" "$1" >> "$OPENED"\n')
os.chmod(os.path.join(BIN, "xdg-open"), 0o755)


def opened():
    return recorded_words(OPENED)


class Foreign(http.server.BaseHTTPRequestHandler):
    """A page at another origin, standing in for a server's page inside a frame."""
    hits = []

    def do_GET(self):
        Foreign.hits.append(self.path)
        body = b"<!doctype html><title>foreign</title><p>foreign</p>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


foreign = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Foreign)
threading.Thread(target=foreign.serve_forever, daemon=True).start()
FOREIGN = f"http://127.0.0.1:{foreign.server_address[1]}"


def x(*args):
    return subprocess.run(args, capture_output=True, text=True, timeout=20).stdout


def window_id(visible=True):
    args = ["xdotool", "search"] + (["--onlyvisible"] if visible else []) + ["--name", f"^{TITLE}$"]
    ids = x(*args).split()
    return ids[0] if ids else None


# --- the first start --------------------------------------------------------------------------
cdp_port = free_port()
root1, env1 = home("first")
env1["QTWEBENGINE_REMOTE_DEBUGGING"] = f"127.0.0.1:{cdp_port}"
# Fake capture devices, but no automatic answer: the program's own permission rule decides.
env1["QTWEBENGINE_CHROMIUM_FLAGS"] = "--use-fake-device-for-media-stream"
log1 = open(os.path.join(OUT, "program.log"), "w")
first = subprocess.Popen([PROGRAM, "--default-server", DEFAULT_SERVER], env=env1, stdout=log1, stderr=subprocess.STDOUT)
page = Page(cdp_port, APP)


def wait_ready(extra="true"):
    """The app's page (not the blank document before it) is complete, and `extra` holds."""
    page.evaluate_settled("new Promise(r => { const t = () => (location.href.startsWith('" + APP + "') && "
                          "document.readyState === 'complete' && " + extra + ") ? r(true) : setTimeout(t, 50); t(); })")


wait_ready("typeof qt === 'object'")
page.take_bridge()


def invoke(call, deadline_ms=10000):
    return page.invoke(call, deadline_ms)


def t_window():
    wid = wait_for(window_id, "window shown")
    assert x("xdotool", "getwindowname", wid).strip() == TITLE
    info = x("xwininfo", "-id", wid)
    assert "Width: 1280" in info and "Height: 820" in info, info
    hints = x("xprop", "-id", wid, "WM_NORMAL_HINTS")
    assert "minimum size: 940 by 600" in hints, hints
    # Motif hints: flags with "decorations" (2) set and no decoration asked for.
    motif = x("xprop", "-id", wid, "_MOTIF_WM_HINTS")
    values = [int(v, 16) for v in motif.split("=")[1].replace(" ", "").split(",")]
    assert values[0] & 2 and values[2] == 0, motif


def t_screenshot():
    shot = os.path.join(OUT, "main-window.png")
    assert page.evaluate("document.documentElement.lang") == "ko"
    assert page.evaluate("document.fonts.check('17px \"Noto Sans CJK KR\"', '웹 화면')")
    # The interface in its first screen: the window controls carry its Korean labels.
    labels = page.evaluate("[...document.querySelectorAll('[aria-label]')].map(e => e.getAttribute('aria-label'))")
    assert "창 제어" in labels, labels

    def painted():
        # Something was painted: the window's image is not one flat colour (the sign-in screen
        # may be nearly blank but for the window controls).
        page.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")
        subprocess.run(["import", "-window", window_id(), shot], check=True, timeout=30)
        return float(x("identify", "-format", "%[fx:standard_deviation]", shot) or 0) > 0.001
    wait_for(painted, "the window shows the page")


def t_build_info():
    answer = json.loads(invoke('{"id":1,"invoke":"build_info"}'))
    assert answer == {"id": 1, "ok": {"version": "1.7.0", "default_server": "https://127.0.0.1:9",
                                      "update_server": "https://127.0.0.1:9"}}, answer


def t_payload_intact():
    name = "x\"'</script><!--<b>"
    answer = json.loads(invoke(json.dumps({"id": 2, "invoke": name, "args": {}})))
    assert answer == {"id": 2, "err": f"Command {name} not found"}, answer


def t_eval_throws():
    # Code the debugger evaluates is exempt from the page policy; code the page runs (a timer
    # here) is not.
    thrown = page.evaluate("new Promise(r => setTimeout(() => { try { eval('1'); r('ran'); } catch (e) { r(e.name); } }, 0))")
    assert thrown == "EvalError", thrown
    report = page.evaluate("""new Promise(r => {
        document.addEventListener('securitypolicyviolation', e => r(e.violatedDirective + ' ' + e.blockedURI), {once: true});
        setTimeout('window.__evalRan = true', 0);
        setTimeout(() => r('ran=' + window.__evalRan), 1000);
    })""")
    assert report == "script-src eval", report


def t_inline_script_inert():
    ran = page.evaluate("""new Promise(r => {
        const s = document.createElement('script');
        s.textContent = 'window.__inlineRan = true';
        document.head.appendChild(s);
        setTimeout(() => r(window.__inlineRan === true), 200);
    })""")
    assert ran is False


def t_navigation_refused():
    for target in (f"https://127.0.0.1:{foreign.server_address[1]}/", FOREIGN + "/page"):
        page.evaluate(f"window.location.href = {json.dumps(target)}; true")
        page.call("Page.navigate", url=target)
    page.evaluate("new Promise(r => setTimeout(r, 500))")
    assert page.evaluate("location.href") == APP + "index.html"
    assert all(not h.startswith("/page") for h in Foreign.hits), Foreign.hits


def t_frame_blocked():
    # The policy gives frames no source beyond the app's own origin: the request never leaves.
    page.evaluate(f"""new Promise(r => {{
        const f = document.createElement('iframe'); f.src = {json.dumps(FOREIGN + '/frame')};
        f.onload = () => r(true); document.body.appendChild(f); setTimeout(() => r(false), 1000);
    }})""")
    assert all(not h.startswith("/frame") for h in Foreign.hits), Foreign.hits


def t_transport_holds():
    # The page cannot put the raw transport or its bridge back, and the bridge object's other
    # members are not reachable through it (deleteLater would end the bridge).
    kept = page.evaluate("""(() => {
        const before = qt.webChannelTransport;
        try { window.qt = {webChannelTransport: null}; } catch (e) {}
        try { Object.defineProperty(window, 'qt', {value: {}}); } catch (e) {}
        try { qt.webChannelTransport = null; } catch (e) {}
        const bridge = window.__QZ_BRIDGE__;
        try { window.__QZ_BRIDGE__ = {send() {}, onMessage() {}}; } catch (e) {}
        try { bridge.send = () => {}; } catch (e) {}
        return qt.webChannelTransport === before && Object.isFrozen(before) &&
            window.__QZ_BRIDGE__ === bridge && Object.isFrozen(bridge);
    })()""")
    assert kept is True
    page.evaluate("window.__test.then(b => { b.raw({type: 6, object: 'bridge', method: 'deleteLater', args: [], id: 99}); "
                  "b.raw({type: 6, object: 'bridge', method: 3, args: [], id: 98}); return true; })")
    answer = json.loads(invoke('{"id":5,"invoke":"build_info"}'))
    assert answer.get("ok", {}).get("version") == "1.7.0", answer


def t_foreign_frame_has_no_bridge():
    page.call("Page.setBypassCSP", enabled=True)
    page.call("Page.reload")
    wait_ready()
    result = page.evaluate(f"""new Promise(r => {{
        const f = document.createElement('iframe'); f.src = {json.dumps(FOREIGN + '/frame2')};
        f.allow = 'microphone; camera';
        f.onload = () => {{
            let reach;
            try {{ reach = typeof f.contentWindow.qt; }} catch (e) {{ reach = e.name; }}
            r(reach);
        }};
        document.body.appendChild(f); setTimeout(() => r('no load'), 5000);
    }})""")
    assert any(h.startswith("/frame2") for h in Foreign.hits), "the frame loaded"
    assert result == "SecurityError", result
    frames = [t for t in page.call("Target.getTargets")["targetInfos"] if FOREIGN in t.get("url", "")]
    # Inside the frame itself: no transport and no bridge (checked through its own context).
    tree = page.call("Page.getFrameTree")["frameTree"]
    child = next(c["frame"] for c in tree.get("childFrames", []) if c["frame"]["url"].startswith(FOREIGN))
    world = page.call("Page.createIsolatedWorld", frameId=child["id"])["executionContextId"]
    r = page.call("Runtime.evaluate", expression="typeof qt + typeof __QZ_BRIDGE__", contextId=world, returnByValue=True)
    assert r["result"]["value"] == "undefinedundefined", (r, frames)
    # Media capture asked by the foreign frame is denied (the app origin's is granted).
    r = page.call("Runtime.evaluate", contextId=world, awaitPromise=True, returnByValue=True, userGesture=True,
                  expression="navigator.mediaDevices.getUserMedia({audio: true}).then(() => 'granted', e => e.name)")
    assert r["result"]["value"] == "NotAllowedError", r


def t_opener():
    page.evaluate("window.open('https://127.0.0.1:1/from-window-open'); true")
    # Clicks as a user makes them (the engine launches other schemes only on a gesture).
    page.evaluate("""(() => { for (const h of ['mailto:kim@kelvo.test?subject=hi&attach=/etc/passwd', 'file:///etc/passwd']) {
        const a = document.createElement('a'); a.href = h; document.body.appendChild(a); a.click(); } return true; })()""",
                  user_gesture=True)
    wait_for(lambda: any(u.startswith("mailto:") for u in opened()), "the opener got the mail address")
    page.evaluate("new Promise(r => setTimeout(r, 300))")
    got = opened()
    assert "https://127.0.0.1:1/from-window-open" in got, got
    assert any(u.startswith("mailto:kim@kelvo.test") and "attach" not in u for u in got), got
    assert not any(u.startswith("file:") for u in got), got
    assert page.evaluate("location.href") == APP + "index.html"


def t_close_hides_and_second_start_shows():
    answer = json.loads(invoke('{"id":3,"invoke":"plugin:window|close"}'))
    assert "err" not in answer, answer
    wait_for(lambda: window_id(visible=True) is None, "window hidden after close")
    assert first.poll() is None, "closing the window ends nothing"

    root2, env2 = home("second")
    started = time.monotonic()
    second = subprocess.run([PROGRAM], env=env2, capture_output=True, timeout=60)
    assert second.returncode == 0, second
    assert time.monotonic() - started < 30
    made = [p for p in ("config", "cache", "data", "downloads") if os.path.exists(os.path.join(root2, p))]
    assert made == [], made
    wait_for(lambda: window_id(visible=True), "window shown again")
    assert page.evaluate("location.href") == APP + "index.html", "the same page lives on"


def t_save_dialog_writes():
    """A real save dialog: the export's file name is typed into it and the file is written."""
    target = os.path.join(root1, "home", "export-e2e.csv")
    # Sent without waiting: the answer comes only once the dialog is answered below.
    page.evaluate("""window.__qz_saved = null;
        window.__test.then(bridge => {
            const off = bridge.onMessage(t => { const m = JSON.parse(t);
                if (m.id === 41) { off(); window.__qz_saved = t; } });
            bridge.send(JSON.stringify({id: 41, invoke: "save_org_export",
                args: {format: "csv", content: "이름\\r\\n"}}));
        });
        true""")
    dialog = wait_for(lambda: x("xdotool", "search", "--onlyvisible", "--name", "조직도 연락처 내보내기").split(),
                      "the save dialog")[0]
    x("xdotool", "windowfocus", "--sync", dialog)
    x("xdotool", "key", "--window", dialog, "ctrl+a")
    x("xdotool", "type", "--window", dialog, "--delay", "20", target)
    x("xdotool", "key", "--window", dialog, "Return")
    answer = wait_for(lambda: page.evaluate("window.__qz_saved"), "the export's answer")
    assert json.loads(answer) == {"id": 41, "ok": True}, answer
    with open(target, "rb") as f:
        assert f.read() == b"\xef\xbb\xbf" + "이름\r\n".encode(), "BOM and UTF-8 text"


def t_media_capture_for_the_app_origin():
    got = page.evaluate("navigator.mediaDevices.getUserMedia({audio: true}).then(s => { s.getTracks().forEach(t => t.stop()); return 'granted'; }, e => e.name)")
    assert got == "granted", got


def t_profile_persists():
    assert os.path.isdir(os.path.join(root1, "data", "net.tamsel.kelvo", "web"))


for name, fn in [
    ("window: 1280x820, undecorated, exact title, minimum 940x600", t_window),
    ("screenshot keeps Korean text", t_screenshot),
    ("build_info from the page", t_build_info),
    ("quotes and </script> in a payload intact", t_payload_intact),
    ("eval throws", t_eval_throws),
    ("injected inline script is inert", t_inline_script_inert),
    ("navigation away refused", t_navigation_refused),
    ("a foreign frame is blocked by the policy", t_frame_blocked),
    ("the page's transport carries the token and nothing else of the bridge", t_transport_holds),
    ("links and window.open go to the opener", t_opener),
    ("close hides; a second start shows it and exits 0", t_close_hides_and_second_start_shows),
    ("named persistent profile", t_profile_persists),
    ("a real save dialog writes the contact export", t_save_dialog_writes),
    ("media capture granted to the app origin", t_media_capture_for_the_app_origin),
    ("a foreign frame gets no bridge", t_foreign_frame_has_no_bridge),
]:
    check(name, fn)

stop(first)
foreign.shutdown()
sys.exit(summary())
