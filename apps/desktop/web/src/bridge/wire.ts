// The call/answer/event wire between the page and the native core, one JSON object per text:
//   calls    {"id":N,"invoke":name,"args":{…}} or {"id":N,"invoke":name,"bytes":"<Base64>","headers":{…}}
//   answers  {"id":N,"ok":v} | {"id":N,"err":v} | {"id":N,"blob":"<one-time URL>"}
//   events   {"event":name,"payload":v}
//   channels {"__channel":"<id>"} as an argument; {"channel":"<id>","message":v} back.
// Payloads are data: parsed with JSON.parse, never evaluated or spliced into markup.
import { shellBridge, type NativeBridge } from "./transport";

export interface InvokeOptions {
  /** A raw request body, sent Base64-encoded (only "append_paste" takes one). */
  bytes?: Uint8Array;
  headers?: Record<string, string>;
}

/** A callback channel passed as a command argument; the native side answers through it. */
export class Channel<T = unknown> {
  id: string | null = null;
  onmessage: (message: T) => void;
  constructor(onmessage: (message: T) => void = () => undefined) {
    this.onmessage = onmessage;
  }
}

interface Pending {
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
  channels: string[];
}

type Listener = (payload: unknown) => void;

// Base64 through btoa in slices, so a 1 MiB piece does not overflow the argument list.
export function toBase64(bytes: Uint8Array): string {
  let text = "";
  const slice = 0x8000;
  for (let i = 0; i < bytes.length; i += slice) {
    text += String.fromCharCode(...bytes.subarray(i, i + slice));
  }
  return btoa(text);
}

function readRaw(url: string): Promise<ArrayBuffer> {
  return new Promise((resolve, reject) => {
    // The native side only ever hands out addresses of the page's own origin.
    let target: URL;
    try {
      target = new URL(url, location.href);
    } catch {
      reject(new Error("raw answer unavailable"));
      return;
    }
    if (target.origin !== location.origin) {
      reject(new Error("raw answer unavailable"));
      return;
    }
    const xhr = new XMLHttpRequest();
    xhr.open("GET", target.href);
    xhr.responseType = "arraybuffer";
    xhr.onload = () =>
      xhr.status >= 200 && xhr.status < 300 && xhr.response instanceof ArrayBuffer
        ? resolve(xhr.response)
        : reject(new Error("raw answer unavailable"));
    xhr.onerror = () => reject(new Error("raw answer unavailable"));
    xhr.send();
  });
}

export class Wire {
  private nextId = 1;
  private nextChannel = 1;
  private readonly pending = new Map<number, Pending>();
  private readonly channels = new Map<string, Channel>();
  private readonly listeners = new Map<string, Set<Listener>>();
  private readonly bridge: NativeBridge | null;

  constructor(bridge: NativeBridge | null) {
    this.bridge = bridge;
    bridge?.onMessage((text) => this.receive(text));
  }

  invoke<T = unknown>(name: string, args?: Record<string, unknown>, options?: InvokeOptions): Promise<T> {
    const id = this.nextId++;
    const channels: string[] = [];
    let text: string;
    if (options?.bytes) {
      text = JSON.stringify({ id, invoke: name, bytes: toBase64(options.bytes), headers: options.headers ?? {} });
    } else {
      text = JSON.stringify({ id, invoke: name, args: args ?? {} }, (_key, value: unknown) => {
        if (value instanceof Channel) {
          const channelId = `${this.nextChannel++}`;
          value.id = channelId;
          this.channels.set(channelId, value);
          channels.push(channelId);
          return { __channel: channelId };
        }
        return value;
      });
    }
    return new Promise<T>((resolve, reject) => {
      if (!this.bridge) {
        for (const c of channels) this.channels.delete(c);
        reject(new Error("native bridge unavailable"));
        return;
      }
      this.pending.set(id, { resolve: resolve as (v: unknown) => void, reject, channels });
      this.bridge.send(text);
    });
  }

  /** Subscribes to a named native event; returns the unsubscribe function. */
  listen(name: string, listener: Listener): () => void {
    let set = this.listeners.get(name);
    if (!set) {
      set = new Set();
      this.listeners.set(name, set);
    }
    set.add(listener);
    return () => {
      set.delete(listener);
    };
  }

  private settle(id: number, finish: (p: Pending) => void): void {
    const p = this.pending.get(id);
    if (!p) return;
    this.pending.delete(id);
    // A channel lives as long as its call: later messages on it are ignored.
    for (const c of p.channels) this.channels.delete(c);
    finish(p);
  }

  private receive(text: string): void {
    let m: unknown;
    try {
      m = JSON.parse(text);
    } catch {
      return;
    }
    if (!m || typeof m !== "object") return;
    const msg = m as Record<string, unknown>;
    if (typeof msg.id === "number") {
      const id = msg.id;
      if ("ok" in msg) this.settle(id, (p) => p.resolve(msg.ok));
      else if ("err" in msg) this.settle(id, (p) => p.reject(msg.err));
      else if (typeof msg.blob === "string") {
        const url = msg.blob;
        this.settle(id, (p) => readRaw(url).then(p.resolve, p.reject));
      }
      return;
    }
    if (typeof msg.event === "string") {
      for (const listener of [...(this.listeners.get(msg.event) ?? [])]) {
        try {
          listener(msg.payload);
        } catch (error) {
          console.error("event listener failed", msg.event, error);
        }
      }
      return;
    }
    if (typeof msg.channel === "string") {
      const channel = this.channels.get(msg.channel);
      if (channel) channel.onmessage(msg.message);
    }
  }
}

let shared: Wire | null = null;

/** The page's one wire, connected on first use. */
export function wire(): Wire {
  shared ??= new Wire(shellBridge());
  return shared;
}

/** Tests start each case on a fresh wire over the (fake) bridge installed then. */
export function resetWire(): void {
  shared = null;
}
