"""A small client of the DevTools protocol: one WebSocket (our own, text frames only) to one
page target, commands answered by id, events kept for whoever waits on them."""

import base64
import json
import os
import socket
import struct
import time
import urllib.request


class Closed(Exception):
    pass


class WebSocket:
    def __init__(self, url, timeout):
        assert url.startswith("ws://")
        hostport, _, path = url[5:].partition("/")
        host, _, port = hostport.rpartition(":")
        self.sock = socket.create_connection((host, int(port)), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(
            (f"GET /{path} HTTP/1.1\r\nHost: {hostport}\r\nUpgrade: websocket\r\n"
             f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise Closed("handshake")
            head += chunk
        status = head.split(b"\r\n", 1)[0]
        if b" 101 " not in status:
            raise Closed(status.decode(errors="replace"))
        self.buf = head.split(b"\r\n\r\n", 1)[1]

    def _read(self, n):
        while len(self.buf) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise Closed("eof")
            self.buf += chunk
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def send(self, text):
        data = text.encode()
        mask = os.urandom(4)
        n = len(data)
        if n < 126:
            head = struct.pack("!BB", 0x81, 0x80 | n)
        elif n < 65536:
            head = struct.pack("!BBH", 0x81, 0x80 | 126, n)
        else:
            head = struct.pack("!BBQ", 0x81, 0x80 | 127, n)
        self.sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def recv(self):
        message = b""
        while True:
            b0, b1 = self._read(2)
            n = b1 & 0x7F
            if n == 126:
                n = struct.unpack("!H", self._read(2))[0]
            elif n == 127:
                n = struct.unpack("!Q", self._read(8))[0]
            payload = self._read(n)
            op = b0 & 0x0F
            if op == 8:
                raise Closed("close frame")
            if op in (9, 10):
                continue
            message += payload
            if b0 & 0x80:
                return message.decode()


def targets(port):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=5) as r:
        return json.load(r)


class Page:
    """The first page target whose URL starts with `prefix`, found within `deadline` seconds."""

    def __init__(self, port, prefix, deadline=60, poll=0.2):
        end = time.monotonic() + deadline
        target = None
        while target is None:
            try:
                target = next((t for t in targets(port)
                               if t.get("type") == "page" and t.get("url", "").startswith(prefix)), None)
            except OSError:
                pass
            if target is None:
                if time.monotonic() > end:
                    raise TimeoutError(f"no page target at {prefix} on port {port}")
                time.sleep(poll)
        self.ws = WebSocket(target["webSocketDebuggerUrl"], timeout=deadline)
        self.next_id = 0
        self.events = []

    def call(self, method, **params):
        self.next_id += 1
        mine = self.next_id
        self.ws.send(json.dumps({"id": mine, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == mine:
                if "error" in msg:
                    raise RuntimeError(f"{method}: {msg['error']}")
                return msg.get("result", {})
            if "method" in msg:
                self.events.append(msg)

    def evaluate(self, expression, await_promise=True, user_gesture=False):
        r = self.call("Runtime.evaluate", expression=expression, awaitPromise=await_promise,
                      returnByValue=True, userGesture=user_gesture)
        if "exceptionDetails" in r:
            raise RuntimeError(f"page threw: {r['exceptionDetails']}")
        return r["result"].get("value")

    def evaluate_settled(self, expression, deadline=30):
        """evaluate, asked again while a load replaces the document (and its context)."""
        end = time.monotonic() + deadline
        while True:
            try:
                return self.evaluate(expression)
            except RuntimeError as e:
                if "context" not in str(e) or time.monotonic() > end:
                    raise
