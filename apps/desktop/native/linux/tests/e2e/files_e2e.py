"""Files inside norvale-kelvo against the dev server: an image pasted into the composer is sent,
its thumbnail comes from the program's own file scheme, and an attachment is downloaded into
the downloads folder of the run. The picture is over the 10 MiB of an inline image, so the
paste opens the send dialog, which stages it in pieces, uploads it and posts it. Run by run.sh
under with_keyring.sh, like web_e2e.py.

usage: files_e2e.py <norvale-kelvo> <scratch> <out> <qz-probe>
"""

import json
import os
import sys

from cdp import APP, GENERAL, check, need_dev_server, program_home, sign_in_on_screen, start_program, stop, summary, until, wait_for

PROGRAM, SCRATCH, OUT, PROBE = sys.argv[1:5]
from session_door import DEVSERVER, DevServer  # noqa: E402

SETTLED = {"terms_accepted": True, "push": False, "ai": False}
# A 2x2 PNG, padded after its end to 11 MiB (eleven staging pieces); it still draws.
SIZE = 11 * 1024 * 1024
PNG = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGP4z8AARAwQCgAf7gP9i18U1AAAAABJRU5ErkJggg=="
NAME = "붙여넣은-그림.png"


need_dev_server(DEVSERVER)

server = DevServer()
server.call("POST", "/consent", {"login": "jiwoo", "record": SETTLED})

env = program_home(SCRATCH, server)
DOWNLOADS = env["XDG_DOWNLOAD_DIR"]
os.makedirs(DOWNLOADS, exist_ok=True)

program, page = start_program(PROGRAM, server, env, OUT, APP)


def t_sign_in():
    sign_in_on_screen(page, OUT, "jiwoo", "kelvo-demo",
                      "document.querySelector('.app-frame .composer textarea:not([disabled])')")


CAPTION = "붙여넣은 그림 (e2e)"


def t_paste_and_send():
    page.type(".composer textarea", CAPTION)
    # A paste as the clipboard delivers it: one image file.
    page.evaluate(f"""(() => {{
        const bytes = new Uint8Array({SIZE});
        bytes.set(Uint8Array.from(atob({json.dumps(PNG)}), c => c.charCodeAt(0)));
        const data = new DataTransfer();
        data.items.add(new File([bytes], {json.dumps(NAME)}, {{ type: 'image/png' }}));
        document.querySelector('.composer textarea').dispatchEvent(
            new ClipboardEvent('paste', {{ clipboardData: data, bubbles: true, cancelable: true }}));
    }})()""")
    until(page, "document.querySelector('.file-send-dialog textarea')?.value === " + json.dumps(CAPTION))
    page.screenshot(os.path.join(OUT, "send-dialog.png"))
    page.click(".file-send-dialog .modal-actions button.primary")
    try:
        wait_for(lambda: [r for r in server.requests("POST") if f"/channels/{GENERAL}/attachments" in r["target"]],
                 "the upload at the server")
    except TimeoutError:
        page.screenshot(os.path.join(OUT, "no-upload.png"))
        said = page.evaluate("(document.querySelector('.file-send-dialog .error-line') || {}).textContent")
        raise AssertionError(f"no upload; the dialog says {said!r}, the server saw "
                             f"{[r['target'] for r in server.requests('POST')]!r}")
    until(page, f"""[...document.querySelectorAll('.message')].some(m => m.textContent.includes({json.dumps(CAPTION)})
        && m.querySelector('.attachment-image img'))""", 20)
    until(page, "document.querySelector('.composer textarea').value === '' && !document.querySelector('.file-send-dialog')")


MINE = f"[...document.querySelectorAll('.message')].find(m => m.textContent.includes({json.dumps(CAPTION)})).querySelector('.attachment-image img')"


def t_thumbnail():
    src = page.evaluate(f"{MINE}.getAttribute('src')")
    assert src.startswith("qzfile://"), src
    try:
        until(page, f"(() => {{ const i = {MINE}; return i.complete && i.naturalWidth === 2; }})()", 20)
    except RuntimeError:
        page.screenshot(os.path.join(OUT, "no-thumbnail.png"))
        raise AssertionError(f"the thumbnail did not draw: {page.evaluate(f'[{MINE}.complete, {MINE}.naturalWidth]')!r}")
    page.screenshot(os.path.join(OUT, "pasted-image.png"))


def t_download():
    page.evaluate("""(() => { const card = [...document.querySelectorAll('.attachment-card')].pop();
        [...card.querySelectorAll('button')].find(b => b.textContent === '다운로드').click(); })()""")
    target = os.path.join(DOWNLOADS, NAME)
    wait_for(lambda: os.path.exists(target) and os.path.getsize(target) == SIZE, "the file in the downloads folder", 20)
    until(page, "[...document.querySelectorAll('.attachment-card button')].some(b => b.textContent === '폴더에서 보기')", 20)
    page.screenshot(os.path.join(OUT, "downloaded.png"))


check("jiwoo signs in and lands in #일반", t_sign_in)
check("an image pasted into the composer is sent with the text", t_paste_and_send)
check("its thumbnail loads from the program's file scheme", t_thumbnail)
check("the attachment downloads into the downloads folder", t_download)

stop(program)
server.stop()
sys.exit(summary())
