// The scripted stand-in for the native side that every web test uses. It speaks the same
// web-channel protocol as the shell's bridge object, so the real transport and wire run on
// top of it: a module in Vitest, a bundled init script in the browser tests.
import type { QtTransport } from "./transport";

export interface FakeCall {
  id: number;
  name: string;
  args: Record<string, unknown>;
  bytes?: Uint8Array;
  headers?: Record<string, string>;
}

export interface FakeAnswer {
  ok?: unknown;
  /** Rejection value: a {code,message} record or a text. */
  err?: unknown;
  /** A raw-byte answer, handed over as a one-time address. */
  raw?: Uint8Array;
  delayMs?: number;
  /** Held until `release` is called for the command. */
  held?: boolean;
}

type Rule = FakeAnswer | ((call: FakeCall) => FakeAnswer);

const kObject = "bridge";
const kSignal = 5;
const kSlot = 6;

function fromBase64(text: string): Uint8Array {
  const bin = atob(text);
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

export class FakeNative {
  readonly calls: FakeCall[] = [];
  private readonly rules = new Map<string, Rule>();
  private readonly held: { call: FakeCall; answer: FakeAnswer }[] = [];
  private connected = false;
  private readonly backlog: string[] = [];

  readonly transport: QtTransport;

  constructor() {
    this.transport = { send: (data: string) => this.fromPage(data), onmessage: null };
    this.answer("plugin:window|is_maximized", { ok: false });
  }

  /** Puts the fake where the page looks for the shell's transport. */
  install(target: object = globalThis): this {
    (target as { qt?: unknown }).qt = { webChannelTransport: this.transport };
    return this;
  }

  answer(name: string, rule: Rule): this {
    this.rules.set(name, rule);
    return this;
  }

  callsOf(name: string): FakeCall[] {
    return this.calls.filter((c) => c.name === name);
  }

  /** Answers held calls (all, or those of one command); optionally with another answer. */
  release(name?: string, answer?: FakeAnswer): number {
    let n = 0;
    for (let i = 0; i < this.held.length; ) {
      const h = this.held[i];
      if (h && (name === undefined || h.call.name === name)) {
        this.held.splice(i, 1);
        this.finish(h.call, answer ?? { ...h.answer, held: false });
        n++;
      } else i++;
    }
    return n;
  }

  emit(event: string, payload?: unknown): void {
    this.toPage(JSON.stringify({ event, payload: payload ?? null }));
  }

  /** Sends a message on the callback channel passed as `key` in the last call of `name`. */
  channelMessage(name: string, key: string, message: unknown): void {
    const call = this.callsOf(name).at(-1);
    const ref = call?.args[key] as { __channel?: string } | undefined;
    if (!ref?.__channel) throw new Error(`no channel ${key} in ${name}`);
    this.toPage(JSON.stringify({ channel: ref.__channel, message }));
  }

  private toPage(text: string): void {
    if (!this.connected) {
      this.backlog.push(text);
      return;
    }
    this.signal(text);
  }

  private signal(text: string): void {
    const msg = JSON.stringify({ type: 1, object: kObject, signal: kSignal, args: [text] });
    queueMicrotask(() => this.transport.onmessage?.({ data: msg }));
  }

  private fromPage(data: string): void {
    const m = JSON.parse(data) as { type: number; id?: number; method?: number; args?: unknown[]; signal?: number };
    if (m.type === 3) {
      const info = {
        [kObject]: {
          methods: [["deleteLater", 0], ["destroyed", 1], ["objectNameChanged", 2], ["message", kSignal], ["call", kSlot], ["call(QString)", kSlot]],
          signals: [["destroyed", 1], ["objectNameChanged", 2], ["message", kSignal]],
          properties: [[0, "objectName", [1, 2], kObject]],
          enums: {},
        },
      };
      queueMicrotask(() => this.transport.onmessage?.({ data: JSON.stringify({ type: 10, id: 0, data: info }) }));
    } else if (m.type === 7 && m.signal === kSignal) {
      this.connected = true;
      for (const text of this.backlog.splice(0)) this.signal(text);
    } else if (m.type === 6 && m.method === kSlot && typeof m.args?.[0] === "string") {
      this.onCall(m.args[0]);
    }
  }

  private onCall(text: string): void {
    const m = JSON.parse(text) as { id: number; invoke: string; args?: Record<string, unknown>; bytes?: string; headers?: Record<string, string> };
    const call: FakeCall = { id: m.id, name: m.invoke, args: m.args ?? {} };
    if (typeof m.bytes === "string") {
      call.bytes = fromBase64(m.bytes);
      call.headers = m.headers ?? {};
    }
    this.calls.push(call);
    const rule = this.rules.get(call.name);
    const answer = typeof rule === "function" ? rule(call) : (rule ?? { ok: null });
    if (answer.held) {
      this.held.push({ call, answer });
      return;
    }
    if (answer.delayMs) setTimeout(() => this.finish(call, answer), answer.delayMs);
    else this.finish(call, answer);
  }

  private finish(call: FakeCall, answer: FakeAnswer): void {
    if (answer.held) {
      this.held.push({ call, answer });
      return;
    }
    if (answer.raw) {
      const url = URL.createObjectURL(new Blob([answer.raw as BlobPart]));
      this.toPage(JSON.stringify({ id: call.id, blob: url }));
    } else if ("err" in answer) {
      this.toPage(JSON.stringify({ id: call.id, err: answer.err }));
    } else {
      this.toPage(JSON.stringify({ id: call.id, ok: answer.ok ?? null }));
    }
  }
}

export function createFakeNative(): FakeNative {
  return new FakeNative();
}
