"""A voice room inside norvale-kelvo against the dev server, with chromium's fake capture fed a
Korean recording: jiwoo signs in, opens the voice room from the sidebar, and the microphone
reaches the dev server's media room as speech; admin joins from a chromium page fed another
recording, and the program hears it and shows admin speaking; a direct call from admin rings in
the program, and accepting it connects jiwoo to the call's room; the minutes assistant records
jiwoo's speech in segments that reach the dev server with an exact WAV header. Run by run.sh under
with_keyring.sh, like web_e2e.py.

usage: voice_e2e.py <norvale-kelvo> <scratch> <out> <qz-probe>
"""

import base64
import json
import os
import struct
import select
import shutil
import subprocess
import sys

from cdp import APP, NATIVE, check, need_dev_server, program_home, sign_in_on_screen, skip_run, start_program, stop, summary, until, wait_for

PROGRAM, SCRATCH, OUT, PROBE = sys.argv[1:5]
from session_door import DEVSERVER, DevServer  # noqa: E402

WEB = NATIVE.parent / "web"

VOICE = "c3d1a7f0-2e58-4b9a-8d20-000000000005"  # "회의실"
JIWOO = "5f0e3c2a-8b41-4d7e-9a10-000000000002"
ADMIN = "5f0e3c2a-8b41-4d7e-9a10-000000000001"
DM = "c3d1a7f0-2e58-4b9a-8d20-000000000006"  # admin and jiwoo
# External AI allowed, so the minutes assistant records jiwoo's microphone.
SETTLED = {"terms_accepted": True, "push": False, "ai": True}


need_dev_server(DEVSERVER)


if not shutil.which("espeak-ng") or not shutil.which("sox"):
    skip_run("espeak-ng or sox is missing")
if not (WEB / "dist" / "index.html").is_file() or not (WEB / "node_modules").is_dir():
    skip_run("the web interface is not built (npm ci and npm run build in apps/desktop/web)")


def speech(name, voice, text):
    raw = os.path.join(SCRATCH, f"{name}-raw.wav")
    wav = os.path.join(SCRATCH, f"{name}.wav")
    subprocess.run(["espeak-ng", "-v", voice, "-w", raw, text], check=True)
    subprocess.run(["sox", raw, "-r", "48000", "-c", "1", wav, "pad", "0.3", "0.3"], check=True, stderr=subprocess.DEVNULL)
    return wav


wav = speech("jiwoo", "ko+f3", "안녕하세요. 음성 채널 시험입니다.")

server = DevServer()
server.call("POST", "/consent", {"login": "jiwoo", "record": SETTLED})

env = program_home(SCRATCH, server)
env["QTWEBENGINE_CHROMIUM_FLAGS"] = " ".join([
    env.get("QTWEBENGINE_CHROMIUM_FLAGS", ""),
    "--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream",
    f"--use-file-for-fake-audio-capture={wav}", "--autoplay-policy=no-user-gesture-required",
]).strip()

program, page = start_program(PROGRAM, server, env, OUT, APP)


def t_sign_in():
    sign_in_on_screen(page, OUT, "jiwoo", "kelvo-demo", "document.querySelector('.app-frame .sidebar')", "sidebar")


def members(room=VOICE):
    return server.call("POST", "/voice/media", {"channel_id": room})["members"]


def t_join_and_speak():
    page.click(f'.sidebar .channel-row[data-channel="{VOICE}"]')
    try:
        until(page, "document.querySelector('main .voice-btn.mic.on')", 30)
    except RuntimeError:
        page.screenshot(os.path.join(OUT, "no-room.png"))
        raise
    # Source 2 is the microphone in the room protocol's numbering.
    wait_for(lambda: [m for m in members() if m["identity"] == JIWOO
                      and any(t["source"] == 2 and t["receiving"] and not t["muted"] for t in m["tracks"])],
             "jiwoo's microphone at the media room")
    wait_for(lambda: [m for m in members() if m["identity"] == JIWOO and m["speaking"]], "jiwoo speaking in the room")
    page.screenshot(os.path.join(OUT, "voice-room.png"))


# The remote audio the page plays, measured through its audio elements: the loudest RMS now.
LISTEN = """(() => { if (window.__e2eListening) return true; window.__e2eListening = true; window.__e2eLevel = 0;
  const ctx = new AudioContext(); const meters = new Map(); const buf = new Float32Array(2048);
  setInterval(() => {
    for (const a of document.querySelectorAll('audio')) {
      if (!(a.srcObject instanceof MediaStream) || meters.has(a)) continue;
      const an = ctx.createAnalyser(); an.fftSize = 2048; ctx.createMediaStreamSource(a.srcObject).connect(an); meters.set(a, an);
    }
    let rms = 0;
    for (const an of meters.values()) { an.getFloatTimeDomainData(buf); rms = Math.max(rms, Math.sqrt(buf.reduce((s, v) => s + v * v, 0) / buf.length)); }
    window.__e2eLevel = Math.max(rms, window.__e2eLevel * 0.9);
  }, 50); return true; })()"""
speaker = None


def t_hears_a_chromium_page():
    global speaker
    token = server.token(PROBE, "admin", "kelvo-admin")
    creds = server.api(PROBE, "POST", f"/channels/{VOICE}/voice/join", None, token)
    speaker = subprocess.Popen(["node", str(WEB / "tests" / "support" / "room_speaker.mjs"),
                                speech("admin", "ko", "네, 잘 들립니다. 회의를 시작하겠습니다."), VOICE],
                               cwd=str(WEB), stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                               stderr=open(os.path.join(OUT, "speaker.log"), "w"))
    speaker.stdin.write(json.dumps({"url": creds["url"], "token": creds["token"]}) + "\n")
    speaker.stdin.flush()
    ready, _, _ = select.select([speaker.stdout], [], [], 60)
    assert ready and speaker.stdout.readline().strip() == "joined", "the chromium page joined the room"
    page.evaluate(LISTEN)
    until(page, "window.__e2eLevel > 0.01", 30)
    until(page, f"document.querySelector('.voice-tile.speaking[data-user=\"{ADMIN}\"]')", 30)
    page.screenshot(os.path.join(OUT, "voice-room-two.png"))


def t_voice_note_segments():
    token = server.token(PROBE, "admin", "kelvo-admin")
    note = server.api(PROBE, "POST", "/ai/voice-notes", {"channel_id": VOICE}, token)
    until(page, "document.querySelector('.voice-note-banner')", 20)

    def segments():
        got = server.call("POST", "/voice-notes/segments", {"note_id": note["id"]})["segments"]
        return [s for s in got if s["user_id"] == JIWOO]
    seg = wait_for(segments, "a segment of jiwoo's speech at the server", 40)[0]
    header = base64.b64decode(seg["header"])
    n = seg["bytes"]
    fields = struct.unpack("<4sI8sIHHIIHH4sI", header)
    assert fields == (b"RIFF", n - 8, b"WAVEfmt ", 16, 1, 1, 16000, 32000, 2, 16, b"data", n - 44), fields
    assert seg["duration_ms"] == (n - 44) / 2 / 16, seg


def t_leave():
    listed = f"document.querySelector('.voice-sidebar-people[data-voice-channel=\"{VOICE}\"] [data-voice-user=\"{JIWOO}\"]')"
    until(page, listed)
    # The list drops jiwoo within the click's own task, long before the server's voice_leave.
    page.evaluate(f"""(() => {{ window.__e2eGone = null; const b = document.querySelector('main .voice-controls .leave');
        b.addEventListener('click', () => setTimeout(() => {{ window.__e2eGone = !{listed}; }}), {{ once: true }}); return true; }})()""")
    page.click("main .voice-controls .leave")
    until(page, "window.__e2eGone !== null")
    assert page.evaluate("window.__e2eGone") is True, "jiwoo still listed right after leaving"
    wait_for(lambda: not [m for m in members() if m["identity"] == JIWOO], "jiwoo gone from the media room")
    gone = server.call("POST", "/voice/media", {"channel_id": VOICE})
    assert gone["refused"] == [], f"the room client asked a path the media room refused: {gone['refused']}"


check("jiwoo signs in on the screen", t_sign_in)
check("the voice room opens from the sidebar and the microphone reaches the room as speech", t_join_and_speak)
def t_call_rings_and_connects():
    token = server.token(PROBE, "admin", "kelvo-admin")
    call = server.api(PROBE, "POST", f"/channels/{DM}/voice/calls", None, token)["d"]
    until(page, "document.querySelector('.call-prompt')", 20)
    text = page.evaluate("document.querySelector('.call-prompt').textContent")
    assert "음성 통화 요청이 왔습니다" in text, text
    page.evaluate("[...document.querySelectorAll('.call-prompt button')].find(b => b.textContent.includes('수락')).click()")
    until(page, "document.querySelector('.voice-call')", 20)
    assert server.api(PROBE, "GET", f"/channels/{DM}/voice/calls/{call['id']}", None, token)["d"]["status"] == "accepted"
    wait_for(lambda: [m for m in members(DM) if m["identity"] == JIWOO
                      and any(t["source"] == 2 and t["receiving"] for t in m["tracks"])], "jiwoo in the call's room")
    page.screenshot(os.path.join(OUT, "voice-call.png"))


check("a chromium page joins as admin; the program hears it and shows admin speaking", t_hears_a_chromium_page)
check("the minutes assistant's segments of jiwoo's speech reach the server with an exact WAV header", t_voice_note_segments)
check("leaving takes jiwoo off the room's list at once and out of the media room; no signalling request was refused", t_leave)
check("a direct call from admin rings in the program and accepting connects it", t_call_rings_and_connects)

if speaker:
    speaker.stdin.close()
    stop(speaker)
stop(program)
server.stop()
sys.exit(summary())
