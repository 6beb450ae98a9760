#!/usr/bin/env python3
"""Notifications, tray, unread badge and idle reports through the headless door (qz-probe
desktop) against the dev server: jiwoo is signed in, admin sends, "notify" is injected.
Exits 77 (skipped) when node or the server's packages are missing.

usage: alerts_door.py <qz-probe>
"""
import json
import pathlib
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from session_door import Suite, expect, login_args, unusable  # noqa: E402

JIWOO = "5f0e3c2a-8b41-4d7e-9a10-000000000002"
ADMIN = "5f0e3c2a-8b41-4d7e-9a10-000000000001"


def platform_lines(d, start, call=None):
    with d.cv:
        lines = d.lines[start:]
    out = [json.loads(l) for l in lines if l.startswith('{"platform":')]
    return [v for v in out if call is None or v["platform"] == call]


def mark(d):
    with d.cv:
        return len(d.lines)


def sync(d, n):
    d.send({"sync": n})
    d.wait(lambda v: v.get("sync") == n, f"sync {n}")


def main():
    if (status := unusable(__doc__)) is not None:
        return status
    probe = sys.argv[1]
    s = Suite(probe, False)

    def admin_token():
        return s.server.token(probe, "admin", "kelvo-admin")

    def send_as_admin(token, channel, body):
        return s.server.api(probe, "POST", f"/channels/{channel}/messages", body, token)

    def signed_in(home_name):
        d = s.door(s.home(home_name))
        d.call("login", login_args(s, "jiwoo", "kelvo-demo"))
        ready = d.wait(lambda v: v.get("event") == "gateway://event" and v["payload"]["t"] == "ready",
                       "ready")["payload"]["d"]
        return d, ready

    def inject(event, user=JIWOO):
        s.server.call("POST", "/events", {"user_id": user, "event": event})

    def decision_rows():
        d, ready = signed_in("rows")
        text = next(c for c in ready["channels"] if c["kind"] == "text")
        token = admin_token()
        d.send({"fake": "clock", "now": "2026-12-31T12:00:00Z"})

        def notified(reason, content, channel=text):
            m = send_as_admin(token, channel["id"], {"content": content})
            d.wait(lambda v: v.get("event") == "gateway://event" and v["payload"]["t"] == "message_create"
                   and v["payload"]["d"]["id"] == m["id"], "message_create")
            start = mark(d)
            inject({"t": "notify", "d": {"channel_id": channel["id"], "message_id": m["id"], "reason": reason}})
            d.wait(lambda v: v.get("event") == "gateway://event" and v["payload"]["t"] == "notify", "notify", start=start)
            sync(d, f"{reason}-{m['id']}")
            return start

        author = "김하늘"
        for reason, title in [("mention", f"#{text['name']} · {author}"),
                              ("channel", f"#{text['name']} · {author} (@channel)"),
                              ("thread", f"주제 대화 · #{text['name']} · {author}")]:
            start = notified(reason, f"{reason} 본문")
            d.wait(lambda v: v.get("platform") == "notify", f"notify line for {reason}", start=start)
            lines = platform_lines(d, start, "notify")
            expect(len(lines) == 1 and lines[0]["title"] == title and lines[0]["body"] == f"{reason} 본문"
                   and lines[0]["sound"] is True and len(lines[0]["id"]) == 36, lines)

        # do-not-disturb until a later instant: nothing, also for calls.
        s.server.call("POST", "/profile", {"user_id": JIWOO, "dnd_until": "2026-12-31T13:00:00Z"})
        d.wait(lambda v: v.get("event") == "gateway://event" and v["payload"]["t"] == "member_upsert", "member_upsert")
        start = notified("mention", "조용히")
        inject({"t": "dm_call", "d": {"channel_id": text["id"], "id": ADMIN, "caller_id": ADMIN,
                                       "callee_id": JIWOO, "status": "ringing"}})
        sync(d, "dnd")
        time.sleep(0.3)  # a notification would be raised before the event reaches the page
        expect(platform_lines(d, start, "notify") == [], "quiet under do-not-disturb")
        # A quiet window by local time (the door runs in UTC): 11:00–13:00 holds 12:00.
        s.server.call("POST", "/profile", {"user_id": JIWOO, "dnd_schedule": {"start": "11:00", "end": "13:00"}})
        start = notified("mention", "창 안")
        expect(platform_lines(d, start, "notify") == [], "quiet inside the schedule")
        d.send({"fake": "clock", "now": "2026-12-31T13:00:00Z"})
        start = notified("mention", "창 밖")
        d.wait(lambda v: v.get("platform") == "notify", "notify at the window's end", start=start)
        s.server.call("POST", "/profile", {"user_id": JIWOO})

        # A ringing call: caller's name, no sound; another status raises nothing.
        start = mark(d)
        inject({"t": "dm_call", "d": {"channel_id": text["id"], "id": ADMIN, "caller_id": ADMIN,
                                       "callee_id": JIWOO, "status": "ringing"}})
        call = d.wait(lambda v: v.get("platform") == "notify", "call line", start=start)
        expect(call["title"] == f"{author}님의 음성 통화 요청" and call["body"] == "앱을 열어 통화를 받거나 거절하세요."
               and call["sound"] is False, call)
        start = mark(d)
        inject({"t": "dm_call", "d": {"channel_id": text["id"], "id": ADMIN, "caller_id": ADMIN,
                                       "callee_id": JIWOO, "status": "ended"}})
        # Unknown message, unknown channel: nothing.
        inject({"t": "notify", "d": {"channel_id": text["id"], "message_id": ADMIN, "reason": "mention"}})
        sync(d, "nothing")
        time.sleep(0.3)
        expect(platform_lines(d, start, "notify") == [], "no notification for those")

        # In front: the sound alone, for messages only.
        d.send({"fake": "window", "visible": True, "focused": True})
        start = notified("mention", "앞에서")
        d.wait(lambda v: v.get("platform") == "sound", "sound line", start=start)
        expect(platform_lines(d, start, "notify") == [], "no banner in front")
        expect(platform_lines(d, start, "sound") == [{"platform": "sound", "name": "message-new-instant"}],
               platform_lines(d, start))
        start = mark(d)
        inject({"t": "dm_call", "d": {"channel_id": text["id"], "id": ADMIN, "caller_id": ADMIN,
                                       "callee_id": JIWOO, "status": "ringing"}})
        sync(d, "call in front")
        time.sleep(0.3)
        expect(platform_lines(d, start) == [], "a call in front: nothing")
        # Visible without the focus: a banner again.
        d.send({"fake": "window", "focused": False})
        start = notified("mention", "뒤에서")
        d.wait(lambda v: v.get("platform") == "notify", "banner without focus", start=start)
        d.close()

    def verdicts():
        d = s.door(s.home("verdicts"))
        cases = [({"verdict": "ok"}, None), ({"verdict": "error", "code": 4}, "macOS 알림을 요청하지 못했습니다. (오류 4)"),
                 ({"installed": False}, "설치된 앱에서만 macOS 알림을 보낼 수 있습니다.")]
        for fake, want in cases:
            d.send({"fake": "notifications", **fake})
            got = d.call("test_notification")
            expect(got.get("ok", "x") is None if want is None else got.get("err") == want, (fake, got))
        d.send({"fake": "notifications", "installed": True, "verdict": "silent"})
        t0 = time.monotonic()
        got = d.call("test_notification")
        took = time.monotonic() - t0
        expect(got.get("err") == "macOS 알림 요청 결과를 확인하지 못했습니다." and 4.5 < took < 7, (got, took))
        expect(d.call("notification_status", {"request": False})["ok"] == {"platform": "linux", "permission": "enabled"}, "enabled")
        d.send({"fake": "notifications", "server": False})
        expect(d.call("notification_status", {"request": True})["ok"] == {"platform": "linux", "permission": "unknown"}, "unknown")
        for bad in [{}, {"request": "yes"}]:
            expect("invalid args `request`" in d.call("notification_status", bad)["err"], bad)
        d.close()

    def badge_and_tray():
        d = s.door(s.home("tray"))
        for count, tooltip, icon in [(0, "Norvale Kelvo", "template"),
                                     (1, "Norvale Kelvo · 안 읽은 멘션·DM·주제 답글 1개", "colour"),
                                     (1234, "Norvale Kelvo · 안 읽은 멘션·DM·주제 답글 1234개", "colour"),
                                     (4294967295, "Norvale Kelvo · 안 읽은 멘션·DM·주제 답글 4294967295개", "colour")]:
            start = mark(d)
            expect(d.call("set_tray_unread", {"count": count}).get("ok", "x") is None, count)
            expect(platform_lines(d, start) == [{"platform": "badge", "count": count, "visible": count != 0},
                                                {"platform": "tray", "tooltip": tooltip, "icon": icon}],
                   platform_lines(d, start))
        for bad in [-1, 4294967296, 1.5, "5", None]:
            start = mark(d)
            got = d.call("set_tray_unread", {} if bad is None else {"count": bad})
            expect("invalid args `count`" in got["err"] and platform_lines(d, start) == [], (bad, got))
        for fake, want, lines in [({"fake": "window", "missing": True}, "main window unavailable", []),
                                  ({"fake": "tray", "present": False}, "tray unavailable", ["badge"]),
                                  ({"fake": "icon", "present": False}, "missing app icon", ["badge"])]:
            d.send(fake)
            start = mark(d)
            got = d.call("set_tray_unread", {"count": 2})
            expect(got.get("err") == want and [v["platform"] for v in platform_lines(d, start)] == lines, (fake, got))
            d.send({**fake, **({"missing": False} if "missing" in fake else {"present": True})})
        d.send({"fake": "badge", "fail": "launcher badge: no session bus"})
        start = mark(d)
        got = d.call("set_tray_unread", {"count": 3})
        expect(got.get("err") == "launcher badge: no session bus" and
               [v["platform"] for v in platform_lines(d, start)] == ["tray"], got)
        # A left release shows the window; a right click only opens the menu.
        start = mark(d)
        d.send({"fake": "tray", "event": "left_release"})
        d.send({"fake": "tray", "event": "right_click"})
        d.wait(lambda v: v.get("platform") == "tray_menu", "menu", start=start)
        expect([v["platform"] for v in platform_lines(d, start)] ==
               ["window_unminimize", "window_show", "window_focus", "tray_menu"], platform_lines(d, start))
        d.close()

    def quit_while_signed_in():
        d, ready = signed_in("quit")
        d.send({"fake": "tray", "event": "menu", "item": "quit"})
        d.wait(lambda v: v.get("platform") == "exit", "exit line")
        d.proc.stdin.close()
        rc = d.proc.wait(timeout=20)
        expect(rc == 0, f"exit status {rc}: {d.err[-3:]}")

    def idle_reports():
        d = s.door(s.home("idle"))
        d.send({"fake": "idle", "seconds": 599.4})
        d.call("login", login_args(s, "jiwoo", "kelvo-demo"))
        # The first tick reports at once, the first "ready" once more.
        d.event("gateway://idle", False, after=1)

        def await_idle(ms):
            # The door's await takes each emitted event once, oldest first.
            n = mark(d)
            d.send({"await": "gateway://idle", "payload": True, "timeout_ms": ms})
            return d.wait(lambda v: "awaited" in v, "await", start=n).get("err")

        expect(await_idle(2500) == "timeout", "599.4 s stays not idle")
        d.send({"fake": "idle", "seconds": 600})
        expect(await_idle(5000) is None, "600 s is idle")
        expect(await_idle(2500) == "timeout", "idle is reported once")
        expect(d.events("gateway://idle") == [False, False, True], d.events("gateway://idle"))
        gw = [c for c in s.server.call("GET", "/gateway") if c["user_id"] == JIWOO]
        expect(gw and gw[-1]["idle"] is True, gw)
        # After a drop the next ready sends the state again.
        s.server.call("POST", "/gateway/drop", {"user_id": JIWOO})
        d.event("gateway://idle", True, after=1)
        end = time.monotonic() + 10
        while time.monotonic() < end:
            gw = [c for c in s.server.call("GET", "/gateway") if c["user_id"] == JIWOO and c["ready"]]
            if gw and gw[-1]["idle"] is True:
                break
            time.sleep(0.1)
        expect(gw and gw[-1]["idle"] is True, gw)
        d.close()

    for name, fn in [("decision rows", decision_rows), ("verdicts", verdicts),
                     ("badge and tray", badge_and_tray), ("quit while signed in", quit_while_signed_in),
                     ("idle reports", idle_reports)]:
        s.run(name, fn)
    return s.finish()


if __name__ == "__main__":
    sys.exit(main())
