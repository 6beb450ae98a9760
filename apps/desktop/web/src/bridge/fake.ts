// The scripted stand-in for the native side that every web test uses. It takes the place of
// the shell's `window.__QZ_BRIDGE__`, so the real wire runs on top of it: a module in Vitest,
// a bundled init script in the browser tests.
import { kBridgeGlobal, type NativeBridge } from "./transport";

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

/** A rule may answer later (a promise), e.g. after asking a real server. */
type Rule = FakeAnswer | ((call: FakeCall) => FakeAnswer | Promise<FakeAnswer>);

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
  private readonly listeners = new Set<(text: string) => void>();

  readonly bridge: NativeBridge = {
    send: (text) => this.onCall(text),
    onMessage: (listener) => {
      this.listeners.add(listener);
      return () => this.listeners.delete(listener);
    },
  };

  constructor() {
    this.answer("plugin:window|is_maximized", { ok: false });
  }

  /** Puts the fake where the page looks for the shell's bridge. */
  install(target: object = globalThis): this {
    (target as Record<string, unknown>)[kBridgeGlobal] = this.bridge;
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

  // Like the shell, answers arrive later, never inside the call.
  private toPage(text: string): void {
    queueMicrotask(() => {
      for (const listener of [...this.listeners]) listener(text);
    });
  }

  private onCall(text: string): void {
    const m = JSON.parse(text) as { id: number; invoke: string; args?: Record<string, unknown>; bytes?: string; headers?: Record<string, string> };
    const call: FakeCall = { id: m.id, name: m.invoke, args: m.args ?? {} };
    if (typeof m.bytes === "string") {
      call.bytes = fromBase64(m.bytes);
      call.headers = m.headers ?? {};
    }
    this.calls.push(call);
    // A server request may be answered by its method and path ("api_call GET /version").
    const rest = call.name === "api_call" ? this.rules.get(`api_call ${String(call.args.method)} ${String(call.args.path)}`) : undefined;
    const rule = rest ?? this.rules.get(call.name);
    const answer = typeof rule === "function" ? rule(call) : (rule ?? { ok: null });
    if (answer instanceof Promise) {
      answer.then(
        (a) => this.finish(call, a),
        (e: unknown) => this.finish(call, { err: String(e) }),
      );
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
