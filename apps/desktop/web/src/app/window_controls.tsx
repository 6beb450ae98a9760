// The page's own title-bar buttons: the window has no system frame inside the shell.
import { useEffect, useRef, useState } from "react";
import { dragRegion, inShell, windowOps } from "../bridge";
import { T } from "./texts";

const kResizeSettleMs = 60;

const failed = (error: unknown) => console.warn("window operation failed", error);

export function WindowControls({ standalone }: { standalone: boolean }) {
  const [maximized, setMaximized] = useState(false);
  const shell = inShell();
  const asked = useRef(0);
  useEffect(() => {
    if (!shell) return;
    const root = document.documentElement;
    root.classList.add("desktop-window");
    // Only the answer to the newest question counts.
    const read = () => {
      const n = ++asked.current;
      windowOps.isMaximized().then((max) => {
        if (n !== asked.current) return;
        setMaximized(max === true);
        root.classList.toggle("window-maximized", max === true);
      }, failed);
    };
    read();
    let timer: ReturnType<typeof setTimeout> | null = null;
    const onResize = () => {
      if (timer) clearTimeout(timer);
      timer = setTimeout(read, kResizeSettleMs);
    };
    window.addEventListener("resize", onResize);
    return () => {
      if (timer) clearTimeout(timer);
      window.removeEventListener("resize", onResize);
      root.classList.remove("desktop-window", "window-maximized");
    };
  }, [shell]);
  if (!shell) return null;
  return (
    <div className={["window-controls", standalone ? "standalone" : ""].join(" ").trim()} role="group" aria-label={T.windowControls} onMouseDown={dragRegion}>
      <span className="dev-badge" />
      <button type="button" title={T.minimize} aria-label={T.minimize} onClick={() => windowOps.minimize().catch(failed)}>
        <span aria-hidden="true">─</span>
      </button>
      <button type="button" title={maximized ? T.restore : T.maximize} aria-label={maximized ? T.restore : T.maximize} onClick={() => windowOps.toggleMaximize().catch(failed)}>
        <span aria-hidden="true">{maximized ? "❐" : "□"}</span>
      </button>
      <button type="button" className="window-close" title={T.closeTitle} aria-label={T.close} onClick={() => windowOps.close().catch(failed)}>
        <span aria-hidden="true">✕</span>
      </button>
    </div>
  );
}
