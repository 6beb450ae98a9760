#!/usr/bin/env python3
"""Relay transfers through the server between headless doors (qz-probe desktop) in the
admin-jiwoo direct conversation: the owner (admin) shares a file peer to peer, receivers ask
with "p2p_cloud_receive", the owner's door uploads it once and links it to the offer, and the
receivers download it. Also cancels from either side. Exits 77 (skipped) when node or the
server's packages are missing.

usage: cloud_door.py <qz-probe>
"""
import hashlib
import json
import os
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from session_door import Suite, expect, poll, unusable  # noqa: E402
from p2p_door import Peer, TRANSFER_DEADLINE, offer, receive, set_relay  # noqa: E402

CLOUD_TERMINAL = ("ready", "failed", "cancelled")


def in_dm(peer):
    """Points the peer's sends at its direct conversation (the seed has admin-jiwoo)."""
    with peer.d.cv:
        lines = list(peer.d.lines)
    for line in lines:
        v = json.loads(line)
        if v.get("event") == "gateway://event" and v["payload"]["t"] == "ready":
            peer.channel = next(c for c in v["payload"]["d"]["channels"] if c["kind"] == "dm")["id"]
            return peer
    raise AssertionError("no ready event")


def cloud_events(peer, offer_id, start, until=CLOUD_TERMINAL):
    """The peer's relay events for the offer from line `start` up to the first of `until`."""
    peer.d.wait(lambda v: v.get("event") == "cloud://event" and v["payload"]["offer_id"] == offer_id
                and v["payload"]["kind"] in until, f"relay event {until}", timeout=TRANSFER_DEADLINE,
                start=start)
    with peer.d.cv:
        lines = peer.d.lines[start:]
    out = [json.loads(l)["payload"] for l in lines if l.startswith('{"event":"cloud://event"')]
    return [e for e in out if e["offer_id"] == offer_id]


def started_upload(owner, offer_id, start):
    return owner.d.wait(lambda v: v.get("event") == "transfer://event" and v["payload"]["kind"] == "started"
                        and v["payload"].get("file_id") == offer_id, "the relay upload", start=start)["payload"]


def download_of(peer, attachment_id, start):
    begun = peer.d.wait(lambda v: v.get("event") == "transfer://event" and v["payload"]["kind"] == "started"
                        and v["payload"].get("file_id") == attachment_id, "the download", start=start)
    return peer.transfer(begun["payload"]["id"], start)


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def main():
    if (status := unusable(__doc__)) is not None:
        return status
    s = Suite(sys.argv[1], False)

    def two_requesters_one_upload():
        admin = in_dm(Peer(s, "admin", "admin", "kelvo-admin"))
        jiwoo = Peer(s, "jiwoo", "jiwoo", "kelvo-demo")
        second = Peer(s, "jiwoo-b", "jiwoo", "kelvo-demo")
        data = os.urandom(24 * 1024 * 1024 + 5)
        record = offer(admin, "설계도.bin", data)
        oid = record["offer_id"]
        s.server.call("POST", "/requests/clear")
        marks = {p: p.mark() for p in (admin, jiwoo, second)}
        asks = [(p, p.d.invoke("p2p_cloud_receive", {"ownerId": admin.user, "file": record})) for p in (jiwoo, second)]
        for p, n in asks:
            got = p.d.wait(lambda v, n=n: v.get("id") == n, "answer", start=marks[p])
            expect(got.get("ok", "missing") is None, got)

        attachments = set()
        for p in (jiwoo, second):
            events = cloud_events(p, oid, marks[p])
            kinds = [e["kind"] for e in events]
            expect(kinds[0] == "waiting" and "uploading" in kinds and kinds[-1] == "ready", kinds)
            ups = [e for e in events if e["kind"] == "uploading"]
            expect(all(e["total"] == len(data) and e["bytes"] <= e["total"] for e in ups), ups)
            attachments.add(events[-1]["attachment_id"])
            done = download_of(p, events[-1]["attachment_id"], marks[p])
            expect(done[-1]["kind"] == "completed", done[-3:])
            expect(sha256((p.downloads / "설계도.bin").read_bytes()) == sha256(data), "the file differs")
        expect(len(attachments) == 1, attachments)

        requested = [e for e in cloud_events(admin, oid, marks[admin], ("requested",)) if e["kind"] == "requested"]
        expect(requested and all(e["requester"] == jiwoo.user for e in requested), requested)
        up = started_upload(admin, oid, marks[admin])
        expect(up["mode"] == "server" and up["direction"] == "send" and up["total"] == len(data), up)
        expect(admin.transfer(up["id"], marks[admin])[-1]["kind"] == "completed", "upload end")

        expect(admin.d.call("p2p_shared")["ok"] == [], "still shared after the relay upload")
        offers = admin.home / ".config" / "net.tamsel.kelvo" / ("p2p_offers_" + admin.user.replace("-", "") + ".json")
        expect(offers.read_text() == "{}", offers.read_text())
        posts = [r["target"] for r in s.server.requests("POST")]
        uploads = [t for t in posts if t.startswith(f"/api/v1/channels/{admin.channel}/attachments")]
        links = [t for t in posts if t == f"/api/v1/p2p-offers/{oid}/cloud"]
        expect(len(uploads) == 1 and len(links) == 1, (len(uploads), len(links)))

    def cancels():
        admin = in_dm(Peer(s, "admin2", "admin", "kelvo-admin"))
        jiwoo = Peer(s, "jiwoo2", "jiwoo", "kelvo-demo")
        big = os.urandom(48 * 1024 * 1024)
        record = offer(admin, "큰파일.bin", big)
        oid = record["offer_id"]

        # The only requester cancels: the owner's upload ends cancelled, nothing is kept, at the
        # server no more than in Downloads.
        s.server.call("POST", "/requests/clear")
        a0, j0 = admin.mark(), jiwoo.mark()
        expect(jiwoo.d.call("p2p_cloud_receive", {"ownerId": admin.user, "file": record})["ok"] is None, "ask")
        cloud_events(jiwoo, oid, j0, ("uploading",))
        up = started_upload(admin, oid, a0)
        expect(jiwoo.d.call("p2p_cloud_cancel", {"offerId": oid})["ok"] is True, "cancel")
        expect(cloud_events(jiwoo, oid, j0)[-1]["kind"] == "cancelled", "cancelled")
        expect(admin.transfer(up["id"], a0)[-1]["kind"] == "cancelled", "the owner's upload")
        expect(jiwoo.d.call("p2p_cloud_cancel", {"offerId": oid})["ok"] is False, "no entry left")
        expect(admin.d.call("p2p_shared")["ok"] == [oid], "still shared")
        expect(not list(jiwoo.downloads.glob("*")) if jiwoo.downloads.exists() else True, "a file stayed")
        stored = [r for r in s.server.requests("POST") if "/attachments" in r["target"] and r["status"] == 200]
        expect(stored == [], f"the server stored {len(stored)} upload(s) after the requester's cancel")
        expect(not [r for r in s.server.requests("POST") if r["target"] == f"/api/v1/p2p-offers/{oid}/cloud"],
               "the cancelled upload was linked to the offer")

        # With the owner's own request as well, the requester's cancel leaves the upload going.
        a1, j1 = admin.mark(), jiwoo.mark()
        expect(jiwoo.d.call("p2p_cloud_receive", {"ownerId": admin.user, "file": record})["ok"] is None, "ask again")
        up = started_upload(admin, oid, a1)
        mine = admin.d.call("p2p_upload", {"offerId": oid})
        expect(mine.get("err") == {"code": "file", "message": "이미 클라우드에 올리는 중입니다."}, mine)
        expect(jiwoo.d.call("p2p_cloud_cancel", {"offerId": oid})["ok"] is True, "cancel again")
        expect(admin.transfer(up["id"], a1)[-1]["kind"] == "completed", "the kept upload")
        # The offer goes once the upload is linked, just after the upload's own end.
        poll(lambda: admin.d.call("p2p_shared")["ok"] == [], "withdrawn after the upload")

        # "cancel_transfer" on the owner's own upload.
        other = offer(admin, "둘째.bin", big)
        a2 = admin.mark()
        n = admin.d.invoke("p2p_upload", {"offerId": other["offer_id"]})
        up = started_upload(admin, other["offer_id"], a2)
        expect(admin.d.call("cancel_transfer", {"transferId": up["id"]})["ok"] is None, "cancel_transfer")
        answer = admin.d.wait(lambda v: v.get("id") == n, "p2p_upload answer", start=a2)
        expect(answer.get("err") == {"code": "file", "message": "업로드를 취소했습니다"}, answer)

    def relay_link_rules():
        admin = in_dm(Peer(s, "admin3", "admin", "kelvo-admin"))
        jiwoo = Peer(s, "jiwoo3", "jiwoo", "kelvo-demo")
        record = offer(admin, "링크.bin", os.urandom(2 * 1024 * 1024))
        set_relay(s, "always", (admin, jiwoo))
        refusals = [
            ({"policy": "off"}, "서버 경유 전송이 꺼져 있습니다 (관리자 설정)."),
            ({"max_mb": 1}, "파일이 서버 경유 전송 한도보다 커서 서버를 거쳐 보낼 수 없습니다 (관리자 설정)."),
            ({"max_pairs": 0}, "서버가 처리 중인 중계 전송이 많습니다. 잠시 후 다시 시도하세요."),
        ]
        try:
            for rules, text in refusals:
                s.server.call("POST", "/relay", rules)
                end = receive(jiwoo, admin, record)[-1]
                expect(end["kind"] == "failed" and end.get("error") == text, (rules, end))
                expect(not list(jiwoo.downloads.glob("*")), "something stayed in Downloads")
                expect(s.server.call("GET", "/relay")["pairs"] == [], "a pair stayed")
                s.server.call("POST", "/relay", {"policy": None, "max_mb": None, "max_pairs": None})
        finally:
            s.server.call("POST", "/relay", {"policy": None, "max_mb": None, "max_pairs": None})
            set_relay(s, "auto", (admin, jiwoo))

    s.run("two requesters, one upload, one attachment", two_requesters_one_upload)
    s.run("the relay link follows the server's rules", relay_link_rules)
    s.run("cancels from the requester and the owner", cancels)
    return s.finish()


if __name__ == "__main__":
    sys.exit(main())
