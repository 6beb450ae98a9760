// Dragging a channel row onto "즐겨찾기", a user section or its default area.
import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { applyEvent, errorText, getState, hasPermission, type Channel, type Id, type Membership, type SessionState } from "../../state";
import { showToast } from "../../ui";
import { patchMembership, placeChannel, setChannelArchived, type PlacementRequest } from "./actions";
import { T } from "./texts";

export const kDragStartPx = 6;
export const kEdgePx = 32;
export const kEdgeStepPx = 8;

type Change = Partial<Pick<Membership, "starred" | "section_id">>;

/** The membership change a drop on a section means, or null where a drop does nothing. */
export function dropChange(c: Channel, sectionId: string): Change | null {
  const m = c.membership;
  if (!m) return null;
  if (sectionId === "favorites") return m.starred ? null : { starred: true };
  if (sectionId.startsWith("section:")) {
    const id = sectionId.slice("section:".length);
    return m.section_id === id && !m.starred ? null : { starred: false, section_id: id };
  }
  const isDefault = c.kind === "dm" ? sectionId === "dms" : c.kind === "voice" ? sectionId === "voice" : sectionId === "general" || sectionId.startsWith("auto:");
  if (!isDefault || (!m.starred && !m.section_id)) return null;
  return { starred: false, section_id: null };
}

/** Shown at once, reverted when the request fails. */
export async function moveByDrop(channelId: Id, change: Change): Promise<void> {
  const before = getState().channels[channelId];
  if (!before?.membership) return;
  applyEvent({ t: "channel_upsert", d: { ...before, membership: { ...before.membership, ...change } } });
  try {
    await patchMembership(channelId, change);
  } catch (error) {
    const now = getState().channels[channelId];
    if (now) applyEvent({ t: "channel_upsert", d: { ...now, membership: before.membership } });
    console.error("drag move failed", error);
  }
}

/** Administrators may place any channel outside departments among the categories. */
export function mayPlace(c: Channel, s: Pick<SessionState, "me">): boolean {
  return c.kind !== "dm" && !c.org_unit_id && hasPermission(s.me?.permissions, "MANAGE_CHANNELS") && hasPermission(c.my_permissions, "MANAGE_CHANNELS");
}

const isDefaultArea = (c: Channel, sectionId: string) =>
  c.kind === "voice" ? sectionId === "voice" : sectionId === "general" || sectionId.startsWith("auto:");

/** The placement a drop before or after a row of a category or of the default area means. */
export function placementDrop(c: Channel, sectionId: string, anchorId: Id, after: boolean): PlacementRequest | null {
  if (anchorId === c.id) return null;
  if (sectionId.startsWith("cat:")) return { category_id: sectionId.slice("cat:".length), anchor_id: anchorId, after };
  return isDefaultArea(c, sectionId) ? { category_id: null, anchor_id: anchorId, after } : null;
}

/** Sends the placement, then brings a starred, sectioned or archived channel back to its place. */
export async function placeByDrop(channelId: Id, req: PlacementRequest): Promise<void> {
  try {
    await placeChannel(channelId, req);
    const c = getState().channels[channelId];
    if (c?.membership?.starred || c?.membership?.section_id) await patchMembership(channelId, { starred: false, section_id: null });
    if (getState().folders.usage[channelId]?.archived) setChannelArchived([channelId], false);
  } catch (error) {
    showToast(T.moveFailed + errorText(error));
  }
}

interface Drag {
  channelId: Id;
  startX: number;
  startY: number;
  x: number;
  y: number;
  moving: boolean;
}

function dropTarget(x: number, y: number): { section: string; row: { id: Id; after: boolean } | null } | null {
  const el = document.elementFromPoint(x, y);
  const section = el?.closest("[data-section]")?.getAttribute("data-section");
  if (!el || !section) return null;
  const rowEl = el.closest("[data-channel]");
  const id = rowEl?.getAttribute("data-channel");
  if (!rowEl || !id) return { section, row: null };
  const r = rowEl.getBoundingClientRect();
  return { section, row: { id, after: y > r.top + r.height / 2 } };
}

export function useRowDrag(scroller: () => HTMLElement | null) {
  const [drag, setDrag] = useState<Drag | null>(null);
  const swallowClick = useRef(false);
  const onPointerDown = useCallback((e: ReactPointerEvent, channelId: Id) => {
    const s = getState();
    const c = s.channels[channelId];
    if (e.button !== 0 || !c || (!c.membership && !mayPlace(c, s))) return;
    setDrag({ channelId, startX: e.clientX, startY: e.clientY, x: e.clientX, y: e.clientY, moving: false });
  }, []);
  const active = drag !== null;
  useEffect(() => {
    if (!active) return;
    let frame = 0;
    let pointerY = 0;
    const edgeScroll = () => {
      const el = scroller();
      if (el) {
        const r = el.getBoundingClientRect();
        if (pointerY < r.top + kEdgePx) el.scrollTop -= kEdgeStepPx;
        else if (pointerY > r.bottom - kEdgePx) el.scrollTop += kEdgeStepPx;
      }
      frame = requestAnimationFrame(edgeScroll);
    };
    const move = (e: PointerEvent) => {
      pointerY = e.clientY;
      setDrag((d) => {
        if (!d) return d;
        const moving = d.moving || Math.hypot(e.clientX - d.startX, e.clientY - d.startY) >= kDragStartPx;
        if (moving && !d.moving) frame = requestAnimationFrame(edgeScroll);
        return { ...d, x: e.clientX, y: e.clientY, moving };
      });
    };
    const cancel = () => setDrag(null);
    const up = (e: PointerEvent) => {
      setDrag((d) => {
        if (d?.moving) {
          swallowClick.current = true;
          const target = dropTarget(e.clientX, e.clientY);
          const s = getState();
          const c = s.channels[d.channelId];
          const placed = c && target?.row && mayPlace(c, s) ? placementDrop(c, target.section, target.row.id, target.row.after) : null;
          const change = c && target ? dropChange(c, target.section) : null;
          if (placed) void placeByDrop(d.channelId, placed);
          else if (change) void moveByDrop(d.channelId, change);
        }
        return null;
      });
    };
    const key = (e: KeyboardEvent) => e.key === "Escape" && cancel();
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
    window.addEventListener("keydown", key);
    window.addEventListener("blur", cancel);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      window.removeEventListener("keydown", key);
      window.removeEventListener("blur", cancel);
    };
  }, [active, scroller]);
  /** A click that ends a drag does not open the channel. */
  const takeClick = useCallback(() => {
    const swallowed = swallowClick.current;
    swallowClick.current = false;
    return swallowed;
  }, []);
  return { drag: drag?.moving ? drag : null, onPointerDown, takeClick };
}
