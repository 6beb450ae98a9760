// The current window's own title-bar operations and the drag region.
import { invoke } from "./commands";
import { shellBridge } from "./transport";

export const windowOps = {
  minimize: () => invoke<null>("plugin:window|minimize"),
  toggleMaximize: () => invoke<null>("plugin:window|toggle_maximize"),
  close: () => invoke<null>("plugin:window|close"),
  isMaximized: () => invoke<boolean>("plugin:window|is_maximized"),
  startDragging: () => invoke<null>("plugin:window|start_dragging"),
};

// Controls keep their own presses; only the bare bar moves the window.
const kNoDrag = "input, textarea, button, a, select, [contenteditable], [data-no-drag]";

/** A mousedown handler for a window-drag region. */
export function dragRegion(event: { button: number; target: EventTarget | null }): void {
  if (event.button !== 0) return;
  const target = event.target as Element | null;
  if (target && typeof target.closest === "function" && target.closest(kNoDrag)) return;
  windowOps.startDragging().catch((error: unknown) => console.warn("window operation failed", error));
}

/** Whether the page runs inside the desktop shell (and so draws its own window controls). */
export function inShell(): boolean {
  return shellBridge() !== null;
}
