// Mounts one work screen of the real interface on the fake native side, signed in as a
// member of the ready snapshot (?me=N, the first by default), with the in-page server of
// ./server.ts: ?view=calendar|tasks|approvals|notices|library or ?panel=ai[&me=2][&bench=2000]
import { createElement, StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { createFakeNative } from "../../../src/bridge/fake";
import ready from "../../data/ready.json";
import { installServer } from "./in_page_server";
import "../../../src/styles/app.css";

const params = new URLSearchParams(location.search);
const fake = createFakeNative().install(window);
installServer(fake, params);
(window as unknown as { __qzFake: unknown }).__qzFake = fake;

async function start(): Promise<void> {
  const [{ applyEvent, sessionStore, startSession }, { panelSlot, viewSlot }, { ToastHost }] = await Promise.all([
    import("../../../src/state"),
    import("../../../src/app/slots"),
    import("../../../src/ui"),
    import("../../../src/features/install"),
    import("../../../src/features/install_frame"),
  ]);
  const who = Number(params.get("me") ?? 1);
  const member = ready.members[who - 1] ?? ready.members[0];
  const me = { ...ready.me, user: member?.user ?? ready.me.user } as Parameters<typeof startSession>[1];
  startSession("https://127.0.0.1:8443", me);
  applyEvent({ t: "ready", d: { ...ready, me } });
  sessionStore.setState({ approvalsEnabled: true });

  const view = params.get("view") ?? "calendar";
  const panel = params.get("panel");
  const screen = panel ? createElement(panelSlot(panel), { panel: { kind: panel } }) : createElement(viewSlot(view));
  createRoot(document.getElementById("root") as HTMLElement).render(
    <StrictMode>
      <main className="main" style={{ height: "100vh" }}>{screen}</main>
      <ToastHost />
    </StrictMode>,
  );
}
void start();
