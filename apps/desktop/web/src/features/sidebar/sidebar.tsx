// The sidebar: navigation, the placed sections with their menus, channel rows and the user panel.
import { createContext, memo, useCallback, useContext, useMemo, useRef, useState, type MouseEvent, type PointerEvent } from "react";
import { useStore } from "zustand";
import { useShallow } from "zustand/react/shallow";
import "./sidebar.css";
import { slots } from "../../app/slots";
import {
  getState,
  hasAnyPermission,
  hasPermission,
  hiddenDmStore,
  isObject,
  navBadgeStore,
  readJson,
  select,
  setModal,
  setView,
  StorageKeys,
  useSession,
  writeJson,
  type Channel,
  type ReadState,
  type SessionState,
} from "../../state";
import { Avatar, Menu, presenceOf, useNow, type MenuItem } from "../../ui";
import { moveCategory } from "../admin";
import { openVoiceChannel } from "../voice";
import { deleteSection, sidebarNow } from "./actions";
import { channelMenuItems } from "./channel_menu";
import { useRowDrag } from "./drag";
import { badgeText, classificationOf, statusEmoji, leadsAUnit, placementOf, rowName, rowUnread, unitsFor } from "./model";
import type { PlacedSection } from "./placement";
import { T } from "./texts";

/** Time-based folders move on their own; the placement is recomputed at this interval. */
export const kReevaluateMs = 600_000;

type Anchor = { x: number; y: number };

interface RowDrag {
  onPointerDown: (e: PointerEvent, channelId: string) => void;
  takeClick: () => boolean;
}
const RowDragContext = createContext<RowDrag>({ onPointerDown: () => undefined, takeClick: () => false });

function useCollapsed(): [Record<string, boolean>, (id: string, on: boolean) => void] {
  const [map, setMap] = useState<Record<string, boolean>>(() => {
    const stored = readJson(StorageKeys.sidebarCollapsed, isObject, {});
    return Object.fromEntries(Object.entries(stored).filter(([, v]) => typeof v === "boolean")) as Record<string, boolean>;
  });
  const set = useCallback(
    (id: string, on: boolean) =>
      setMap((old) => {
        const next = { ...old, [id]: on };
        writeJson(StorageKeys.sidebarCollapsed, next);
        return next;
      }),
    [],
  );
  return [map, set];
}

export function Sidebar() {
  const channels = useSession((st) => st.channels);
  const reads = useSession((st) => st.reads);
  const folders = useSession((st) => st.folders);
  const sections = useSession((st) => st.sections);
  const cats = useSession((st) => st.categories);
  const activeId = useSession((st) => st.activeId);
  const me = useSession((st) => st.me);
  const orgUnits = useSession((st) => st.orgUnits);
  const members = useSession((st) => st.members);
  const hidden = useStore(hiddenDmStore, (h) => h.hidden);
  const tick = useNow(kReevaluateMs);
  // Presence and status ends are shown to the minute.
  const minute = useNow(60_000);
  const meId = me?.user.id;
  const units = useMemo(() => unitsFor(orgUnits, members, meId), [orgUnits, members, meId]);
  const classification = useMemo(
    () => classificationOf({ channels, folders }, sidebarNow()),
    // The periodic tick re-evaluates time-based folders.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [channels, folders, tick],
  );
  const placement = useMemo(
    () => placementOf({ channels, reads, sections, categories: cats, activeId, me }, hidden, units, classification),
    [channels, reads, sections, cats, activeId, me, hidden, units, classification],
  );
  const [reuse] = useState(sectionReuser);
  const drawn = useMemo(() => reuse(placement.sections), [reuse, placement]);
  const [collapsed, setCollapsed] = useCollapsed();
  const scrollRef = useRef<HTMLDivElement>(null);
  const scroller = useCallback(() => scrollRef.current, []);
  const { drag, onPointerDown, takeClick } = useRowDrag(scroller);
  const rowDrag = useMemo(() => ({ onPointerDown, takeClick }), [onPointerDown, takeClick]);
  const [menu, setMenu] = useState<{ at: Anchor; items: MenuItem[] } | null>(null);
  const openMenu = useCallback((e: MouseEvent, items: MenuItem[]) => {
    e.preventDefault();
    e.stopPropagation();
    if (items.length) setMenu({ at: { x: e.clientX, y: e.clientY }, items });
  }, []);
  const openSectionMenu = useCallback((e: MouseEvent, sec: PlacedSection) => openMenu(e, menuFor(sec)), [openMenu]);
  return (
    <nav className={["sidebar", drag && "dragging"].filter(Boolean).join(" ")} aria-label="사이드바">
      <RowDragContext.Provider value={rowDrag}>
      <div className="sidebar-scroll" ref={scrollRef}>
        <NavEntries />
        {drawn.map((sec) => (
          <SectionBlock
            key={sec.id}
            section={sec}
            collapsed={collapsed[sec.id] ?? (!!sec.compact && sec.folder !== "frequent")}
            now={minute}
            onToggle={setCollapsed}
            hasMenu={menuFor(sec).length > 0}
            onMenu={openSectionMenu}
            onRowMenu={openMenu}
          />
        ))}
        {placement.autoOn && (
          <button type="button" className="channel-row nav bulk" onClick={() => setModal({ kind: "channelBulk" })}>
            <span className="row-name">{T.bulk}</span>
          </button>
        )}
      </div>
      </RowDragContext.Provider>
      {drag && channels[drag.channelId] && (
        <div className="drag-ghost" style={{ left: drag.x + 8, top: drag.y + 8 }}>
          {rowName(channels[drag.channelId] as Channel, meId)}
        </div>
      )}
      <slots.userPanel />
      {menu && <Menu anchor={menu.at} items={menu.items} onClose={() => setMenu(null)} />}
    </nav>
  );
}

const sameSection = (a: PlacedSection, b: PlacedSection) =>
  a.id === b.id && a.title === b.title && a.kind === b.kind && a.compact === b.compact && a.refId === b.refId && a.folder === b.folder &&
  a.channels.length === b.channels.length && a.channels.every((id, i) => b.channels[i] === id);

/** Hands back each new section as its previous object when nothing in it changed. */
export function sectionReuser(): (next: PlacedSection[]) => PlacedSection[] {
  let old = new Map<string, PlacedSection>();
  return (next) => {
    const out = next.map((n) => {
      const p = old.get(n.id);
      return p && sameSection(p, n) ? p : n;
    });
    old = new Map(out.map((p) => [p.id, p]));
    return out;
  };
}

function menuFor(sec: PlacedSection): MenuItem[] {
  const s = getState();
  const meId = s.me?.user.id;
  return sectionMenu(sec, s.categories.findIndex((c) => c.id === sec.refId), s.categories.length, !!meId && leadsAUnit(s.orgUnits, meId));
}

function sectionMenu(sec: PlacedSection, catIndex: number, catCount: number, leader: boolean): MenuItem[] {
  const s = getState();
  const perms = s.me?.permissions;
  const manage = hasPermission(perms, "MANAGE_CHANNELS");
  const browse: MenuItem = { label: T.browse, onClick: () => setModal({ kind: "channelBrowser" }) };
  switch (sec.kind) {
    case "user":
      return [
        { label: T.rename, onClick: () => setModal({ kind: "sidebarSection", sectionId: sec.refId }) },
        { label: T.deleteSection, danger: true, onClick: () => void deleteSection(sec.refId ?? "").catch((e: unknown) => console.error("section delete failed", e)) },
      ];
    case "unit": {
      const unit = s.orgUnits.find((u) => u.id === sec.refId);
      const may = manage || (!!unit && unit.leader_id === s.me?.user.id);
      const create = (channelKind: "text" | "voice") => () => setModal({ kind: "createChannel", channelKind, orgUnitId: sec.refId });
      return may ? [{ label: T.addChannel, onClick: create("text") }, { label: T.addVoice, onClick: create("voice") }, "sep", browse] : [browse];
    }
    case "category": {
      if (!manage) return [browse];
      const id = sec.refId ?? "";
      const create = (channelKind: "text" | "voice") => () => setModal({ kind: "createChannel", channelKind, categoryId: id });
      const move = (dir: -1 | 1) => () => void moveCategory(id, dir).catch((e: unknown) => console.error("category move failed", e));
      const items: MenuItem[] = [
        { label: T.createChannel, onClick: create("text") },
        { label: T.createVoice, onClick: create("voice") },
        "sep",
        { label: T.categorySettings, onClick: () => setModal({ kind: "category", categoryId: id }) },
        { label: T.permissionSettings, onClick: () => setModal({ kind: "category", categoryId: id, tab: "permissions" }) },
      ];
      if (catIndex > 0) items.push({ label: T.moveUp, onClick: move(-1) });
      if (catIndex < catCount - 1) items.push({ label: T.moveDown, onClick: move(1) });
      items.push("sep", { label: T.createCategory, onClick: () => setModal({ kind: "category" }) }, { label: T.deleteCategory, danger: true, onClick: () => setModal({ kind: "deleteCategory", categoryId: id }) });
      return items;
    }
    case "folder": {
      if (sec.folder !== "channels") return [];
      const items: MenuItem[] = [];
      if (hasAnyPermission(perms, "CREATE_CHANNELS", "CREATE_PRIVATE_CHANNELS")) items.push({ label: T.createChannel, onClick: () => setModal({ kind: "createChannel", channelKind: "text" }) });
      if (manage || leader) items.push({ label: T.createUnitGroup, onClick: () => setModal({ kind: "createChannel", channelKind: "text", teamChat: true }) });
      items.push(browse, { label: T.bulk, onClick: () => setModal({ kind: "channelBulk" }) }, "sep", { label: T.createSection, onClick: () => setModal({ kind: "sidebarSection" }) });
      if (manage) items.push({ label: T.createCategoryAll, onClick: () => setModal({ kind: "category" }) });
      return items;
    }
    case "dms":
      return hasPermission(perms, "START_DMS") ? [{ label: T.newMessage, onClick: () => setModal({ kind: "newDm" }) }] : [];
    case "voice":
      return hasAnyPermission(perms, "CREATE_CHANNELS", "CREATE_PRIVATE_VOICE") ? [{ label: T.createVoice, onClick: () => setModal({ kind: "createChannel", channelKind: "voice" }) }] : [];
    default:
      return [];
  }
}

interface SectionProps {
  section: PlacedSection;
  now: number;
  collapsed: boolean;
  onToggle: (id: string, collapsed: boolean) => void;
  hasMenu: boolean;
  onMenu: (e: MouseEvent, section: PlacedSection) => void;
  onRowMenu: (e: MouseEvent, items: MenuItem[]) => void;
}

const kNone: string[] = [];

// Drawn again only when its own channels, state or unread rows change; rows draw themselves.
const SectionBlock = memo(function SectionBlock({ section, collapsed, now, onToggle, hasMenu, onMenu, onRowMenu }: SectionProps) {
  const activeId = useSession((st) => st.activeId);
  // Unread rows matter only while collapsed: the count and the rows kept in view.
  const unreadRows = useSession(
    useShallow((st) =>
      collapsed
        ? section.channels.filter((id) => {
            const c = st.channels[id];
            return !!c && rowUnread(c, st.reads[id], st.voiceUnseen[id]?.length ?? 0).unread;
          })
        : kNone,
    ),
  );
  const rows = section.channels;
  const shown = collapsed ? rows.filter((id) => id === activeId || (!section.compact && unreadRows.includes(id))) : rows;
  const empty =
    section.kind === "user" ? T.userSectionEmpty : section.kind === "category" ? T.categoryEmpty : section.kind === "dms" ? T.dmEmpty : null;
  return (
    <section className={`sidebar-section kind-${section.kind}`} data-section={section.id}>
      <div className="section-header">
        <button type="button" className="section-toggle" aria-expanded={!collapsed} onClick={() => onToggle(section.id, !collapsed)}>
          <span className="chevron" aria-hidden="true">{collapsed ? "▸" : "▾"}</span>
          {section.kind === "unit" && <span className="section-icon" aria-hidden="true">🏢</span>}
          <span className="section-title">{section.title}</span>
          {section.compact && <span className="section-count">{rows.length}</span>}
          {collapsed && section.compact && unreadRows.length > 0 && (
            <span className="section-unread" title={T.unreadRows}>
              {unreadRows.length}
            </span>
          )}
        </button>
        {hasMenu && (
          <button type="button" className="section-menu" aria-label={section.title + T.menuSuffix} onClick={(e) => onMenu(e, section)}>
            ⋯
          </button>
        )}
      </div>
      {!collapsed && rows.length === 0 && empty && <div className="section-empty">{empty}</div>}
      {!collapsed && rows.length === 0 && section.folder === "channels" && (
        <button type="button" className="channel-row nav" onClick={() => setModal({ kind: "channelBrowser" })}>
          <span className="row-name">{T.joinChannels}</span>
        </button>
      )}
      {shown.map((id) => (
        <ChannelRow key={id} channelId={id} now={now} onMenu={onRowMenu} />
      ))}
    </section>
  );
});

type RowState = {
  c: Channel | undefined;
  read: ReadState | undefined;
  unseen: number;
  meId: string | undefined;
  active: boolean;
  voice: SessionState["voice"][string] | undefined;
  members: SessionState["members"] | null;
};

/**
 * A row's view of the store that hands back the same object while its fields are the same:
 * every row is asked on every store change, so the check must stay this cheap.
 */
function rowPicker(channelId: string): (st: SessionState) => RowState {
  let last: RowState | null = null;
  return (st) => {
    const c = st.channels[channelId];
    const read = st.reads[channelId];
    const unseen = st.voiceUnseen[channelId]?.length ?? 0;
    const meId = st.me?.user.id;
    const active = st.activeId === channelId && st.view.kind === "channel";
    const voice = st.voice[channelId];
    const members = c?.kind === "dm" ? st.members : null;
    const l = last;
    if (l && l.c === c && l.read === read && l.unseen === unseen && l.meId === meId && l.active === active && l.voice === voice && l.members === members) return l;
    return (last = { c, read, unseen, meId, active, voice, members });
  };
}

interface RowProps {
  channelId: string;
  now: number;
  onMenu: (e: MouseEvent, items: MenuItem[]) => void;
}

// Each row reads only its own records, so one new message redraws one row.
export const ChannelRow = memo(function ChannelRow({ channelId, now, onMenu }: RowProps) {
  const [pick] = useState(() => rowPicker(channelId));
  const { c, read, unseen, meId, active, voice, members } = useSession(pick);
  const rowDrag = useContext(RowDragContext);
  if (!c) return null;
  const inCall = Object.keys(voice ?? {}).length;
  const partner = c.kind === "dm" ? ((c.recipients ?? []).find((u) => u.id !== meId) ?? c.recipients?.[0]) : undefined;
  const partnerMember = partner ? members?.[partner.id] : undefined;
  const { unread, mentions } = rowUnread(c, read, unseen);
  const statusShown = statusEmoji(partnerMember, now);
  const cls = ["channel-row", active && "active", unread && "unread", c.membership?.muted && "muted", inCall > 0 && "in-call"].filter(Boolean).join(" ");
  const name = rowName(c, meId);
  return (
    <div className="channel-row-wrap">
      <button
        type="button"
        className={cls}
        data-channel={c.id}
        onPointerDown={(e) => rowDrag.onPointerDown(e, c.id)}
        onClick={() => {
          if (rowDrag.takeClick()) return;
          if (c.kind === "voice") openVoiceChannel(c.id);
          else select(c.id);
        }}
        onContextMenu={(e) => onMenu(e, channelMenuItems(c))}
      >
        <span className="row-symbol" aria-hidden="true">
          {partner ? (
            <Avatar userId={partner.id} name={partner.display_name} picture={partner.avatar_url} size={20} presence={presenceOf(partnerMember, now)} />
          ) : c.kind === "voice" ? (
            "🔊"
          ) : c.is_private ? (
            "🔒"
          ) : (
            "#"
          )}
        </span>
        <span className="row-name">{name}</span>
        {statusShown && <span className="row-status">{statusShown}</span>}
        {inCall > 0 && (
          <span className="row-call" title={T.inCall(inCall)}>
            🎧
          </span>
        )}
        {c.membership?.muted && <span className="row-muted" aria-hidden="true">🔕</span>}
        {unread && mentions === 0 && !active && <span className="unread-dot" aria-label={T.unreadDot} />}
        {mentions > 0 && <span className="mention-badge">{badgeText(mentions)}</span>}
        {unseen > 0 && (
          <span className="soft-badge" title={T.voiceUnseen(unseen)}>
            {unseen}
          </span>
        )}
      </button>
      {c.kind === "dm" && (
        <button type="button" className="row-leave" title={T.leaveDm} aria-label={T.leaveDm} onClick={() => setModal({ kind: "leaveDm", channelId: c.id })}>
          ×
        </button>
      )}
      {c.kind !== "dm" && <slots.voiceSidebarRow channelId={c.id} />}
    </div>
  );
});

function NavEntries() {
  const view = useSession((s) => s.view.kind);
  const unreadThreads = useSession((s) => Object.keys(s.unreadThreads).length);
  const savedOpen = useSession((s) => Object.values(s.saved).filter((i) => !i.completed).length);
  const scheduled = useSession((s) => Object.keys(s.scheduled).length);
  // The notice and approval features keep these counts current.
  const notices = useStore(navBadgeStore, (s) => s.notices ?? 0);
  const approvals = useStore(navBadgeStore, (s) => s.approvals ?? 0);
  const approvalsOn = useSession((s) => s.approvalsEnabled);
  const entry = (kind: string, label: string, badge = 0, capped = false, bold = badge > 0) => (
    <button key={kind} type="button" className={["channel-row nav", view === kind && "active", bold && "unread"].filter(Boolean).join(" ")} onClick={() => setView({ kind })}>
      <span className="row-name">{label}</span>
      {badge > 0 && <span className="nav-badge">{capped ? badgeText(badge) : badge}</span>}
    </button>
  );
  return (
    <div className="sidebar-nav">
      {entry("notices", T.notices, notices, true)}
      {approvalsOn && entry("approvals", T.approvals, approvals, true)}
      {entry("calendar", T.calendar, 0)}
      {entry("tasks", T.tasks, 0)}
      {entry("library", T.library, 0)}
      {entry("threads", T.threads, unreadThreads)}
      {entry("saved", T.saved, savedOpen, false, false)}
      {scheduled > 0 && entry("scheduled", T.scheduled, scheduled, false, false)}
      <button type="button" className="channel-row nav" onClick={() => setModal({ kind: "channelBrowser" })}>
        <span className="row-name">{T.browse}</span>
      </button>
    </div>
  );
}
