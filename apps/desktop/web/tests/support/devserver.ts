// The dev server's own test fixture (built by `npm run build` in tools/devserver) for browser
// tests whose "api_call" requests it answers through its sealed test client.
export interface DevClient {
  sealed(method: string, path: string, body?: unknown): Promise<{ status: number; json: unknown }>;
}
export interface DevSignedIn {
  fx: { control(method: string, path: string, body?: unknown): Promise<unknown>; stop(): Promise<void> };
  admin: DevClient;
  jiwoo: DevClient;
}
const fixture = new URL("../../../../../tools/devserver/dist/test/support/fixture.js", import.meta.url).href;
export const { startSignedIn } = (await import(/* @vite-ignore */ fixture)) as { startSignedIn: () => Promise<DevSignedIn> };

export interface RestArgs {
  method: string;
  path: string;
  query: Record<string, unknown> | null;
  body: unknown;
}

/** What the fake native side answers for one "api_call", as the dev server answered it for `who`. */
export function devAnswer(who: DevClient): (args: RestArgs) => Promise<unknown> {
  return async (args) => {
    const query = args.query ? `?${new URLSearchParams(Object.entries(args.query).map(([k, v]) => [k, String(v)]))}` : "";
    const a = await who.sealed(args.method, `${args.path}${query}`, args.body ?? undefined);
    return a.status < 300 ? { ok: a.json ?? null } : { err: a.json ?? { code: "http", message: String(a.status) } };
  };
}
