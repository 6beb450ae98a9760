#!/usr/bin/env python3
"""Sign-in, restore, sign-out and gateway routing through the headless door (qz-probe desktop)
against the dev server. Exits 77 (skipped) when node or the server's packages are missing.

usage: session_door.py <qz-probe> [--secret-service]
"""
import ctypes
import json
import os
import pathlib
import queue
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

ROOT = pathlib.Path(__file__).resolve().parents[4]
DEVSERVER = ROOT / "tools" / "devserver"
SERVICE = "net.tamsel.kelvo"
DEADLINE = 15.0  # seconds for any one awaited line


def _end_with_parent():
    """In the child before exec: a test that dies takes its dev server with it."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class DevServer:
    def __init__(self):
        self.proc = subprocess.Popen([str(DEVSERVER / "bin" / "start-for-test")],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                     preexec_fn=_end_with_parent)
        line = self.proc.stdout.readline()
        fields = dict(kv.split("=", 1) for kv in line.split())
        self.port = int(fields["port"])
        self.control = fields["control"]
        self.home = pathlib.Path(fields["home"])
        self.base = f"https://localhost:{self.port}"

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.control + path, data=data, method=method,
                                     headers={"content-type": "application/json"})
        with urllib.request.urlopen(req, timeout=10) as r:
            text = r.read().decode()
        return json.loads(text) if text else None

    def requests(self, method=None, target=None):
        out = self.call("GET", "/requests")
        return [r for r in out if (method is None or r["method"] == method)
                and (target is None or r["target"] == "/api/v1" + target)]

    def api(self, probe, method, path, body=None, token=None):
        """One REST call through `qz-probe api` (which trusts the server's certificate)."""
        args = [probe, "api", "--server", self.base] + (["--token", token] if token else [])
        args += [method, path] + ([] if body is None else ["--body", json.dumps(body)])
        out = subprocess.run(args, stdout=subprocess.PIPE, text=True, env=dict(HOME=str(self.home)))
        return json.loads(out.stdout)

    def token(self, probe, login, password):
        return self.api(probe, "POST", "/auth/login", {"login": login, "password": password})["token"]

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)


class Door:
    """One run of the door; every stdout line is kept and can be waited for."""

    def __init__(self, probe, home, default_server, extra=()):
        self.proc = subprocess.Popen(
            [probe, "desktop", "--home", str(home), "--default-server", default_server,
             "--deadline-ms", "20000", *extra],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
            env=dict(os.environ, SPDLOG_LEVEL="debug"))
        self.lines = []
        self.arrived = []  # when each stdout line came (monotonic seconds)
        self.err = []
        self.cv = threading.Condition()
        self.next_id = 1
        self.seen = 0  # lines before this index were consumed by waits
        threading.Thread(target=self._read, args=(self.proc.stdout, self.lines), daemon=True).start()
        threading.Thread(target=self._read, args=(self.proc.stderr, self.err), daemon=True).start()

    def _read(self, stream, into):
        for line in stream:
            with self.cv:
                into.append(line.rstrip("\n"))
                if into is self.lines:
                    self.arrived.append(time.monotonic())
                self.cv.notify_all()

    def send(self, obj):
        self.proc.stdin.write(json.dumps(obj, ensure_ascii=False) + "\n")
        self.proc.stdin.flush()

    def invoke(self, name, args=None):
        n = self.next_id
        self.next_id += 1
        self.send({"id": n, "invoke": name, "args": args or {}})
        return n

    def wait(self, pred, what, timeout=DEADLINE, start=0):
        """The first line (parsed) from line `start` on that pred accepts."""
        end = time.monotonic() + timeout
        with self.cv:
            i = start
            while True:
                while i < len(self.lines):
                    try:
                        v = json.loads(self.lines[i])
                    except ValueError:
                        v = None
                    i += 1
                    if v is not None and pred(v):
                        return v
                left = end - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"no {what} within {timeout}s; got:\n  " +
                                         "\n  ".join(l[:200] for l in self.lines[-15:]))
                self.cv.wait(left)

    def logged(self, text, timeout=DEADLINE):
        """Whether a log line holding the text arrives in time: stderr is read on its own thread."""
        end = time.monotonic() + timeout
        with self.cv:
            while not any(text in l for l in self.err):
                left = end - time.monotonic()
                if left <= 0:
                    return False
                self.cv.wait(left)
            return True

    def call(self, name, args=None):
        n = self.invoke(name, args)
        return self.wait(lambda v: v.get("id") == n, f"answer to {name}")

    def event(self, name, payload=None, after=0):
        """Waits for the event; `after` skips that many earlier lines of that name."""
        count = [0]

        def match(v):
            if v.get("event") != name or (payload is not None and v.get("payload") != payload):
                return False
            count[0] += 1
            return count[0] > after
        return self.wait(match, f"event {name} {payload!r}")

    def events(self, name):
        with self.cv:
            return [json.loads(l)["payload"] for l in self.lines
                    if l.startswith('{"event":') and json.loads(l)["event"] == name]

    def dump(self):
        with self.cv:
            n = len(self.lines)
        self.send({"fake": "credentials", "dump": True})
        return self.wait(lambda v: v.get("fake") == "credentials" and "entries" in v,
                         "credentials dump", start=n)["entries"]

    def close(self):
        self.proc.stdin.close()
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            if os.environ.get("QZ_DEBUG_HANG"):
                subprocess.run(["gdb", "-batch", "-p", str(self.proc.pid), "-ex",
                                "thread apply 1 bt"], check=False)
            raise


class Suite:
    def __init__(self, probe, secret_service):
        self.probe = probe
        self.secret_service = secret_service
        self.passed = 0
        self.failed = 0
        self.server = DevServer()
        self.tmp = pathlib.Path(tempfile.mkdtemp(prefix="qz-session-door-"))
        self.doors = []

    def home(self, name):
        """A door home that trusts the dev server's certificate."""
        h = self.tmp / name
        h.mkdir()
        (h / ".qz-dev").symlink_to(self.server.home / ".qz-dev")
        return h

    def door(self, home, default_server=None):
        extra = ["--credentials", "secret-service"] if self.secret_service else []
        d = Door(self.probe, home, default_server or self.server.base, extra)
        self.doors.append(d)
        return d

    def config(self, home):
        return home / ".config" / SERVICE

    def entries(self, door):
        # With the real keyring the door cannot dump it; secret-tool can.
        if not self.secret_service:
            return door.dump()
        out = subprocess.run(["secret-tool", "search", "--all", "service", SERVICE],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True).stdout
        accounts = [l.split("=", 1)[1].strip() for l in out.splitlines()
                    if l.startswith("attribute.account")]
        return [{"service": SERVICE, "account": a} for a in accounts]

    def run(self, name, fn):
        self.server.call("POST", "/requests/clear")
        if self.secret_service:  # one keyring for every case: each starts with none of ours
            subprocess.run(["secret-tool", "clear", "service", SERVICE], check=False)
        try:
            fn()
            self.passed += 1
        except Exception as e:  # noqa: BLE001 - any failure of a case is reported the same way
            self.failed += 1
            print(f"FAIL {name}: {e}")
        finally:
            for d in self.doors:
                if d.proc.poll() is None:
                    d.proc.kill()
                    d.proc.wait()
            self.doors = []

    def finish(self):
        self.server.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)
        print(f"session door tests: {self.passed} passed, {self.failed} failed")
        return 0 if self.failed == 0 else 1


def expect(cond, what):
    if not cond:
        raise AssertionError(what)


def poll(fn, what):
    """fn() until it answers something true (the server's view catches up), with a deadline."""
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end:
        got = fn()
        if got:
            return got
        time.sleep(0.05)
    raise AssertionError(f"no {what} within {DEADLINE}s")


def login_args(s, login, password, auto=False, **extra):
    a = {"serverUrl": s.server.base + "/", "login": login, "password": password,
         "autoLogin": auto, "visibility": {"__channel": 1}}
    a.update(extra)
    return a


def unusable(doc):
    """The exit status when the door tests cannot run here (usage 2, skipped 77), else None."""
    if len(sys.argv) < 2:
        print(doc)
        return 2
    if not shutil.which("node") or not (DEVSERVER / "node_modules").is_dir():
        print("skip: node or the dev server's packages are missing")
        return 77
    return None


def main():
    if (status := unusable(__doc__)) is not None:
        return status
    s = Suite(sys.argv[1], "--secret-service" in sys.argv[2:])
    base = s.server.base

    def password_sign_in():
        home = s.home("admin")
        d = s.door(home)
        ok = d.call("login", login_args(s, "admin", "kelvo-admin", auto=True))["ok"]
        expect(list(ok) == ["server_url", "me"], f"SessionInfo keys {list(ok)}")
        expect(ok["server_url"] == base, ok["server_url"])
        expect(ok["me"]["user"]["display_name"] == "김하늘", ok["me"])
        d.event("gateway://status", "connecting")
        d.event("gateway://status", "connected")
        d.wait(lambda v: v.get("event") == "gateway://event" and v["payload"]["t"] == "ready",
               "ready")
        login = s.server.requests("POST", "/auth/login")[0]
        expect(list(login["body"]) == ["login", "password", "client", "otp", "email_code",
                                       "new_password"], login["body"])
        expect(login["body"]["client"] == "desktop" and login["body"]["otp"] is None, login)
        expect(not login["sealed"] and "authorization" not in login["headers"], login)
        entries = s.entries(d)
        expect(len(entries) == 1, entries)
        sid = (s.config(home) / "session.id").read_bytes()
        expect(len(sid) == 16, sid)
        expect((s.config(home) / "last_server").read_text() == base, "last_server")
        if not s.secret_service:
            stored = json.loads(entries[0]["secret"])
            expect(list(stored) == ["server_url", "token"] and stored["server_url"] == base, stored)
            d.wait(lambda v: v.get("platform") == "credential_stored" and
                   v.get("account") == entries[0]["account"] and "secret" not in v,
                   "credential_stored line")
            token = stored["token"]
            # The token is in no file under the home and in no log line.
            for p in home.rglob("*"):
                if p.is_file() and not p.is_symlink():
                    expect(token.encode() not in p.read_bytes(), f"token in {p}")
            d.close()
            expect(not any(token in l for l in d.err), "token in the log")
            expect(not any(token in l for l in d.lines if not l.startswith('{"fake"')),
                   "token on the wire")
        else:
            d.close()

    def second_step_sign_ins():
        d = s.door(s.home("steps"))
        err = d.call("login", login_args(s, "minjun", "kelvo-demo"))["err"]
        expect(err["code"] == "otp_required", err)
        ok = d.call("login", login_args(s, "minjun", "kelvo-demo", otp="123456"))["ok"]
        expect(ok["me"]["user"]["username"] == "minjun", ok)
        err = d.call("login", login_args(s, "seoyeon", "kelvo-temp"))["err"]
        expect(err["code"] == "password_change_required", err)
        ok = d.call("login", login_args(s, "seoyeon", "kelvo-temp", newPassword="new-pass-2026"))["ok"]
        expect(ok["me"]["user"]["username"] == "seoyeon", ok)
        # The second sign-in closed the first one's connection.
        d.event("gateway://status", "connected", after=1)
        conns = s.server.call("GET", "/gateway")
        expect([c["user_id"] for c in conns] == [ok["me"]["user"]["id"]], conns)
        d.close()

    def bad_input():
        d = s.door(s.home("bad"))
        for url in ["", "http://example.org"]:
            err = d.call("login", {**login_args(s, "admin", "kelvo-admin"), "serverUrl": url})["err"]
            expect(err["code"] == "network" and err["message"].startswith("잘못된 서버 주소: "), err)
        s.server.call("POST", "/fail", {"status": 200, "body": [], "path": "/api/v1/auth/login"})
        err = d.call("login", login_args(s, "admin", "kelvo-admin"))["err"]
        expect(err["code"] == "network" and err["message"].startswith("서버에 연결할 수 없습니다: "), err)
        s.server.call("POST", "/fail", {"status": 502, "raw": "gateway down", "path": "/api/v1/auth/login"})
        err = d.call("login", login_args(s, "admin", "kelvo-admin"))["err"]
        expect(err == {"code": "http", "message": "gateway down"}, err)
        d.close()

    def qr_sign_in():
        home = s.home("qr")
        d = s.door(home)
        d.call("login", login_args(s, "admin", "kelvo-admin", auto=True))
        expect(len(s.entries(d)) == 1, "auto login stored first")
        qr = d.call("qr_start", {"serverUrl": base})["ok"]
        expect(list(qr) == ["image", "poll_key", "number"], qr)
        start = s.server.requests("POST", "/auth/qr/start")[0]
        expect(start["body"] == {"client": "desktop"} and "authorization" not in start["headers"], start)
        args = {"serverUrl": base, "pollKey": qr["poll_key"], "visibility": {"__channel": 2}}
        expect(d.call("qr_poll", args)["ok"] is None, "null poll")
        s.server.call("POST", "/qr/approve", {"poll_key": qr["poll_key"], "login": "jiwoo"})
        ok = d.call("qr_poll", args)["ok"]
        expect(ok["server_url"] == base and ok["me"]["user"]["username"] == "jiwoo", ok)
        expect(s.entries(d) == [], "a QR sign-in keeps no automatic login")
        expect(not (s.config(home) / "session.id").exists(), "session.id removed")
        d.close()

    def restore_runs():
        home = s.home("restore")
        d = s.door(home)
        d.call("login", login_args(s, "admin", "kelvo-admin", auto=True))
        entries = s.entries(d)
        d.close()

        def second_run(default_server=None):
            d2 = s.door(home, default_server)
            if not s.secret_service:
                d2.send({"fake": "credentials", "entries": entries})
            return d2

        d2 = second_run()
        ok = d2.call("restore_session")["ok"]
        expect(ok["server_url"] == base and ok["me"]["user"]["username"] == "admin", ok)
        d2.event("gateway://status", "connected")
        expect(d2.call("last_server_url")["ok"] == base, "last server")
        d2.close()

        d3 = second_run("https://other.example")
        expect(d3.call("restore_session")["ok"] is None, "another server gives null")
        expect(len(s.entries(d3)) == 1, "and keeps the login")
        d3.close()

        d4 = second_run()
        s.server.call("POST", "/fail", {"status": 500, "path": "/api/v1/users/@me",
                                        "body": {"code": "boom", "message": "서버 오류"}})
        err = d4.call("restore_session")["err"]
        expect(err == {"code": "boom", "message": "서버 오류"}, err)
        expect(len(s.entries(d4)) == 1, "500 keeps the login")
        s.server.call("POST", "/fail", {"status": 401, "path": "/api/v1/users/@me",
                                        "body": {"code": "unauthorized", "message": "x"}})
        expect(d4.call("restore_session")["ok"] is None, "401 gives null")
        expect(s.entries(d4) == [], "401 clears the store")
        expect(not (s.config(home) / "session.id").exists(), "and session.id")
        n = len(s.server.requests())
        expect(d4.call("restore_session")["ok"] is None, "nothing stored")
        expect(len(s.server.requests()) == n, "no request without a stored login")
        d4.close()

    def failing_store():
        if s.secret_service:
            return
        home = s.home("failing")
        d = s.door(home)
        d.call("login", login_args(s, "jiwoo", "kelvo-demo"))
        d.event("gateway://status", "connected")
        s.server.call("POST", "/requests/clear")
        d.send({"fake": "credentials", "fail": "store"})
        err = d.call("login", login_args(s, "admin", "kelvo-admin", auto=True))["err"]
        expect(err == {"code": "file", "message": "자동 로그인 정보를 저장할 수 없습니다. 자동 로그인을 해제하고 다시 시도해 주세요."}, err)
        expect(len(s.server.requests("POST", "/auth/logout")) == 1, "new token signed out")
        conns = s.server.call("GET", "/gateway")
        expect([c["user_id"] for c in conns] == ["5f0e3c2a-8b41-4d7e-9a10-000000000002"], conns)
        expect(d.logged("could not update automatic login"), "warning logged")
        d.send({"fake": "credentials", "fail": None})
        # Failing removal on a sign-in without automatic login: the other message.
        d.call("login", login_args(s, "admin", "kelvo-admin", auto=True))
        d.send({"fake": "credentials", "fail": "delete"})
        err = d.call("login", login_args(s, "admin", "kelvo-admin"))["err"]
        expect(err["message"] == "기존 자동 로그인 정보를 삭제할 수 없습니다. 앱 설정 폴더의 접근 권한을 확인해 주세요.", err)
        d.close()

    def logout():
        home = s.home("logout")
        d = s.door(home)
        d.call("login", login_args(s, "admin", "kelvo-admin", auto=True))
        d.event("gateway://status", "connected")
        expect(d.call("logout")["ok"] is None, "logout answers null")
        expect(len(s.server.requests("POST", "/auth/logout")) == 1, "POST /auth/logout")
        expect(s.entries(d) == [], "entry gone")
        expect(not (s.config(home) / "session.id").exists(), "session.id gone")
        expect((s.config(home) / "last_server").read_text() == base, "last_server kept")
        expect(d.call("client_config")["err"]["code"] == "unauthorized", "signed out")
        # The server learns of the close a moment after the answer.
        poll(lambda: s.server.call("GET", "/gateway") == [], "connection closed")
        if not s.secret_service:
            # The stored login cannot be erased: the message, after a complete sign-out.
            d.call("login", login_args(s, "jiwoo", "kelvo-demo", auto=True))
            d.send({"fake": "credentials", "fail": "delete"})
            err = d.call("logout")["err"]
            expect(err == {"code": "file", "message": "이 PC에서 자동 로그인 정보를 삭제하지 못했습니다. 앱 설정 폴더의 접근 권한을 확인해 주세요."}, err)
            expect(d.call("client_config")["err"]["code"] == "unauthorized", "signed out anyway")
        d.close()

    def gateway_control():
        home = s.home("gateway")
        d = s.door(home)
        d.call("login", login_args(s, "admin", "kelvo-admin", auto=True))
        d.event("gateway://status", "connected")
        ev = {"t": "typing_start", "d": {"channel_id": "c3d1a7f0-2e58-4b9a-8d20-000000000001",
                                         "user_id": "5f0e3c2a-8b41-4d7e-9a10-000000000002"}}
        s.server.call("POST", "/events", {"event": ev})
        d.event("gateway://event", ev)
        # A peer's signal goes to the engine, never to the page.
        s.server.call("POST", "/events", {"event": {"t": "signal", "d": {
            "from": "5f0e3c2a-8b41-4d7e-9a10-000000000002",
            "transfer_id": "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b",
            "signal": {"type": "cancel"}}}})
        d.call("send_typing", {"channelId": "c3d1a7f0-2e58-4b9a-8d20-000000000001"})
        d.send({"sync": 1})
        d.wait(lambda v: v.get("sync") == 1, "sync")

        def typing_frames():
            conns = s.server.call("GET", "/gateway")
            return [f for f in conns[0]["received"] if f.get("op") == "typing"] if conns else []
        typing = poll(typing_frames, "typing frame")[0]
        expect(typing["channel_id"] == "c3d1a7f0-2e58-4b9a-8d20-000000000001", typing)
        expect(not any(e["t"] == "signal" for e in d.events("gateway://event")), "signal emitted")

        s.server.call("POST", "/gateway/drop")
        d.event("gateway://status", "disconnected")
        d.event("gateway://retry", {"attempt": 1, "delay_ms": 1000})
        d.event("gateway://status", "connecting", after=1)
        d.event("gateway://status", "connected", after=1)

        # A refused reconnect waits; reconnect_now cuts the wait short. The next wait shows it
        # without a stopwatch: a cut wait starts the back-off again from 1 s, a wait that ran
        # out doubles it. A reconnect_now that came after the wait had already run out (a slow
        # build) finds the next one to cut.
        s.server.call("POST", "/gateway/upgrades", {"mode": "refuse", "status": 503})
        s.server.call("POST", "/gateway/drop")
        d.event("gateway://retry", {"attempt": 2, "delay_ms": 2000})
        retry = None
        for _ in range(4):
            with d.cv:
                mark = len(d.lines)
            expect(d.call("reconnect_now")["ok"] is None, "reconnect_now answers null")
            retry = d.wait(lambda v: v.get("event") == "gateway://retry", "retry after reconnect_now",
                           start=mark)["payload"]
            if retry["delay_ms"] == 1000:
                break
        expect(retry["delay_ms"] == 1000, f"reconnect_now did not cut the back-off: {retry}")
        s.server.call("POST", "/gateway/upgrades", {"mode": "accept"})
        expect(d.call("reconnect_now")["ok"] is None, "reconnect_now answers null")
        d.event("gateway://status", "connected", after=2)

        s.server.call("POST", "/gateway/close", {"code": 4001})
        d.event("gateway://status", "unauthorized")
        expect(s.entries(d) == [], "store wiped")
        expect(not (s.config(home) / "session.id").exists(), "session.id wiped")
        d.close()

    def offers_restored():
        home = s.home("offers")
        cfg = s.config(home)
        cfg.mkdir(parents=True)
        shared = home / "shared.txt"
        shared.write_text("12345")
        stale = "0190a1b2-c3d4-7e5f-8a9b-0000000000b2"
        offers = {"0190a1b2-c3d4-7e5f-8a9b-0000000000b1":
                  {"path": str(shared), "filename": "shared.txt", "size": 5, "upload": None},
                  stale: {"path": str(shared), "filename": "shared.txt", "size": 4, "upload": None}}
        user = "5f0e3c2a8b414d7e9a10000000000001"
        (cfg / f"p2p_offers_{user}.json").write_text(json.dumps(offers))
        d = s.door(home)
        d.call("login", login_args(s, "admin", "kelvo-admin"))
        poll(lambda: s.server.requests("DELETE", f"/p2p-offers/{stale}"), "withdrawal of the stale offer")
        kept = json.loads((cfg / f"p2p_offers_{user}.json").read_text())
        expect(list(kept) == ["0190a1b2-c3d4-7e5f-8a9b-0000000000b1"], kept)
        d.close()
        expect(d.logged("restored P2P shares kept=1 gone=1"), "log line")

    cases = [("password sign-in", password_sign_in), ("second steps", second_step_sign_ins),
             ("bad input", bad_input), ("QR sign-in", qr_sign_in), ("restore", restore_runs),
             ("failing store", failing_store), ("logout", logout),
             ("gateway control", gateway_control), ("offers restored", offers_restored)]
    only = os.environ.get("QZ_CASE")
    for name, fn in cases:
        if not only or only in name:
            s.run(name, fn)
    return s.finish()


if __name__ == "__main__":
    sys.exit(main())
