// Menus and pickers float next to an anchor and stay inside the window.
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export type Placement = "below" | "above" | "right" | "avoid";

const kGap = 6;
const kSideGap = 4;
const kMargin = 8;

/** Where a layer of `size` goes next to `anchor` inside a `view` of width × height. */
export function placeLayer(anchor: Rect, size: { width: number; height: number }, view: { width: number; height: number }, placement: Placement = "below"): { left: number; top: number } {
  const bottom = anchor.top + anchor.height;
  const right = anchor.left + anchor.width;
  let left: number;
  let top: number;
  if (placement === "avoid") {
    const below = view.height - bottom - kGap;
    const above = anchor.top - kGap;
    if (size.height <= below) [left, top] = [anchor.left, bottom + kGap];
    else if (size.height <= above) [left, top] = [anchor.left, anchor.top - kGap - size.height];
    else {
      const roomRight = view.width - right - kSideGap;
      const roomLeft = anchor.left - kSideGap;
      const fitsRight = size.width <= roomRight;
      const fitsLeft = size.width <= roomLeft;
      const goRight = fitsRight && fitsLeft ? roomRight <= roomLeft : fitsRight || (!fitsLeft && roomRight >= roomLeft);
      left = goRight ? right + kSideGap : anchor.left - kSideGap - size.width;
      top = anchor.top;
    }
  } else if (placement === "right") {
    [left, top] = [right + kSideGap, anchor.top];
    if (left + size.width > view.width - kMargin) left = anchor.left - kSideGap - size.width;
  } else if (placement === "above") {
    [left, top] = [anchor.left, anchor.top - kGap - size.height];
  } else {
    [left, top] = [anchor.left, bottom + kGap];
    if (top + size.height > view.height - kMargin) top = anchor.top - kGap - size.height;
  }
  left = Math.min(left, view.width - kMargin - size.width);
  top = Math.min(top, view.height - kMargin - size.height);
  return { left: Math.max(kMargin, left), top: Math.max(kMargin, top) };
}

export interface FloatingProps {
  anchor: Rect | { x: number; y: number };
  placement?: Placement;
  onClose: () => void;
  className?: string;
  children?: ReactNode;
}

const toRect = (a: FloatingProps["anchor"]): Rect => ("x" in a ? { left: a.x, top: a.y, width: 0, height: 0 } : a);

export function FloatingLayer({ anchor, placement = "below", onClose, className, children }: FloatingProps) {
  const ref = useRef<HTMLDivElement>(null);
  const [pos, setPos] = useState<{ left: number; top: number } | null>(null);
  const rect = toRect(anchor);
  const key = `${rect.left},${rect.top},${rect.width},${rect.height},${placement}`;
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const place = () => setPos(placeLayer(rect, { width: el.offsetWidth, height: el.offsetHeight }, { width: window.innerWidth, height: window.innerHeight }, placement));
    place();
    window.addEventListener("resize", place);
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(place);
    observer?.observe(el);
    return () => {
      window.removeEventListener("resize", place);
      observer?.disconnect();
    };
    // The anchor is compared by value.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        e.stopPropagation();
        onClose();
      }
    };
    const onPress = (e: MouseEvent) => {
      const el = ref.current;
      if (!el || el.contains(e.target as Node)) return;
      // A submenu lives inside its menu's layer: a press on the menu's own items is not outside.
      if (el.parentElement?.closest(".floating-layer")?.contains(e.target as Node)) return;
      onClose();
    };
    // Registered after the press that opened the layer has finished.
    const timer = setTimeout(() => document.addEventListener("mousedown", onPress), 0);
    window.addEventListener("keydown", onKey, { capture: true });
    return () => {
      clearTimeout(timer);
      document.removeEventListener("mousedown", onPress);
      window.removeEventListener("keydown", onKey, { capture: true });
    };
  }, [onClose]);
  return (
    <div ref={ref} className={["floating-layer", className ?? ""].join(" ").trim()} style={{ position: "fixed", left: pos?.left ?? -9999, top: pos?.top ?? -9999 }}>
      {children}
    </div>
  );
}
