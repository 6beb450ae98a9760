// The signed-in application: sidebar, top bar, main view and side panel, with overlays.
import { createElement, useEffect } from "react";
import { useSession } from "../state";
import { ConnectionBanner } from "./connection_banner";
import { ModalHost } from "./modal_host";
import { installShortcuts } from "./shortcuts";
import { panelSlot, slots, viewSlot } from "./slots";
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
  return <slots.conversation channelId={activeId} />;
}

function SidePanel() {
  const panel = useSession((s) => s.panel);
  const bound = useSession((s) => !s.panel?.channelId || s.panel.channelId in s.channels);
  if (!panel || !bound) return null;
  return <aside className="side-panel">{createElement(panelSlot(panel.kind), { panel })}</aside>;
}

export function AppFrame() {
  const withPanel = useSession((s) => s.panel !== null);
  useEffect(() => installShortcuts(), []);
  return (
    <div className="app-frame">
      <div className={["shell", withPanel ? "with-panel" : ""].join(" ").trim()}>
        <slots.sidebar />
        <TopBar />
        <main className="main">
          <ConnectionBanner />
          <slots.notificationBanner />
          <MainView />
        </main>
        <SidePanel />
      </div>
      <slots.callPrompt />
      <ModalHost />
      <slots.fileSendDialog />
      <slots.transferList />
    </div>
  );
}
