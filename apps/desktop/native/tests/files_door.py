#!/usr/bin/env python3
"""Picking, uploads, downloads, pastes and "qzfile" previews through the headless door
(qz-probe desktop) against the dev server, as jiwoo. Exits 77 (skipped) when node or the
server's packages are missing.

usage: files_door.py <qz-probe>
"""
import base64
import hashlib
import json
import os
import pathlib
import sys
import urllib.parse

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from session_door import Suite, expect, login_args, unusable  # noqa: E402

MIB = 1024 * 1024
PICTURE_MAX = 20 * MIB
EXECUTABLE = {"code": "file", "message": "파일을 열 수 없습니다: 실행 파일은 열지 않습니다"}
MISSING = {"code": "file_missing", "message": "파일을 찾을 수 없습니다 (이동되었거나 삭제됨)"}
CUT = "다운로드가 중간에 끊겼습니다"
UNREADABLE_PASTE = "붙여넣은 파일을 읽을 수 없습니다. 다시 붙여넣어 주세요."


def png(size, seed):
    """`size` bytes that start like a PNG."""
    head = b"\x89PNG\r\n\x1a\n" + seed.encode()
    return head + bytes((i * 7 + len(seed)) & 0xFF for i in range(size - len(head))) if size < 4096 \
        else head + os.urandom(size - len(head))


class Files:
    """One signed-in door with its home, and the helpers every case shares."""

    def __init__(self, s, name):
        self.s = s
        self.home = s.home(name)
        self.d = s.door(self.home)
        self.d.call("login", login_args(s, "jiwoo", "kelvo-demo"))
        ready = self.d.wait(lambda v: v.get("event") == "gateway://event" and v["payload"]["t"] == "ready",
                            "ready")["payload"]["d"]
        self.channel = next(c for c in ready["channels"] if c["kind"] == "text")["id"]
        self.downloads = self.home / "Downloads"
        self.files = self.home / "files"
        self.files.mkdir()

    def mark(self):
        with self.d.cv:
            return len(self.d.lines)

    def lines(self, start, pred):
        with self.d.cv:
            out = self.d.lines[start:]
        return [v for v in (json.loads(l) for l in out if l.startswith("{")) if pred(v)]

    def pick(self, entries):
        self.d.send({"fake": "dialog", "pick": entries})
        return self.d.call("pick_files")["ok"]

    def file(self, name, data):
        p = self.files / name
        p.write_bytes(data)
        return p

    def upload(self, name, data):
        """Picks and uploads one file; the attachment record as a download takes it."""
        token = self.pick([str(self.file(name, data))])[0]["token"]
        got = self.d.call("upload_picked", {"channelId": self.channel, "token": token})
        expect("ok" in got, got)
        return {"id": got["ok"], "filename": name, "content_type": "application/octet-stream", "size": len(data)}

    def transfer_events(self, start):
        return [v["payload"] for v in self.lines(start, lambda v: v.get("event") == "transfer://event")]

    def finished(self, transfer, start=0):
        """The terminal event of a transfer."""
        return self.d.wait(lambda v: v.get("event") == "transfer://event" and v["payload"]["id"] == transfer
                           and v["payload"]["kind"] in ("completed", "failed", "cancelled"),
                           f"end of {transfer}", start=start)["payload"]

    def download(self, att, **extra):
        start = self.mark()
        got = self.d.call("download_attachment", {"attachment": att, **extra})
        expect("ok" in got, got)
        return got["ok"], self.finished(got["ok"], start)

    def listing(self):
        return sorted(p.name for p in self.downloads.iterdir()) if self.downloads.exists() else []

    def fetch(self, url):
        start = self.mark()
        self.d.send({"fake": "scheme", "fetch": url})
        return self.d.wait(lambda v: v.get("fetched") == url, f"fetch {url}", start=start)


def main():
    if (status := unusable(__doc__)) is not None:
        return status
    s = Suite(sys.argv[1], False)

    def picking():
        f = Files(s, "pick")
        a = f.file("가.txt", b"abc")
        b = f.file("b c.png", b"\x89PNG")
        start = f.mark()
        picked = f.pick([str(a), str(f.files), "file://" + urllib.parse.quote(str(b)), "https://example.com/x",
                         str(f.files / "gone")])
        expect([list(p) for p in picked] == [["token", "name", "size", "content_type"]] * 2, picked)
        expect([(p["name"], p["size"], p["content_type"]) for p in picked]
               == [("가.txt", 3, "text/plain"), ("b c.png", 4, "image/png")], picked)
        dialog = f.lines(start, lambda v: v.get("platform") == "dialog_pick")
        expect(dialog == [{"platform": "dialog_pick", "title": "보낼 파일 선택", "multiple": True, "parent": "main"}],
               dialog)
        expect(f.pick("cancel") == [], "a cancelled dialog picks nothing")
        expect(f.pick("none") == [], "a dialog without an answer picks nothing")
        f.d.send({"fake": "window", "missing": True})
        start = f.mark()
        f.pick("cancel")
        expect(f.lines(start, lambda v: v.get("platform") == "dialog_pick")[0]["parent"] is None,
               "without the main window the dialog has no parent")
        expect(f.d.call("forget_files", {"tokens": []})["ok"] is None, "forgetting nothing")
        # Previews of picked pictures: the bytes, or a plain text.
        token = picked[1]["token"]
        got = f.d.call("preview_picked", {"token": token})
        expect(base64.b64decode(got.get("bytes", "")) == b"\x89PNG", got)
        b.write_bytes(b"\x89PNG longer")
        expect(f.d.call("preview_picked", {"token": token})["err"] == "파일이 변경되었습니다.", "changed picture")
        expect(f.d.call("preview_picked", {"token": picked[0]["token"]})["err"] == "미리 볼 수 없는 파일입니다.", "text")
        f.d.call("forget_files", {"tokens": [token]})
        expect(f.d.call("preview_picked", {"token": token})["err"] == "선택한 파일을 찾을 수 없습니다. 다시 선택해 주세요.",
               "forgotten")

    def uploads():
        f = Files(s, "up")
        names = ["one.txt", "two.txt", "three.txt"]
        tokens = [f.pick([str(f.file(n, n.encode() * 100))])[0]["token"] for n in names]
        (f.files / "two.txt").unlink()  # unreadable once picked
        s.server.call("POST", "/requests/clear")
        start = f.mark()
        answers = [f.d.call("upload_picked", {"channelId": f.channel, "token": t}) for t in tokens]
        expect("ok" in answers[0] and "ok" in answers[2], answers)
        err = answers[1]["err"]
        expect(err["code"] == "file" and err["message"].startswith("two.txt: 파일 오류: "), err)
        events = f.transfer_events(start)
        kinds = [e["kind"] for e in events]
        expect(kinds == ["started", "progress", "completed", "started", "failed", "started", "progress", "completed"],
               kinds)
        first = events[0]
        expect(first["mode"] == "server" and first["direction"] == "send" and first["filename"] == "one.txt"
               and first["total"] == 700 and first["peer"] is None and first["file_id"] == tokens[0], first)
        expect(events[1] == {"kind": "progress", "id": first["id"], "bytes": 700, "total": 700}, events[1])
        expect(events[4]["error"] == err["message"][len("two.txt: "):], events[4])
        posted = s.server.requests("POST", None)
        posted = [r for r in posted if "/attachments" in r["target"]]
        expect(len(posted) == 2, posted)
        r = posted[0]
        expect(r["target"] == f"/api/v1/channels/{f.channel}/attachments?filename=one.txt", r["target"])
        expect(r["mode"] == "stream" and not r["sealed"] and "x-norvale-seal" not in r["headers"]
               and r["headers"].get("content-type") == "text/plain" and r["headers"].get("content-length") == "700", r)
        # The server kept the bytes as they were sent: they come back unchanged.
        att = {"id": answers[0]["ok"], "filename": "one-back.txt", "content_type": "text/plain", "size": 700}
        _, end = f.download(att)
        expect(end["kind"] == "completed" and (f.downloads / "one-back.txt").read_bytes() == b"one.txt" * 100, end)
        # A file that grew after picking: the whole new file goes, the events keep the old total.
        token = f.pick([str(f.file("grow.txt", b"12345"))])[0]["token"]
        f.file("grow.txt", b"1234567890")
        start = f.mark()
        expect("ok" in f.d.call("upload_picked", {"channelId": f.channel, "token": token}), "grown upload")
        progress = [e for e in f.transfer_events(start) if e["kind"] == "progress"]
        expect(progress == [{"kind": "progress", "id": progress[0]["id"], "bytes": 10, "total": 5}], progress)

    def downloads():
        f = Files(s, "down")
        att = f.upload("report.pdf", b"%PDF-1.4 " * 100)
        # Offered names, hostile ones included, all land inside the folder.
        table = [("../../notes.txt", "notes.txt"), ("con.txt", "_con.txt"), (" . . ", "file"),
                 ("a\x01b|c.txt", "a_b_c.txt"), ("가" * 100 + ".txt", "가" * 82 + ".txt")]
        for offered, saved in table:
            _, end = f.download({**att, "filename": offered})
            expect(end["kind"] == "completed", (offered, end))
            expect((f.downloads / saved).read_bytes() == b"%PDF-1.4 " * 100, (offered, f.listing()))
        expect(len(("가" * 82 + ".txt").encode()) <= 250, "long names are cut to whole characters")
        # Two back to back: the first reservation steers the second away.
        start = f.mark()
        ids = [f.d.call("download_attachment", {"attachment": att})["ok"] for _ in range(2)]
        for i in ids:
            expect(f.finished(i, start)["kind"] == "completed", i)
        expect({"report.pdf", "report (1).pdf"} <= set(f.listing()), f.listing())
        first_started = next(e for e in f.transfer_events(start) if e["id"] == ids[0])
        expect(first_started == {"kind": "started", "id": ids[0], "mode": "server", "direction": "receive",
                                 "filename": "report.pdf", "total": 900, "peer": None, "file_id": att["id"]},
               first_started)
        notified = f.lines(start, lambda v: v.get("platform") == "notify")
        expect([(n["title"], n["body"]) for n in notified] == [("다운로드 완료", "report.pdf")] * 2, notified)
        # Open and reveal the finished file; a deleted one is missing.
        one = {"transferId": ids[0]}
        start = f.mark()
        expect(f.d.call("open_download", one)["ok"] is None, "open")
        expect(f.d.call("reveal_download", one)["ok"] is None, "reveal")
        seen = f.lines(start, lambda v: v.get("platform") in ("open_path", "reveal"))
        expect([(v["platform"], v["path"]) for v in seen]
               == [("open_path", str(f.downloads / "report.pdf")), ("reveal", str(f.downloads / "report.pdf"))], seen)
        f.d.send({"fake": "opener", "fail": "no viewer"})
        expect(f.d.call("open_download", one)["err"] == {"code": "file", "message": "파일을 열 수 없습니다: no viewer"},
               "opener failure")
        (f.downloads / "report (1).pdf").unlink()
        two = {"transferId": ids[1]}
        expect(f.d.call("open_download", two)["err"] == MISSING, "deleted download")
        expect(f.d.call("reveal_download", two)["err"] == MISSING, "deleted download, reveal")
        # Launchers and programs are shown in their folder but never opened.
        tool, _ = f.download({**att, "filename": "tool.desktop"})
        expect(f.d.call("open_download", {"transferId": tool})["err"] == EXECUTABLE, "launcher")
        expect(f.d.call("reveal_download", {"transferId": tool})["ok"] is None, "launcher revealed")

        before = set(f.listing())
        cut = f.upload("cut.bin", b"c" * 1000)
        s.server.call("POST", "/downloads/shape", {"stop_after": 600})
        _, end = f.download(cut)
        expect(end == {"kind": "failed", "id": end["id"], "error": CUT}, end)
        expect(set(f.listing()) == before, f.listing())
        s.server.call("POST", "/fail", {"status": 403, "body": {"code": "forbidden", "message": "볼 수 없습니다"},
                                        "path": f"/api/v1/attachments/{cut['id']}"})
        _, end = f.download(cut)
        expect(end == {"kind": "failed", "id": end["id"], "error": "볼 수 없습니다"}, end)
        s.server.call("POST", "/downloads/shape", {"no_length": True})
        _, end = f.download(cut)
        expect(end["kind"] == "completed" and (f.downloads / "cut.bin").stat().st_size == 1000, end)
        (f.downloads / "cut.bin").unlink()
        # Sign-out cancels a held download; finished ones still open.
        s.server.call("POST", "/downloads/shape", {"stop_after": 100, "hold": True})
        start = f.mark()
        held = f.d.call("download_attachment", {"attachment": cut})["ok"]
        f.d.wait(lambda v: v.get("event") == "transfer://event" and v["payload"]["kind"] == "progress"
                 and v["payload"]["id"] == held, "first bytes", start=start)
        expect(f.d.call("logout")["ok"] is None, "logout")
        expect(f.finished(held, start)["kind"] == "cancelled", "held download cancelled")
        s.server.call("POST", "/downloads/release")
        expect(set(f.listing()) == before, (before, f.listing()))
        expect(not any(n.endswith(".part") for n in f.listing()), f.listing())
        expect(f.d.call("open_download", one)["ok"] is None, "open after logout")
        expect(f.d.call("download_attachment", {"attachment": cut})["err"]["code"] == "unauthorized", "signed out")

    def running_upload(f, name):
        """Starts the upload of a large (sparse) picked file; the call's id and the transfer id
        from its first progress event, while the body is still being sent."""
        s.server.call("POST", "/client-config", {"max_upload_bytes": 2048 * MIB})
        path = f.files / name
        with open(path, "wb") as out:
            out.truncate(512 * MIB)
        token = f.pick([str(path)])[0]["token"]
        start = f.mark()
        n = f.d.invoke("upload_picked", {"channelId": f.channel, "token": token})
        first = f.d.wait(lambda v: v.get("event") == "transfer://event" and v["payload"]["kind"] == "progress",
                         "the upload's first progress", start=start)["payload"]
        expect(first["bytes"] < first["total"], first)
        return n, first["id"], start

    def stored_uploads():
        """The uploads the server stored (answered 200) since the requests were last cleared."""
        return [r for r in s.server.requests("POST", None) if "/attachments" in r["target"] and r["status"] == 200]

    def with_upload_limit(case):
        """The case, then the server's upload limit as it was (running_upload raises it)."""
        def run():
            try:
                case()
            finally:
                s.server.call("POST", "/client-config", {"max_upload_bytes": 50 * MIB})
        return run

    def cancels():
        f = Files(s, "cancel")
        # A running server download, held after its first bytes.
        att = f.upload("held.bin", b"h" * 4000)
        s.server.call("POST", "/downloads/shape", {"stop_after": 100, "hold": True})
        start = f.mark()
        held = f.d.call("download_attachment", {"attachment": att})["ok"]
        f.d.wait(lambda v: v.get("event") == "transfer://event" and v["payload"]["kind"] == "progress"
                 and v["payload"]["id"] == held, "first bytes", start=start)
        expect(f.d.call("cancel_transfer", {"transferId": held})["ok"] is None, "cancel_transfer answers null")
        expect(f.finished(held, start)["kind"] == "cancelled", "the download ends cancelled")
        s.server.call("POST", "/downloads/release")
        expect(f.listing() == [], f.listing())
        # A running upload: cancelled, answered with the cancel, nothing stored at the server.
        s.server.call("POST", "/requests/clear")
        n, transfer, start = running_upload(f, "big.bin")
        expect(f.d.call("cancel_transfer", {"transferId": transfer})["ok"] is None, "cancel_transfer of the upload")
        answer = f.d.wait(lambda v: v.get("id") == n, "upload_picked answer", start=start)
        expect(answer.get("err") == {"code": "file", "message": "업로드를 취소했습니다"}, answer)
        expect(f.finished(transfer, start)["kind"] == "cancelled", "the upload ends cancelled")
        expect(stored_uploads() == [], stored_uploads())
        # An id that nothing runs, and the ended one again: null, nothing changes.
        for gone in (transfer, "00000000-0000-4000-8000-000000000000"):
            expect(f.d.call("cancel_transfer", {"transferId": gone})["ok"] is None, gone)

    def quit_while_uploading():
        f = Files(s, "quit")
        s.server.call("POST", "/requests/clear")
        running_upload(f, "big.bin")
        f.d.send({"fake": "tray", "event": "menu", "item": "quit"})
        f.d.wait(lambda v: v.get("platform") == "exit", "exit line")
        f.d.proc.stdin.close()
        rc = f.d.proc.wait(timeout=20)
        expect(rc == 0, f"exit status {rc}: {f.d.err[-3:]}")
        expect(stored_uploads() == [], stored_uploads())
        expect(f.listing() == [], f.listing())

    def pastes():
        f = Files(s, "paste")
        size = 2 * MIB + 3
        data = os.urandom(size)
        token = f.d.call("begin_paste", {"name": "a/b\\c:d.txt", "size": size, "contentType": "text/plain"})["ok"]
        staged = f.home / ".cache" / "net.tamsel.kelvo" / "clipboard" / "5f0e3c2a-8b41-4d7e-9a10-000000000002" / token
        expect(staged.exists(), staged)

        def append(offset, chunk, tok=token):
            n = f.d.next_id
            f.d.next_id += 1
            f.d.send({"id": n, "invoke": "append_paste", "bytes": base64.b64encode(chunk).decode(),
                      "headers": {"x-token": tok, "x-offset": offset}})
            return f.d.wait(lambda v: v.get("id") == n, "append answer")

        expect(f.d.call("upload_picked", {"channelId": f.channel, "token": token})["err"]["message"]
               == "선택한 파일을 찾을 수 없습니다. 다시 선택해 주세요.", "an unfinished paste does not resolve")
        for bad in ["-0", "0x10", " 1", "", "18446744073709551616"]:
            expect(append(bad, data[:10]).get("err") == UNREADABLE_PASTE, bad)
        expect(append("0", data[:10], tok="not-a-uuid").get("err") == UNREADABLE_PASTE, "token")
        expect(append("+0", data[:MIB])["ok"] is None, "+0")
        expect(append("0", data[:MIB]).get("err") == UNREADABLE_PASTE, "a repeated chunk")
        expect(append(str(MIB), data[MIB:2 * MIB])["ok"] is None, "second chunk")
        expect(append(str(2 * MIB), data[2 * MIB:])["ok"] is None, "third chunk")
        start = f.mark()
        got = f.d.call("upload_picked", {"channelId": f.channel, "token": token})
        expect("ok" in got, got)
        started = f.transfer_events(start)[0]
        expect(started["filename"] == "c_d.txt" and started["total"] == size, started)
        expect(f.d.call("forget_files", {"tokens": [token]})["ok"] is None, "forget")
        expect(not staged.exists(), "forgetting a paste deletes its staged file")

    def previews():
        f = Files(s, "preview")
        picture = png(3000, "one")
        att = f.upload("a.png", picture)
        pdf = f.upload("a.pdf", b"%PDF-1.4")
        url = "qzfile://localhost/" + att["id"]
        s.server.call("POST", "/requests/clear")
        got = f.fetch(url)
        expect(got["status"] == 200 and got["length"] == len(picture)
               and got["sha256"] == hashlib.sha256(picture).hexdigest(), got)
        expect(got["headers"] == [["Content-Type", "image/png"], ["Cache-Control", "private, max-age=86400"],
                                  ["X-Content-Type-Options", "nosniff"]], got["headers"])
        upper = f.fetch("qzfile://localhost///{" + att["id"].upper() + "}")
        expect(upper["status"] == 200 and upper["sha256"] == got["sha256"], upper)
        gets = s.server.requests("GET", "/attachments/" + att["id"])
        expect(len(gets) == 1, f"one download for three answers, got {len(gets)}")
        bare = {"headers": [], "length": 0}
        for path, status in [(att["id"] + "/", 400), ("nope", 400), (pdf["id"], 415),
                             ("00000000-0000-4000-8000-000000000000", 404)]:
            r = f.fetch("qzfile://localhost/" + path)
            expect({k: r[k] for k in ("status", "headers", "length")} == {"status": status, **bare}, (path, r))
        # A download above the limit is refused, also without a declared length.
        big = f.upload("big.png", png(PICTURE_MAX + 1, "big"))
        s.server.call("POST", "/downloads/shape", {"no_length": True})
        expect(f.fetch("qzfile://localhost/" + big["id"])["status"] == 404, "oversized without length")
        # Five 20 MiB pictures: the cache holds 96 MiB, so the first goes.
        five = [f.upload(f"p{i}.png", png(PICTURE_MAX, f"p{i}")) for i in range(5)]
        for a in five:
            expect(f.fetch("qzfile://localhost/" + a["id"])["status"] == 200, a)
        s.server.call("POST", "/requests/clear")
        for a in reversed(five):
            expect(f.fetch("qzfile://localhost/" + a["id"])["status"] == 200, a)
        fetched = [r["target"].rsplit("/", 1)[1] for r in s.server.requests("GET", None) if "/attachments/" in r["target"]]
        expect(fetched == [five[0]["id"]], fetched)
        # Signed out: cached pictures were dropped; without a session nothing is fetched.
        f.d.call("logout")
        expect(f.fetch(url)["status"] == 401, "signed out")

    for name, fn in [("picking", picking), ("uploads", uploads), ("downloads", downloads),
                     ("cancels", with_upload_limit(cancels)), ("quit while uploading", with_upload_limit(quit_while_uploading)),
                     ("pastes", pastes), ("previews", previews)]:
        s.run(name, fn)
    s.finish()
    return 1 if s.failed else 0


if __name__ == "__main__":
    sys.exit(main())
