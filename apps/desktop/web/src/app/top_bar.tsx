// The bar above the main area: search, unread, activity, online colleagues, organisation and
// the assistant.
import { dragRegion } from "../bridge";
import { openPanel, setModal, setView, useSession } from "../state";
import { slots } from "./slots";
import { T } from "./texts";

const isMac = () => /Mac/.test(navigator.platform);
const countText = (n: number) => (n > 99 ? "99개 이상" : `${n}개`);

export function TopBar() {
  const unseen = useSession((s) => s.activityUnseen);
  const view = useSession((s) => s.view.kind);
  const panel = useSession((s) => s.panel?.kind ?? null);
  const live = useSession((s) => s.onlineDevices !== null);
  const meId = useSession((s) => s.me?.user.id);
  const online = useSession((s) =>
    Object.values(s.members).filter((m) => m.online && !m.is_disabled && !m.user.is_bot && m.user.id !== s.me?.user.id).length,
  );
  const Unread = slots.unreadButton;
  const Assistant = slots.assistantButton;
  const activityTitle = `${T.activityTitle}${unseen > 0 ? ` · 확인할 항목 ${countText(unseen)}` : ""} (⌘⇧A)`;
  return (
    <header className="top-bar" onMouseDown={dragRegion}>
      <button type="button" className="top-search" aria-label={T.search} onClick={() => setModal({ kind: "quickSwitcher" })}>
        <span className="top-search-text">{T.searchText}</span>
        <kbd>{isMac() ? "⌘" : "Ctrl+"}K</kbd>
      </button>
      <Unread />
      <button
        type="button"
        className={["top-activity", view === "activity" ? "active" : ""].join(" ").trim()}
        title={activityTitle}
        aria-label={unseen > 0 ? `${T.activity}, 확인할 항목 ${unseen}개` : T.activity}
        onClick={() => setView({ kind: view === "activity" ? "channel" : "activity" })}
      >
        {T.activity}
        {unseen > 0 && <span className="badge">{unseen > 99 ? "99+" : unseen}</span>}
      </button>
      <button type="button" className="top-online" title={T.onlineTitle} onClick={() => openPanel(panel === "online" ? null : { kind: "online" })}>
        <span className={["dot", live ? "live" : ""].join(" ").trim()} />
        {T.online}
        {live && meId && <span className="count">{online}</span>}
      </button>
      <button type="button" className="top-org" title={T.orgTitle} onClick={() => openPanel(panel === "org" ? null : { kind: "org" })}>
        {T.org}
      </button>
      <Assistant />
    </header>
  );
}
