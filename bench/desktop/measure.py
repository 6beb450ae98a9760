"""Measures one desktop program start for desktop_shell_bench: exec → first painted frame of
its page (seen over the DevTools port, two animation frames after load), then the
proportional set size of its whole process tree after it idled for --idle seconds.
Prints one JSON object: {"first_paint_s": …, "idle_pss_mib": …}. With --until sign-in the
first figure is exec → the painted sign-in screen of a start without a stored login.

  measure.py --kind kelvo --program build-release/bin/norvale-kelvo --idle 30
  measure.py --kind kelvo --program build-release/bin/norvale-kelvo --idle 0 --until sign-in
  measure.py --kind chromium --dist apps/desktop/web/dist --idle 30   (served on loopback)
"""

import argparse
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "../../apps/desktop/native/linux/tests/e2e"))
from cdp import Page, free_port  # noqa: E402


def painted(ready):
    return ("new Promise(r => { const t = () => (" + ready + ") ? "
            "requestAnimationFrame(() => requestAnimationFrame(() => r(true))) : setTimeout(t, 5); t(); })")


# The sign-in screen, or its empty slot while the interface has no screen there yet.
READY = {"load": "document.readyState === 'complete'",
         "sign-in": "document.querySelector('[data-slot=\"sign-in\"], input[type=\"password\"]')"}


def tree(root):
    """root and every process below it."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                parents.setdefault(int(fields[1]), []).append(int(entry))
            except OSError:
                pass
    out, todo = [], [root]
    while todo:
        pid = todo.pop()
        out.append(pid)
        todo.extend(parents.get(pid, []))
    return out


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def scratch_env(scratch):
    """The environment of a start on a fresh home under `scratch`."""
    env = dict(os.environ, HOME=f"{scratch}/home", XDG_CONFIG_HOME=f"{scratch}/config",
               XDG_CACHE_HOME=f"{scratch}/cache", XDG_DATA_HOME=f"{scratch}/data",
               XDG_RUNTIME_DIR=scratch)
    os.makedirs(env["HOME"])
    return env


def kelvo_command(program, env, port):
    """The program's command line with its DevTools port in `env`, and its page's address."""
    env["QTWEBENGINE_REMOTE_DEBUGGING"] = f"127.0.0.1:{port}"
    if os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    # Nothing listens at the default server: a start without a stored login asks it nothing.
    return [program, "--default-server", "https://127.0.0.1:9/"], "qzapp://localhost/"


def stop(proc, scratch):
    """Ends the started program (killed when it does not end in time) and removes its home."""
    proc.terminate()
    try:
        proc.wait(timeout=20)
    except subprocess.TimeoutExpired:
        proc.kill()
    shutil.rmtree(scratch, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--kind", choices=["kelvo", "chromium"], required=True)
    ap.add_argument("--program")
    ap.add_argument("--dist", help="the page's folder, served to chromium over loopback HTTP")
    ap.add_argument("--idle", type=float, default=30)
    ap.add_argument("--until", choices=sorted(READY), default="load")
    a = ap.parse_args()

    scratch = tempfile.mkdtemp(prefix="qz-bench-")
    port = free_port()
    env = scratch_env(scratch)
    if a.kind == "kelvo":
        cmd, prefix = kelvo_command(a.program, env, port)
    else:
        quiet = type("Quiet", (http.server.SimpleHTTPRequestHandler,), {"log_message": lambda *args: None})
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(quiet, directory=a.dist))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
        cmd = [shutil.which("chromium") or "chromium", "--headless", "--disable-gpu", "--disable-quic",
               "--no-first-run", "--disable-background-networking", "--disable-component-update",
               "--disable-sync", f"--user-data-dir={scratch}/chromium", "--window-size=1280,820",
               f"--remote-debugging-port={port}", url]
        if os.geteuid() == 0:
            cmd.insert(1, "--no-sandbox")
        prefix = url
    started = time.monotonic()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        page = Page(port, prefix, deadline=60, poll=0.005)
        page.evaluate_settled(painted(READY[a.until]))
        first_paint = time.monotonic() - started
        page.ws.sock.close()
        time.sleep(a.idle)  # the measured quantity is the idle footprint itself
        pss = sum(pss_kib(p) for p in tree(proc.pid)) / 1024
    finally:
        stop(proc, scratch)
    print(json.dumps({"first_paint_s": first_paint, "idle_pss_mib": pss}))


if __name__ == "__main__":
    main()
