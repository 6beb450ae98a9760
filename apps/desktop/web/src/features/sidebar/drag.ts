// Dragging a channel row onto "즐겨찾기", a user section or its default area.
import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { applyEvent, getState, type Channel, type Id, type Membership } from "../../state";
import { patchMembership } from "./actions";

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

interface Drag {
  channelId: Id;
  startX: number;
  startY: number;
  x: number;
  y: number;
  moving: boolean;
}

const sectionAt = (x: number, y: number) => document.elementFromPoint(x, y)?.closest("[data-section]")?.getAttribute("data-section") ?? null;

export function useRowDrag(scroller: () => HTMLElement | null) {
  const [drag, setDrag] = useState<Drag | null>(null);
  const swallowClick = useRef(false);
  const onPointerDown = useCallback((e: ReactPointerEvent, channelId: Id) => {
    if (e.button !== 0 || !getState().channels[channelId]?.membership) return;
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
          const target = sectionAt(e.clientX, e.clientY);
          const c = getState().channels[d.channelId];
          const change = c && target ? dropChange(c, target) : null;
          if (change) void moveByDrop(d.channelId, change);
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
