"""Times "build_info" round trips through the real program's page bridge for bridge_bench:
the program starts under the display on a fresh home, the page's web channel transport is
taken over DevTools (as the end-to-end tests do), and the page sends the call and waits for its
answer --calls times in a row, each timed in the page. Prints one JSON object:
{"round_trips_ms": [...]}, or {"error": "..."}.

  bridge.py --program build-release/bin/norvale-kelvo --calls 200
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "../../apps/desktop/native/linux/tests/e2e"))
from cdp import CLIENT, Page, free_port  # noqa: E402
from measure import kelvo_command, scratch_env, stop  # noqa: E402

# The calls one after another, each from send to its answer; a few first ones warm up and are
# not kept. Every wait has its deadline.
LOOP = """window.__test.then(bridge => new Promise((resolve, reject) => {
    const times = [];
    let id = 1000;
    const next = () => {
        const mine = ++id;
        const t0 = performance.now();
        const timer = setTimeout(() => reject(new Error('no answer to call ' + mine)), 10000);
        const off = bridge.onMessage(text => {
            if (JSON.parse(text).id !== mine) return;
            const ms = performance.now() - t0;
            clearTimeout(timer);
            off();
            if (mine > 1000 + WARM) times.push(ms);
            if (times.length === CALLS) resolve(times); else next();
        });
        bridge.send(JSON.stringify({id: mine, invoke: 'build_info', args: {}}));
    };
    next();
}))"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--calls", type=int, default=200)
    ap.add_argument("--warm", type=int, default=20)
    a = ap.parse_args()

    scratch = tempfile.mkdtemp(prefix="qz-bench-")
    port = free_port()
    env = scratch_env(scratch)
    cmd, prefix = kelvo_command(a.program, env, port)
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        page = Page(port, prefix, deadline=60)
        # The application's own page (not the blank document before it) with its transport.
        page.evaluate_settled("new Promise(r => { const t = () => (location.href.startsWith('" + prefix + "') && "
                              "document.readyState === 'complete' && typeof qt === 'object') ? r(true) : setTimeout(t, 20); t(); })")
        page.take_bridge()
        loop = LOOP.replace("CALLS", str(a.calls)).replace("WARM", str(a.warm))
        out = {"round_trips_ms": page.evaluate(loop)}
    except Exception as e:  # noqa: BLE001 - the harness reports any failure as its skip reason
        out = {"error": f"{type(e).__name__}: {e}"}
    finally:
        stop(proc, scratch)
    print(json.dumps(out))


if __name__ == "__main__":
    main()
