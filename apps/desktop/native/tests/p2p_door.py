#!/usr/bin/env python3
"""Peer-to-peer sharing between two headless doors (qz-probe desktop, admin and jiwoo, each
with its own home, ICE on loopback) on one dev server: "send_files" in p2p mode, "p2p_receive"
directly and through the relay, withdrawal, cancels from either side, and offers kept across a
restart of the owner's door. Exits 77 (skipped) when node or the server's packages are missing.

usage: p2p_door.py <qz-probe>
"""
import hashlib
import json
import os
import pathlib
import signal
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from session_door import Door, Suite, expect, login_args, poll, unusable  # noqa: E402

TRANSFER_DEADLINE = 60.0
TERMINAL = ("completed", "failed", "cancelled")
BUSY = "보낸 사람이 다른 전송을 처리 중입니다. 잠시 후 다시 시도하세요."
NO_RELAY = "상대와 직접 연결하지 못했습니다. 컴퓨터 사이 연결이 막힌 네트워크에서는 관리자가 서버 경유 전송을 켜야 합니다."
SILENT = "보낸 사람의 응답이 없습니다. 상대 앱이 꺼져 있거나 공유가 중지되었을 수 있습니다."


class Peer:
    """One signed-in door with its home; `restart` runs the door again on the same home."""

    def __init__(self, s, name, login, password):
        self.s, self.login, self.password = s, login, password
        self.home = s.home(name)
        self.files = self.home / "files"
        self.files.mkdir()
        self.downloads = self.home / "Downloads"
        self.start()
        signed_in = self.d.call("login", login_args(s, login, password, auto=True))
        expect("ok" in signed_in, signed_in)
        self.user = signed_in["ok"]["me"]["user"]["id"]
        self.wait_ready()

    def start(self):
        self.d = Door(self.s.probe, self.home, self.s.server.base, ["--p2p-bind", "127.0.0.1:0"])
        self.s.doors.append(self.d)

    def wait_ready(self):
        ready = self.d.wait(lambda v: v.get("event") == "gateway://event" and v["payload"]["t"] == "ready",
                            "ready", timeout=30)["payload"]["d"]
        self.channel = next(c for c in ready["channels"] if c["kind"] == "text")["id"]

    def restart(self):
        entries = self.d.dump()
        self.d.close()
        self.start()
        self.d.send({"fake": "credentials", "entries": entries})
        restored = self.d.call("restore_session")
        expect(restored.get("ok"), restored)
        self.wait_ready()

    def pick(self, name, data):
        path = self.files / name
        path.write_bytes(data)
        self.d.send({"fake": "dialog", "pick": [str(path)]})
        return self.d.call("pick_files")["ok"][0]["token"]

    def mark(self):
        with self.d.cv:
            return len(self.d.lines)

    def transfer_events(self, start):
        with self.d.cv:
            lines = self.d.lines[start:]
        return [json.loads(l)["payload"] for l in lines if l.startswith('{"event":"transfer://event"')]

    def transfer(self, transfer, start):
        """Every transfer event of `transfer` from line `start` on, up to its terminal one."""
        end = self.d.wait(lambda v: v.get("event") == "transfer://event" and v["payload"]["id"] == transfer
                          and v["payload"]["kind"] in TERMINAL, "end of the transfer",
                          timeout=TRANSFER_DEADLINE, start=start)
        with self.d.cv:
            lines = self.d.lines[start:]
        out = [json.loads(l)["payload"] for l in lines if l.startswith('{"event":"transfer://event"')]
        out = [e for e in out if e["id"] == transfer]
        expect(out and out[-1]["kind"] == end["payload"]["kind"], out)
        return out


    def arrival(self, transfer, pred, start):
        """When the first event of `transfer` that pred accepts arrived (monotonic seconds)."""
        with self.d.cv:
            for line, at in zip(self.d.lines[start:], self.d.arrived[start:]):
                if line.startswith('{"event":"transfer://event"'):
                    e = json.loads(line)["payload"]
                    if e["id"] == transfer and pred(e):
                        return at
        raise AssertionError(f"no such event of {transfer}")


record_message = []


def offer(owner, name, data):
    """Owner sends one file peer to peer; its offer record (its message id goes to
    record_message)."""
    token = owner.pick(name, data)
    got = owner.d.call("send_files", {"channelId": owner.channel, "tokens": [token], "mode": "p2p",
                                      "content": ""})
    expect("ok" in got, got)
    files = got["ok"]["p2p_files"]
    record_message[:] = [got["ok"]["id"]]
    expect(len(files) == 1 and files[0]["filename"] == name and files[0]["size"] == len(data), files)
    return files[0]


def receive(peer, owner, record):
    start = peer.mark()
    got = peer.d.call("p2p_receive", {"ownerId": owner.user, "file": record})
    expect("ok" in got, got)
    return peer.transfer(got["ok"], start)


def set_relay(s, policy, peers):
    """Switches the relay policy and waits until every door has fetched the new configuration."""
    s.server.call("POST", "/requests/clear")
    s.server.call("POST", "/client-config", {"p2p_relay": policy})
    poll(lambda: len(s.server.requests("GET", "/client-config")) >= len(peers), "configuration fetches")


def sha256(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


def main():
    if (status := unusable(__doc__)) is not None:
        return status
    s = Suite(sys.argv[1], False)

    def direct_then_relay():
        admin = Peer(s, "admin", "admin", "kelvo-admin")
        jiwoo = Peer(s, "jiwoo", "jiwoo", "kelvo-demo")
        data = os.urandom(3 * 1024 * 1024 + 17)
        record = offer(admin, "보고서.bin", data)
        expect(admin.d.call("p2p_shared")["ok"] == [record["offer_id"]], "shared after the send")

        events = receive(jiwoo, admin, record)
        kinds = [e["kind"] for e in events]
        expect(kinds[0] == "started" and kinds[-1] == "completed", kinds)
        started = events[0]
        expect(started["mode"] == "p2p" and started["peer"] == admin.user, started)
        routes = [e["route"] for e in events if e["kind"] == "route"]
        expect(routes == ["direct"], routes)
        expect("progress" in kinds, kinds)
        got = jiwoo.downloads / "보고서.bin"
        expect(sha256(got) == hashlib.sha256(data).hexdigest(), "the received file differs")
        expect(not list(jiwoo.downloads.glob("*.part")), "a partial file stayed")
        # The owner's door shows the send, to its end.
        sends = [e for e in admin.d.events("transfer://event") if e["kind"] == "started" and e.get("direction") == "send"]
        expect(len(sends) == 1 and sends[0]["mode"] == "p2p", sends)
        expect(admin.transfer(sends[0]["id"], 0)[-1]["kind"] == "completed", "the owner's send")

        # Through the server's relay when the configuration asks for it.
        set_relay(s, "always", (admin, jiwoo))
        events = receive(jiwoo, admin, record)
        routes = [e["route"] for e in events if e["kind"] == "route"]
        expect(events[-1]["kind"] == "completed" and routes == ["relay"], events[-3:])
        expect(sha256(jiwoo.downloads / "보고서 (1).bin") == hashlib.sha256(data).hexdigest(),
               "the relayed file differs")
        set_relay(s, "auto", (admin, jiwoo))

    def offers_survive_a_restart_and_withdraw():
        admin = Peer(s, "admin2", "admin", "kelvo-admin")
        jiwoo = Peer(s, "jiwoo2", "jiwoo", "kelvo-demo")
        record = offer(admin, "a.txt", b"kept offer\n")
        sent_message = record_message[0]
        offers = admin.home / ".config" / "net.tamsel.kelvo" / ("p2p_offers_" + admin.user.replace("-", "") + ".json")
        stored = offers.read_text()
        expect(record["offer_id"] in stored, stored)

        # A refused message leaves the engine's offers and the offers file as they were.
        s.server.call("POST", "/fail", {"method": "POST", "path": f"/api/v1/channels/{admin.channel}/messages",
                                        "status": 500, "body": {"code": "internal", "message": "고장"}})
        token = admin.pick("b.txt", b"never offered")
        got = admin.d.call("send_files", {"channelId": admin.channel, "tokens": [token], "mode": "p2p",
                                          "content": ""})
        expect(got.get("err", {}).get("code") == "internal", got)
        expect(admin.d.call("p2p_shared")["ok"] == [record["offer_id"]], "shared after a failed send")
        expect(offers.read_text() == stored, "the offers file changed")

        admin.restart()
        expect(admin.d.call("p2p_shared")["ok"] == [record["offer_id"]], "shared after the restart")
        events = receive(jiwoo, admin, record)
        expect(events[-1]["kind"] == "completed", events[-3:])
        expect((jiwoo.downloads / "a.txt").read_bytes() == b"kept offer\n", "the file after the restart")

        expect(admin.d.call("p2p_unshare", {"offerId": record["offer_id"]})["ok"] is None, "unshare")
        expect(admin.d.call("p2p_shared")["ok"] == [], "shared after the withdrawal")
        expect(offers.read_text() == "{}", offers.read_text())

        # Restarted: announced by a new message, or (with the flag) by the restart request.
        def restart(offer_id):
            file = dict(record, offer_id=offer_id, withdrawn=True)
            got = admin.d.call("p2p_restart", {"target": {"file": file, "owner_id": admin.user,
                                                          "message_id": message_id, "channel_id": admin.channel,
                                                          "also_in_channel": False}})
            expect(isinstance(got.get("ok"), str), got)
            expect(admin.d.call("p2p_shared")["ok"] == [got["ok"]], "shared after the restart")
            return got["ok"]
        message_id = sent_message
        s.server.call("POST", "/requests/clear")
        s.server.call("POST", "/client-config", {"p2p_restart": True})
        poll(lambda: s.server.requests("GET", "/client-config"), "configuration fetch")
        first = restart(record["offer_id"])
        posted = s.server.requests("POST", f"/p2p-offers/{record['offer_id']}/restart")
        expect(len(posted) == 1 and posted[0]["body_text"] == json.dumps(
            {"channel_id": admin.channel, "filename": "a.txt", "message_id": message_id,
             "new_offer_id": first, "size": len(b"kept offer\n")}, separators=(",", ":"), ensure_ascii=False),
            posted)
        expect(admin.d.call("p2p_unshare", {"offerId": first})["ok"] is None, "unshare the restarted offer")
        s.server.call("POST", "/requests/clear")
        s.server.call("POST", "/client-config", {"p2p_restart": False})
        poll(lambda: s.server.requests("GET", "/client-config"), "configuration fetch")
        second = restart(first)
        posted = s.server.requests("POST", f"/channels/{admin.channel}/messages")
        expect(len(posted) == 1 and second in posted[0]["body_text"], posted)

    def lost_candidates_and_busy_sender():
        admin = Peer(s, "admin3", "admin", "kelvo-admin")
        jiwoo = Peer(s, "jiwoo3", "jiwoo", "kelvo-demo")
        data = os.urandom(256 * 1024)
        record = offer(admin, "c.bin", data)
        # Nine requests at once: the owner serves eight and turns one away as busy.
        big = offer(admin, "big.bin", os.urandom(16 * 1024 * 1024))
        start = jiwoo.mark()
        ids = [jiwoo.d.invoke("p2p_receive", {"ownerId": admin.user, "file": big}) for _ in range(9)]
        transfers = [jiwoo.d.wait(lambda v, n=n: v.get("id") == n, "answer", start=start)["ok"] for n in ids]
        ends = [jiwoo.transfer(t, start)[-1] for t in transfers]
        failed = [e for e in ends if e["kind"] == "failed"]
        expect(len(failed) == 1, [(e["kind"], e.get("error")) for e in ends])
        expect(failed[0].get("error") == BUSY, failed[0])
        expect(sum(e["kind"] == "completed" for e in ends) == 8, [e["kind"] for e in ends])

        # No candidates reach either side: "auto" moves to the relay once the direct attempt
        # has had its 12 s, "off" fails with the explanation.
        s.server.call("POST", "/signals/candidates", {"drop": True})
        a0 = admin.mark()
        events = receive(jiwoo, admin, record)
        routes = [e["route"] for e in events if e["kind"] == "route"]
        expect(events[-1]["kind"] == "completed" and routes == ["relay"], (routes, events[-1]))
        sends = [e for e in admin.transfer_events(a0) if e["kind"] == "started" and e["direction"] == "send"]
        expect(len(sends) == 1, sends)
        begun = admin.arrival(sends[0]["id"], lambda e: e["kind"] == "started", a0)
        moved = admin.arrival(sends[0]["id"], lambda e: e["kind"] == "route" and e["route"] == "relay", a0)
        # The receiver asks for the relay 8 s after its answer, the owner would switch by itself
        # 12 s into its wait: whichever comes first, never before the direct attempt had its 8 s,
        # and never as late as the 30 s of a direct-only wait.
        expect(7.5 <= moved - begun < 20, f"the relay came {moved - begun:.1f} s after the start")
        set_relay(s, "off", (admin, jiwoo))
        before = sorted(p.name for p in jiwoo.downloads.iterdir())
        events = receive(jiwoo, admin, record)
        expect(events[-1]["kind"] == "failed" and events[-1].get("error") == NO_RELAY, events[-3:])
        expect(sorted(p.name for p in jiwoo.downloads.iterdir()) == before, "something stayed behind")
        set_relay(s, "auto", (admin, jiwoo))
        s.server.call("POST", "/signals/candidates", {"drop": False})

        # Withdrawn while it is being sent: the reception ends and leaves no partial file.
        huge = offer(admin, "huge.bin", os.urandom(96 * 1024 * 1024))
        start = jiwoo.mark()
        got = jiwoo.d.call("p2p_receive", {"ownerId": admin.user, "file": huge})
        jiwoo.d.wait(lambda v: v.get("event") == "transfer://event" and v["payload"]["id"] == got["ok"]
                     and v["payload"]["kind"] == "progress", "progress", start=start)
        expect(admin.d.call("p2p_unshare", {"offerId": huge["offer_id"]})["ok"] is None, "unshare")
        end = jiwoo.transfer(got["ok"], start)[-1]
        expect(end["kind"] in ("failed", "cancelled"), end)
        expect(not list(jiwoo.downloads.glob("*.part")), "a partial file stayed")

    def cancels_from_either_side():
        admin = Peer(s, "admin4", "admin", "kelvo-admin")
        jiwoo = Peer(s, "jiwoo4", "jiwoo", "kelvo-demo")
        huge = offer(admin, "긴파일.bin", os.urandom(96 * 1024 * 1024))

        def sending(start):
            """The owner's transfer of this send, once it has moved data."""
            started = admin.d.wait(lambda v: v.get("event") == "transfer://event" and v["payload"]["kind"] == "started"
                                   and v["payload"].get("direction") == "send", "the owner's send", start=start)
            return started["payload"]["id"]

        def started_receive():
            a0, j0 = admin.mark(), jiwoo.mark()
            got = jiwoo.d.call("p2p_receive", {"ownerId": admin.user, "file": huge})
            jiwoo.d.wait(lambda v: v.get("event") == "transfer://event" and v["payload"]["id"] == got["ok"]
                         and v["payload"]["kind"] == "progress", "progress", start=j0)
            return got["ok"], sending(a0), a0, j0

        def nothing_left(who):
            left = list(jiwoo.downloads.glob("*")) if jiwoo.downloads.exists() else []
            expect(not left, f"{left} stayed in Downloads after the {who}'s cancel")

        # The owner cancels: its send ends cancelled and the receiver is told so.
        receiving, send, a0, j0 = started_receive()
        expect(admin.d.call("cancel_transfer", {"transferId": send})["ok"] is None, "cancel by the owner")
        expect(admin.transfer(send, a0)[-1]["kind"] == "cancelled", "the owner's send")
        end = jiwoo.transfer(receiving, j0)[-1]
        expect(end["kind"] == "failed" and end.get("error") == "보낸 사람이 전송을 취소했습니다.", end)
        nothing_left("owner")

        # The receiver cancels: its reception ends cancelled and leaves nothing behind, and the
        # owner's send, stopped by the full channel, ends too.
        receiving, send, a0, j0 = started_receive()
        expect(jiwoo.d.call("cancel_transfer", {"transferId": receiving})["ok"] is None, "cancel by the receiver")
        expect(jiwoo.transfer(receiving, j0)[-1]["kind"] == "cancelled", "the receiver's end")
        expect(admin.transfer(send, a0)[-1]["kind"] == "cancelled", "the owner's send after the receiver's cancel")
        nothing_left("receiver")
        expect(admin.d.call("p2p_shared")["ok"] == [huge["offer_id"]], "still shared after the cancels")

        # Over the relay link: the receiver's cancel leaves no partial file and no relay pair.
        set_relay(s, "always", (admin, jiwoo))
        receiving, send, a0, j0 = started_receive()
        routes = [e["route"] for e in jiwoo.transfer_events(j0) if e["id"] == receiving and e["kind"] == "route"]
        expect(routes == ["relay"], routes)
        expect(jiwoo.d.call("cancel_transfer", {"transferId": receiving})["ok"] is None, "cancel on the relay")
        expect(jiwoo.transfer(receiving, j0)[-1]["kind"] == "cancelled", "the receiver's end on the relay")
        expect(admin.transfer(send, a0)[-1]["kind"] in ("cancelled", "failed"), "the owner's relay send")
        nothing_left("receiver's relay")
        poll(lambda: s.server.call("GET", "/relay")["pairs"] == [], "no relay pair left")

    def silent_owner():
        admin = Peer(s, "admin5", "admin", "kelvo-admin")
        jiwoo = Peer(s, "jiwoo5", "jiwoo", "kelvo-demo")
        record = offer(admin, "조용.bin", os.urandom(64 * 1024))
        # The owner's door is stopped, not gone: it stays signed in and online, and never answers.
        admin.d.proc.send_signal(signal.SIGSTOP)
        try:
            start = jiwoo.mark()
            got = jiwoo.d.call("p2p_receive", {"ownerId": admin.user, "file": record})
            expect("ok" in got, got)
            events = jiwoo.transfer(got["ok"], start)
            expect(events[-1]["kind"] == "failed" and events[-1].get("error") == SILENT, events[-3:])
            waited = jiwoo.arrival(got["ok"], lambda e: e["kind"] == "failed", start) - \
                jiwoo.arrival(got["ok"], lambda e: e["kind"] == "started", start)
            expect(waited >= 19.5, f"the receiver gave up after {waited:.1f} s")
            expect(not list(jiwoo.downloads.glob("*")) if jiwoo.downloads.exists() else True, "a file stayed")
        finally:
            admin.d.proc.send_signal(signal.SIGCONT)

    def with_server_reset(case):
        def run():
            try:
                case()
            finally:
                s.server.call("POST", "/client-config", {"p2p_relay": "auto"})
                s.server.call("POST", "/signals/candidates", {"drop": False})
        return run

    s.run("a p2p send received directly and through the relay", with_server_reset(direct_then_relay))
    s.run("candidates lost, a busy owner, a withdrawal during a send", with_server_reset(lost_candidates_and_busy_sender))
    s.run("offers kept across a restart, a failed send, a withdrawal", offers_survive_a_restart_and_withdraw)
    s.run("a transfer cancelled by the owner, then by the receiver, then on the relay",
          with_server_reset(cancels_from_either_side))
    s.run("a silent owner ends the reception after 20 s", silent_owner)
    return s.finish()


if __name__ == "__main__":
    sys.exit(main())
