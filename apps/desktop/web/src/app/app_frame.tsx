// The signed-in application: sidebar, top bar, main view and side panel, with overlays. Each
// place waits for its own code, so the first use of a screen never blanks the frame.
import { createElement, useEffect } from "react";
import { useSession } from "../state";
import { ConnectionBanner } from "./connection_banner";
import { LazyPlace } from "./lazy_place";
import { ModalHost } from "./modal_host";
import { installShortcuts } from "./shortcuts";
import { panelSlot, slotPlaceholder, slots, viewSlot } from "./slots";
import { T } from "./texts";
import { TopBar } from "./top_bar";

function MainView() {
  const kind = useSession((s) => s.view.kind);
  const activeId = useSession((s) => s.activeId);
  const known = useSession((s) => (s.activeId ? s.activeId in s.channels : false));
  if (kind === "search") return <slots.searchView />;
  if (kind !== "channel") {
    return createElement(viewSlot(kind));
  }
  if (!activeId || !known) return <div className="empty-state">{T.pickChannel}</div>;
  return (
    <slots.voiceRoom channelId={activeId}>
      <slots.conversation channelId={activeId} />
    </slots.voiceRoom>
  );
}

function SidePanel() {
  const panel = useSession((s) => s.panel);
  const bound = useSession((s) => !s.panel?.channelId || s.panel.channelId in s.channels);
  if (!panel || !bound) return null;
  return (
    <aside className="side-panel">
      <LazyPlace>{createElement(panelSlot(panel.kind), { panel })}</LazyPlace>
    </aside>
  );
}

export function AppFrame() {
  const withPanel = useSession((s) => s.panel !== null);
  useEffect(() => installShortcuts(), []);
  return (
    <div className="app-frame">
      <div className={["shell", withPanel ? "with-panel" : ""].join(" ").trim()}>
        <LazyPlace fallback={slotPlaceholder("sidebar")}>
          <slots.sidebar />
        </LazyPlace>
        <LazyPlace fallback={null}>
          <slots.voiceStatus />
        </LazyPlace>
        <TopBar />
        <main className="main">
          <ConnectionBanner />
          <LazyPlace fallback={null}>
            <slots.notificationBanner />
          </LazyPlace>
          <LazyPlace>
            <MainView />
          </LazyPlace>
        </main>
        <SidePanel />
      </div>
      <LazyPlace fallback={null}>
        <slots.callPrompt />
      </LazyPlace>
      <ModalHost />
      <LazyPlace fallback={null}>
        <slots.fileSendDialog />
        <slots.transferList />
      </LazyPlace>
    </div>
  );
}
