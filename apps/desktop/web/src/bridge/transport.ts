// The one link to the native side. The shell injects, into the top-level document of the app
// origin only, a frozen `window.__QZ_BRIDGE__` over its web channel: `send(text)` hands a
// call text to the native bridge object (adding this launch's token), `onMessage` hears the
// answer, event and channel texts. Only texts cross; the wire parses them as JSON.

export interface NativeBridge {
  send(text: string): void;
  onMessage(listener: (text: string) => void): () => void;
}

export const kBridgeGlobal = "__QZ_BRIDGE__";

/** The shell's bridge when the page runs inside it, else null. */
export function shellBridge(): NativeBridge | null {
  const bridge = (globalThis as Record<string, unknown>)[kBridgeGlobal] as Partial<NativeBridge> | undefined;
  return bridge && typeof bridge.send === "function" && typeof bridge.onMessage === "function" ? (bridge as NativeBridge) : null;
}
