import { describe, expect, it } from "vitest";
// The transport is the bridge folder's own inside; its test reaches it directly.
import { webChannelBridge, type QtTransport } from "../../src/bridge/transport";

class FakeTransport implements QtTransport {
  sent: Record<string, unknown>[] = [];
  onmessage: ((message: { data: unknown }) => void) | null = null;
  send(data: string) {
    this.sent.push(JSON.parse(data) as Record<string, unknown>);
  }
  deliver(message: unknown) {
    this.onmessage?.({ data: JSON.stringify(message) });
  }
}

const kObjects = {
  other: { methods: [["call", 9]], signals: [["message", 8]] },
  bridge: {
    methods: [["destroyed", 0], ["deleteLater", 1], ["message", 5], ["call", 6], ["call(QString,QString)", 6]],
    signals: [["destroyed", 0], ["objectNameChanged", 2], ["message", 5]],
  },
};

describe("web channel bridge", () => {
  it("finds the bridge object's own slot and signal, queues early calls, hears only its signal", () => {
    const qt = new FakeTransport();
    const bridge = webChannelBridge(qt);
    const heard: string[] = [];
    bridge.onMessage((text) => heard.push(text));
    bridge.send('{"id":1}');
    expect(qt.sent).toEqual([{ type: 3, id: 0 }]);

    qt.deliver({ type: 10, id: 0, data: kObjects });
    expect(qt.sent.slice(1)).toEqual([
      { type: 7, object: "bridge", signal: 5 },
      { type: 4 },
      { type: 6, object: "bridge", method: 6, args: ['{"id":1}'], id: 1 },
    ]);
    bridge.send('{"id":2}');
    expect(qt.sent.at(-1)).toEqual({ type: 6, object: "bridge", method: 6, args: ['{"id":2}'], id: 2 });

    qt.deliver({ type: 1, object: "bridge", signal: 5, args: ['{"id":1,"ok":null}'] });
    qt.deliver({ type: 1, object: "other", signal: 5, args: ["foreign"] });
    qt.deliver({ type: 1, object: "bridge", signal: 5, args: [{ not: "text" }] });
    qt.onmessage?.({ data: "not json" });
    expect(heard).toEqual(['{"id":1,"ok":null}']);

    qt.deliver({ type: 2 });
    expect(qt.sent.at(-1)).toEqual({ type: 4 });
  });

  it("without a bridge object nothing is sent", () => {
    const qt = new FakeTransport();
    const bridge = webChannelBridge(qt);
    bridge.send("early");
    qt.deliver({ type: 10, id: 0, data: { bare: { methods: [["deleteLater", 1]], signals: [["destroyed", 0]] } } });
    bridge.send("late");
    expect(qt.sent).toEqual([{ type: 3, id: 0 }]);
  });
});
