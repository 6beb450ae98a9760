"""A small client of the DevTools protocol: one WebSocket (our own, text frames only) to one
page target, commands answered by id, events kept for whoever waits on them."""

import base64
import json
import os
import pathlib
import shutil
import socket
import struct
import subprocess
import sys
import time
import urllib.request

# The desktop folder: its tests/ holds the door's tools (session_door), which every script
# imports after this module.
NATIVE = pathlib.Path(__file__).resolve().parents[3]
sys.path.insert(0, str(NATIVE / "tests"))

APP = "qzapp://localhost/"
GENERAL = "c3d1a7f0-2e58-4b9a-8d20-000000000001"  # "일반", which jiwoo and admin share


class Closed(Exception):
    pass


class WebSocket:
    def __init__(self, url, timeout):
        assert url.startswith("ws://")
        hostport, _, path = url[5:].partition("/")
        host, _, port = hostport.rpartition(":")
        self.sock = socket.create_connection((host, int(port)), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(
            (f"GET /{path} HTTP/1.1\r\nHost: {hostport}\r\nUpgrade: websocket\r\n"
             f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise Closed("handshake")
            head += chunk
        status = head.split(b"\r\n", 1)[0]
        if b" 101 " not in status:
            raise Closed(status.decode(errors="replace"))
        self.buf = head.split(b"\r\n\r\n", 1)[1]

    def _read(self, n):
        while len(self.buf) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise Closed("eof")
            self.buf += chunk
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def send(self, text):
        data = text.encode()
        mask = os.urandom(4)
        n = len(data)
        if n < 126:
            head = struct.pack("!BB", 0x81, 0x80 | n)
        elif n < 65536:
            head = struct.pack("!BBH", 0x81, 0x80 | 126, n)
        else:
            head = struct.pack("!BBQ", 0x81, 0x80 | 127, n)
        self.sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def recv(self):
        message = b""
        while True:
            b0, b1 = self._read(2)
            n = b1 & 0x7F
            if n == 126:
                n = struct.unpack("!H", self._read(2))[0]
            elif n == 127:
                n = struct.unpack("!Q", self._read(8))[0]
            payload = self._read(n)
            op = b0 & 0x0F
            if op == 8:
                raise Closed("close frame")
            if op in (9, 10):
                continue
            message += payload
            if b0 & 0x80:
                return message.decode()


def skip_run(why):
    """Ends the whole run as skipped (exit status 77)."""
    print(f"SKIP: {why}")
    sys.exit(77)


def need_dev_server(devserver):
    """Skips the run without node, the dev server's packages or a Secret Service."""
    if not shutil.which("node") or not (devserver / "node_modules").is_dir():
        skip_run("node or the dev server's packages are missing")
    if os.environ.get("QZ_TEST_SECRET_SERVICE") != "1":
        skip_run("no Secret Service (run under with_keyring.sh)")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(cond, what, deadline=20):
    """cond() until it answers something true, with a deadline."""
    end = time.monotonic() + deadline
    while True:
        value = cond()
        if value:
            return value
        if time.monotonic() > end:
            raise TimeoutError(what)
        time.sleep(0.1)


def stop(proc, deadline=20):
    """Ends a program started by a test: asked first, killed after the deadline."""
    proc.terminate()
    try:
        proc.wait(timeout=deadline)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


class Skip(Exception):
    """Raised by a check that cannot run here; counted apart from passes and failures."""


results = []


def check(name, fn):
    try:
        fn()
        results.append(("ok", name))
        print(f"ok {name}", flush=True)
    except Skip as s:
        results.append(("skip", name))
        print(f"skip {name}: {s}", flush=True)
    except Exception as e:  # one failing check does not hide the others
        results.append(("FAIL", name))
        print(f"FAIL {name}: {e!r}", flush=True)


def summary():
    """Prints the closing count; the exit status (1 when a check failed)."""
    failed = sum(1 for s, _ in results if s == "FAIL")
    passed = sum(1 for s, _ in results if s == "ok")
    skipped = len(results) - failed - passed
    print(f"{passed} passed, {failed} failed" + (f", {skipped} skipped" if skipped else ""))
    return 1 if failed else 0


# The test's own channel client, as the web interface has one: the page's transport, the
# bridge object's call slot and message signal. Taking the transport's messages leaves the
# page's own client deaf, so a test takes it only where the interface is not under test.
CLIENT = """window.__test = new Promise((resolve, reject) => {
    const t = qt.webChannelTransport;
    const listeners = [];
    t.onmessage = (m) => {
        const d = JSON.parse(m.data);
        if (d.type === 10 && d.id === 'init') {
            const o = d.data.bridge;
            const slot = o.methods.find(x => x[0] === 'call')[1];
            const signal = o.signals.find(x => x[0] === 'message')[1];
            t.send(JSON.stringify({type: 7, object: 'bridge', signal}));
            let id = 1;
            resolve({
                send: (text) => t.send(JSON.stringify({type: 6, object: 'bridge', method: slot, args: [text], id: id++})),
                raw: (message) => t.send(JSON.stringify(message)),
                onMessage: (f) => { listeners.push(f); return () => listeners.splice(listeners.indexOf(f), 1); },
            });
        } else if (d.type === 1) {
            for (const l of listeners.slice()) { l(d.args[0]); }
        }
    };
    t.send(JSON.stringify({type: 3, id: 'init'}));
    setTimeout(() => reject(new Error('no bridge object')), 10000);
}); true"""


def targets(port):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=5) as r:
        return json.load(r)


class Page:
    """The first page target whose URL starts with `prefix`, found within `deadline` seconds."""

    def __init__(self, port, prefix, deadline=60, poll=0.2):
        end = time.monotonic() + deadline
        target = None
        while target is None:
            try:
                target = next((t for t in targets(port)
                               if t.get("type") == "page" and t.get("url", "").startswith(prefix)), None)
            except OSError:
                pass
            if target is None:
                if time.monotonic() > end:
                    raise TimeoutError(f"no page target at {prefix} on port {port}")
                time.sleep(poll)
        self.ws = WebSocket(target["webSocketDebuggerUrl"], timeout=deadline)
        self.next_id = 0
        self.events = []

    def call(self, method, **params):
        self.next_id += 1
        mine = self.next_id
        self.ws.send(json.dumps({"id": mine, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == mine:
                if "error" in msg:
                    raise RuntimeError(f"{method}: {msg['error']}")
                return msg.get("result", {})
            if "method" in msg:
                self.events.append(msg)

    def evaluate(self, expression, await_promise=True, user_gesture=False):
        r = self.call("Runtime.evaluate", expression=expression, awaitPromise=await_promise,
                      returnByValue=True, userGesture=user_gesture)
        if "exceptionDetails" in r:
            raise RuntimeError(f"page threw: {r['exceptionDetails']}")
        return r["result"].get("value")

    def evaluate_settled(self, expression, deadline=30):
        """evaluate, asked again while a load replaces the document (and its context)."""
        end = time.monotonic() + deadline
        while True:
            try:
                return self.evaluate(expression)
            except RuntimeError as e:
                if "context" not in str(e) or time.monotonic() > end:
                    raise

    def take_bridge(self):
        self.evaluate(CLIENT)

    def invoke(self, call, deadline_ms=10000):
        """Sends one call text over the taken bridge; answers the matching answer text."""
        return self.evaluate(f"""window.__test.then(bridge => new Promise(resolve => {{
            const call = {json.dumps(call)};
            const id = JSON.parse(call).id;
            const off = bridge.onMessage(t => {{ const m = JSON.parse(t); if (m.id === id) {{ off(); resolve(t); }} }});
            bridge.send(call);
            setTimeout(() => resolve('timeout'), {deadline_ms});
        }}))""")

    def screenshot(self, path):
        shot = self.call("Page.captureScreenshot", format="png")
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))

    def click(self, selector):
        """A real mouse click (Input events) in the middle of the first element matching selector,
        once nothing covers that point (a row still moving into place, an overlay fading out);
        after two seconds it clicks there anyway."""
        end = time.monotonic() + 2
        while not (point := self.evaluate(point_on_top(selector))) and time.monotonic() <= end:
            time.sleep(0.05)
        if not point:
            point = self.evaluate(f"""(() => {{ const e = document.querySelector({json.dumps(selector)});
                if (!e) return null; const r = e.getBoundingClientRect();
                return [r.x + r.width / 2, r.y + r.height / 2]; }})()""")
        if point is None:
            raise RuntimeError(f"nothing matches {selector}")
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=point[0], y=point[1], button="left", clickCount=1)

    def type(self, selector, text):
        """Clicks the field, then enters text into it as the keyboard's input would."""
        self.click(selector)
        self.call("Input.insertText", text=text)

def point_on_top(selector):
    """A page expression: the middle of the first element matching selector while nothing
    covers it there (a press there reaches it), else null."""
    return f"""(() => {{ const e = document.querySelector({json.dumps(selector)}); if (!e) return null;
        const r = e.getBoundingClientRect(); if (!r.width || !r.height) return null;
        const x = r.x + r.width / 2, y = r.y + r.height / 2, hit = document.elementFromPoint(x, y);
        return hit && e.contains(hit) ? [x, y] : null; }})()"""


def until(page, condition, deadline=20):
    """Waits inside the page until the expression holds (the load that replaces the splash
    document included)."""
    return page.evaluate_settled(
        f"new Promise((r, j) => {{ const end = Date.now() + {deadline * 1000}; const t = () => {{ "
        f"let v; try {{ v = ({condition}); }} catch (e) {{ v = false; }} "
        f"if (v) r(typeof v === 'object' ? true : v); else if (Date.now() > end) j(new Error('timed out: ' + {json.dumps(condition)})); "
        f"else setTimeout(t, 50); }}; t(); }})", deadline + 5)


def program_env(root, runtime, bin_dir, opened):
    """HOME and XDG_* of one start below `root`; the runtime folder is shared (it holds the
    instance lock); `bin_dir` goes first on PATH (stand-in tools), `opened` is where the
    stand-in opener records."""
    env = dict(os.environ)
    env.update(HOME=f"{root}/home", XDG_CONFIG_HOME=f"{root}/config", XDG_CACHE_HOME=f"{root}/cache",
               XDG_DATA_HOME=f"{root}/data", XDG_DOWNLOAD_DIR=f"{root}/downloads",
               XDG_RUNTIME_DIR=runtime, PATH=f"{bin_dir}:{os.environ['PATH']}", OPENED=opened)
    os.makedirs(env["HOME"], exist_ok=True)
    if os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    env.pop("SPDLOG_LEVEL", None)
    return env


def recorded_words(path):
    """What a stand-in tool recorded, split at white space ([] before it ran)."""
    try:
        with open(path) as f:
            return f.read().split()
    except FileNotFoundError:
        return []


def shown(page):
    """Where the page is and the start of its document, for a failure message."""
    return page.evaluate("location.href + ' ' + (document.body ? document.body.innerHTML.slice(0, 1500) : '')")


def until_shown(page, condition, what, shot, deadline=30):
    """until, but a failure leaves a screenshot at `shot` and says what the page shows."""
    try:
        until(page, condition, deadline)
    except RuntimeError:
        page.screenshot(shot)
        raise AssertionError(f"no {what}; the page shows {shown(page)!r}")


def program_home(scratch, server, name="kelvo"):
    """The env of one start below `scratch`/`name` that trusts the dev server's certificate
    (through its copy under HOME); the run's stand-in tools go into `scratch`/bin and the
    stand-in opener records into `scratch`/opened.txt."""
    bin_dir = os.path.join(scratch, "bin")
    runtime = os.path.join(scratch, "runtime")
    os.makedirs(bin_dir, exist_ok=True)
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = program_env(os.path.join(scratch, name), runtime, bin_dir, os.path.join(scratch, "opened.txt"))
    os.symlink(server.home / ".qz-dev", os.path.join(env["HOME"], ".qz-dev"))
    return env


def start_program(program, server, env, out, app="qzapp://localhost/"):
    """The program against the dev server with its debugging port open; its log goes to
    `out`/program.log. Returns the process and its page."""
    port = free_port()
    proc = subprocess.Popen([program, "--default-server", server.base + "/"],
                            env=dict(env, QTWEBENGINE_REMOTE_DEBUGGING=f"127.0.0.1:{port}"),
                            stdout=open(os.path.join(out, "program.log"), "w"), stderr=subprocess.STDOUT)
    return proc, Page(port, app)


def sign_in_on_screen(page, out, login, password, ready, what="conversation"):
    """Signs in on the sign-in screen with the keyboard and mouse, then waits for `ready`."""
    until_shown(page, "document.querySelector('button.login-submit:not([disabled])')", "sign-in screen",
                os.path.join(out, "no-sign-in.png"))
    page.type('input[name="login"]', login)
    page.type('input[name="password"]', password)
    page.click("button.login-submit")
    until_shown(page, ready, f"{what} after signing in", os.path.join(out, "no-signed-in.png"))
