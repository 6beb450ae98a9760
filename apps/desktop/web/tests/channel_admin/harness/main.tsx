// Mounts the administration dialogs and the member panel over the recorded ready snapshot,
// with the scripted native side, for the browser tests. The test drives it through
// `window.__admin` and `window.__fake`.
import "../../../src/styles/app.css";
import { createElement } from "react";
import { createRoot } from "react-dom/client";
import { createFakeNative } from "../../../src/bridge/fake";
import { ModalHost } from "../../../src/app/modal_host";
import { panelSlot } from "../../../src/app/slots";
import { getState, openPanel, sessionStore, setModal, useSession, type SessionState } from "../../../src/state";
import { AppsTab, moveCategory } from "../../../src/features/admin";
import { baseState } from "../../support/state_fixture";
import { pickerBench } from "./picker_bench";

const fake = createFakeNative().install(window);
sessionStore.setState(baseState(), true);

Object.assign(window, {
  __fake: fake,
  __admin: {
    setModal,
    openPanel,
    moveCategory,
    patch: (over: Partial<SessionState>) => sessionStore.setState(over),
    state: () => getState(),
    pickerBench,
  },
});

function Panel() {
  const panel = useSession((s) => s.panel);
  return panel ? createElement(panelSlot(panel.kind), { panel }) : null;
}

createRoot(document.getElementById("root") as HTMLElement).render(
  <>
    {/* The organisation dialog that hosts the apps tab is another screen's; ?apps shows the tab alone. */}
    {location.search.includes("apps") && <AppsTab />}
    <Panel />
    <ModalHost />
  </>,
);
