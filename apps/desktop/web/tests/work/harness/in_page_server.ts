// The dev server's work routes, run inside the page on the fake native side; the state is
// kept in local storage, so a reload as another user sees the same documents.
import type { FakeNative } from "../../../src/bridge/fake";
import { WorkServer, workSeed, type WorkState } from "../../../../../../tools/devserver/src/work/work_server";

const kKey = "work.state";
const U = (n: number) => `5f0e3c2a-8b41-4d7e-9a10-00000000000${n}`;

export function installServer(fake: FakeNative, params: URLSearchParams): void {
  if (params.get("reset") === "1") localStorage.removeItem(kKey);
  const saved = (): WorkState | null => {
    try {
      const text = localStorage.getItem(kKey);
      return text ? (JSON.parse(text) as WorkState) : null;
    } catch {
      return null;
    }
  };
  const state = saved();
  const server = new WorkServer(state ?? workSeed(Number(params.get("bench") ?? 0)), () => undefined, (s) => localStorage.setItem(kKey, JSON.stringify(s)));
  const me = U(Number(params.get("me") ?? 1));
  fake.answer("api_call", (call) => {
    const { method, path, query, body } = call.args as { method: string; path: string; query: Record<string, unknown> | null; body: Record<string, unknown> | null };
    const answer = server.handle(method, path, query ?? {}, body, me);
    return answer.err ? { err: { code: answer.err.code, message: answer.err.message } } : { ok: answer.ok ?? null };
  });
  fake.answer("mobile_document_scan", { err: "Command mobile_document_scan not found" });
  (window as unknown as { __failNextJob: () => void }).__failNextJob = () => server.failNextJob();
}
