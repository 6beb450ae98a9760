"""The page's own workers inside norvale-kelvo, served by its app scheme under its content
policy: the receipt reader's OCR worker reads the paid total "12000" from the receipt photo,
and the legacy Office worker extracts the text of a Word 97 .doc. Run by run.sh under
with_keyring.sh, like web_e2e.py.

usage: workers_e2e.py <norvale-kelvo> <scratch> <out> <qz-probe>
"""

import base64
import json
import sys

from cdp import APP, NATIVE, check, need_dev_server, program_home, start_program, stop, summary, until

PROGRAM, SCRATCH, OUT, PROBE = sys.argv[1:5]
WEB = NATIVE.parent / "web"
FIXTURES = WEB / "tests" / "viewer" / "fixtures"
from session_door import DEVSERVER, DevServer  # noqa: E402


need_dev_server(DEVSERVER)
server = DevServer()
env = program_home(SCRATCH, server)
program, page = start_program(PROGRAM, server, env, OUT, APP)
# The first screen is drawn: the document is the program's own, under its policy.
until(page, "document.querySelector('#root') && document.querySelector('#root').childElementCount > 0", 30)


def worker_asset(name):
    """The built worker's address in the app scheme (the program embeds this dist)."""
    found = sorted((WEB / "dist" / "assets").glob(f"{name}.worker-*.js"))
    assert len(found) == 1, f"one built {name} worker expected, found {found}"
    return "/assets/" + found[0].name


def ask_worker(asset, message_js, deadline_ms=45000):
    """Starts the worker as the page does (a module worker from the app scheme), posts one
    message and answers what it posts back ("error: …" when it fails to start or run)."""
    return page.evaluate(f"""new Promise((resolve) => {{
        let w;
        try {{ w = new Worker({json.dumps(asset)}, {{ type: "module" }}); }}
        catch (e) {{ resolve("error: " + e); return; }}
        const t = setTimeout(() => {{ w.terminate(); resolve("error: no answer"); }}, {deadline_ms});
        w.onmessage = (e) => {{ clearTimeout(t); w.terminate(); resolve(e.data === null ? "null" : String(e.data)); }};
        w.onerror = (e) => {{ clearTimeout(t); w.terminate(); resolve("error: " + (e.message || "worker error")); }};
        {message_js}
    }})""")


def bytes_js(path):
    data = base64.b64encode(path.read_bytes()).decode()
    return f'Uint8Array.from(atob("{data}"), (c) => c.charCodeAt(0))'


def t_receipt_ocr():
    got = ask_worker(worker_asset("receipt"),
                     f'w.postMessage(new Blob([{bytes_js(FIXTURES / "receipt.jpg")}], {{ type: "image/jpeg" }}));')
    assert got == "12000", got


def t_legacy_doc():
    got = ask_worker(worker_asset("legacy_office"),
                     f'w.postMessage(new File([{bytes_js(FIXTURES / "word.doc")}], "word.doc"));')
    assert "분기 보고서 초안" in got, got


check("the OCR worker reads 12000 from the receipt photo inside the program", t_receipt_ocr)
check("the legacy Office worker extracts a .doc's text inside the program", t_legacy_doc)

stop(program)
server.stop()
sys.exit(summary())
