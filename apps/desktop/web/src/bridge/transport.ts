// The one link to the native side: a small QWebChannel client. The native bridge object
// has one slot that takes a call text and one signal that carries answer and event texts.
// Only texts cross; they are parsed as JSON by the wire, never evaluated.

export interface QtTransport {
  send(data: string): void;
  onmessage: ((message: { data: unknown }) => void) | null;
}

export interface Transport {
  send(text: string): void;
}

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

/** Connects to the native bridge object; resolves once its slot can be called. */
export function connectWebChannel(qt: QtTransport, onText: (text: string) => void): Promise<Transport> {
  return new Promise((resolve, reject) => {
    qt.onmessage = (message) => {
      const m = parse(message.data);
      if (!m) return;
      if (m.type === Msg.Response && m.id === 0) {
        const objects = (m.data ?? {}) as Record<string, ObjectInfo>;
        const names = Object.keys(objects);
        const name = names.includes(kPreferredObject) ? kPreferredObject : names[0];
        const info = name === undefined ? undefined : objects[name];
        const signal = own(info?.signals, new Set());
        const slot = own(info?.methods, new Set((info?.signals ?? []).map(([n]) => n)));
        if (name === undefined || !signal || !slot) {
          reject(new Error("native bridge object not found"));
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
            if (typeof text === "string") onText(text);
          } else if (n.type === Msg.PropertyUpdate) {
            qt.send(JSON.stringify({ type: Msg.Idle }));
          }
        };
        qt.send(JSON.stringify({ type: Msg.ConnectToSignal, object: name, signal: signalIndex }));
        qt.send(JSON.stringify({ type: Msg.Idle }));
        resolve({
          send: (text) =>
            qt.send(JSON.stringify({ type: Msg.InvokeMethod, object: name, method: slotIndex, args: [text], id: nextId++ })),
        });
      }
    };
    qt.send(JSON.stringify({ type: Msg.Init, id: 0 }));
  });
}

/** The shell's transport when the page runs inside it, else null. */
export function shellTransport(): QtTransport | null {
  const qt = (globalThis as { qt?: { webChannelTransport?: QtTransport } }).qt;
  return qt?.webChannelTransport ?? null;
}
