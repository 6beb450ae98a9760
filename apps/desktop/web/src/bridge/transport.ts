// The one link to the native side. The shell gives the top-level document of the app origin a
// web-channel transport (`window.qt.webChannelTransport`, wrapped so every call carries this
// launch's token); a small web-channel client on it finds the native bridge object, whose one
// slot takes a call text and whose one signal carries answer, event and channel texts. Only
// texts cross; the wire parses them as JSON, never evaluates them. Tests put a scripted
// `window.__QZ_BRIDGE__` (send/onMessage) in its place.

export interface NativeBridge {
  send(text: string): void;
  onMessage(listener: (text: string) => void): () => void;
}

export interface QtTransport {
  send(data: string): void;
  onmessage: ((message: { data: unknown }) => void) | null;
}

export const kBridgeGlobal = "__QZ_BRIDGE__";

const enum Msg {
  Signal = 1,
  PropertyUpdate = 2,
  Init = 3,
  Idle = 4,
  InvokeMethod = 6,
  ConnectToSignal = 7,
  Response = 10,
}

interface ObjectInfo {
  methods?: [string, number][];
  signals?: [string, number][];
}

// Members every QObject publishes; the bridge's own slot and signal are the others.
const kInherited = new Set(["deleteLater", "destroyed", "objectNameChanged", "_q_reregisterTimers"]);
const kPreferredObject = "bridge";

function parse(data: unknown): Record<string, unknown> | null {
  try {
    const value: unknown = typeof data === "string" ? JSON.parse(data) : data;
    return value && typeof value === "object" ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

function own(list: [string, number][] | undefined, skip: Set<string>): [string, number] | undefined {
  return (list ?? []).find(([name]) => !name.includes("(") && !kInherited.has(name) && !skip.has(name));
}

/**
 * A bridge over the shell's web channel. Calls made before the channel answered its init are
 * queued and sent once the bridge object is known; without one they stay unanswered.
 */
export function webChannelBridge(qt: QtTransport): NativeBridge {
  const listeners = new Set<(text: string) => void>();
  let queue: string[] | null = [];
  let send: ((text: string) => void) | null = null;
  qt.onmessage = (message) => {
    const m = parse(message.data);
    if (!m || m.type !== Msg.Response || m.id !== 0) return;
    const objects = (m.data ?? {}) as Record<string, ObjectInfo>;
    const names = Object.keys(objects);
    const name = names.includes(kPreferredObject) ? kPreferredObject : names[0];
    const info = name === undefined ? undefined : objects[name];
    const signal = own(info?.signals, new Set());
    const slot = own(info?.methods, new Set((info?.signals ?? []).map(([n]) => n)));
    if (name === undefined || !signal || !slot) {
      console.error("native bridge object not found");
      queue = null;
      return;
    }
    const [, signalIndex] = signal;
    const [, slotIndex] = slot;
    let nextId = 1;
    qt.onmessage = (next) => {
      const n = parse(next.data);
      if (!n) return;
      if (n.type === Msg.Signal && n.object === name && n.signal === signalIndex) {
        const [text] = Array.isArray(n.args) ? n.args : [];
        if (typeof text === "string") for (const listener of listeners) listener(text);
      } else if (n.type === Msg.PropertyUpdate) {
        qt.send(JSON.stringify({ type: Msg.Idle }));
      }
    };
    qt.send(JSON.stringify({ type: Msg.ConnectToSignal, object: name, signal: signalIndex }));
    qt.send(JSON.stringify({ type: Msg.Idle }));
    send = (text) =>
      qt.send(JSON.stringify({ type: Msg.InvokeMethod, object: name, method: slotIndex, args: [text], id: nextId++ }));
    for (const text of queue ?? []) send(text);
    queue = null;
  };
  qt.send(JSON.stringify({ type: Msg.Init, id: 0 }));
  return {
    send(text) {
      if (send) send(text);
      else queue?.push(text);
    },
    onMessage(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

let channelBridge: { qt: QtTransport; bridge: NativeBridge } | null = null;

/** The shell's bridge when the page runs inside it, else null. */
export function shellBridge(): NativeBridge | null {
  const scripted = (globalThis as Record<string, unknown>)[kBridgeGlobal] as Partial<NativeBridge> | undefined;
  if (scripted && typeof scripted.send === "function" && typeof scripted.onMessage === "function") {
    return scripted as NativeBridge;
  }
  const qt = (globalThis as { qt?: { webChannelTransport?: QtTransport } }).qt?.webChannelTransport;
  if (!qt) return null;
  // One client per transport: the channel's init is answered once.
  if (channelBridge?.qt !== qt) channelBridge = { qt, bridge: webChannelBridge(qt) };
  return channelBridge.bridge;
}
