// Mounts the main view (search, saved, scheduled) and the dialogs over the recorded ready
// snapshot, with the scripted native side, for the browser tests. The test drives it through
// `window.__app` and `window.__fake`.
import "../../../src/styles/app.css";
import "../../../src/features/install";
import "../../../src/features/install_frame";
import { createElement } from "react";
import { createRoot } from "react-dom/client";
import { createFakeNative } from "../../../src/bridge/fake";
import { ModalHost } from "../../../src/app/modal_host";
import { slots, viewSlot } from "../../../src/app/slots";
import { applyEvent, getState, sessionStore, setModal, setView, useSession, type SessionState } from "../../../src/state";
import { baseState } from "../../support/state_fixture";

const fake = createFakeNative().install(window);
sessionStore.setState(baseState(), true);

Object.assign(window, {
  __fake: fake,
  __app: { setModal, setView, applyEvent, patch: (over: Partial<SessionState>) => sessionStore.setState(over), state: () => getState() },
});

function Main() {
  const kind = useSession((s) => s.view.kind);
  if (kind === "search") return <slots.searchView />;
  return kind === "channel" ? null : createElement(viewSlot(kind));
}

createRoot(document.getElementById("root") as HTMLElement).render(
  <>
    <main className="main" style={{ height: "100vh" }}>
      <Main />
    </main>
    <ModalHost />
  </>,
);
