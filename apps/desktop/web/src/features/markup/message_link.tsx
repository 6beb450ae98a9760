// A link inside a message: opened only by the system opener, with a copy button and menu.
import { useEffect, useRef, useState, type MouseEvent, type PointerEvent, type ReactNode } from "react";
import { integrations } from "../../app/integrations";
import { openUrl } from "../../bridge";
import { FloatingLayer } from "../../ui";
import { copyAddress, linkKind, openerTarget } from "./addresses";
import { kTexts } from "./texts";

export const kCopiedMs = 1_800;
export const kLongPressMs = 500;

interface MenuState {
  x: number;
  y: number;
  notice: boolean;
}

function CopyMenu({ address, at, onClose }: { address: string; at: MenuState; onClose: () => void }) {
  const field = useRef<HTMLInputElement>(null);
  const copy = () => {
    field.current?.select();
    navigator.clipboard.writeText(address).then(onClose, () => document.execCommand("copy"));
  };
  return (
    <FloatingLayer anchor={{ x: at.x, y: at.y }} placement="avoid" onClose={onClose} className="link-copy-menu">
      {at.notice && <p>{kTexts.copyNotice}</p>}
      <input ref={field} readOnly aria-label={kTexts.copyField} value={address} onFocus={(e) => e.currentTarget.select()} />
      <button type="button" onClick={copy}>{kTexts.copy}</button>
    </FloatingLayer>
  );
}

export function MessageLink({ href, children }: { href: string; children?: ReactNode }) {
  const address = copyAddress(href);
  const [copied, setCopied] = useState(false);
  const [menu, setMenu] = useState<MenuState | null>(null);
  const press = useRef<{ timer: ReturnType<typeof setTimeout> | null; fired: boolean }>({ timer: null, fired: false });
  const anchor = useRef<HTMLAnchorElement>(null);

  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), kCopiedMs);
    return () => clearTimeout(timer);
  }, [copied]);
  useEffect(() => () => void (press.current.timer && clearTimeout(press.current.timer)), []);

  const menuAtLink = (notice: boolean) => {
    const r = anchor.current?.getBoundingClientRect();
    setMenu({ x: r?.left ?? 0, y: r?.bottom ?? 0, notice });
  };
  const onClick = (e: MouseEvent) => {
    e.preventDefault();
    if (press.current.fired) {
      press.current.fired = false;
      return;
    }
    if (integrations.openVoiceNote(href)) return;
    const target = openerTarget(href);
    if (target) void openUrl(target).catch(() => undefined);
  };
  const onContextMenu = (e: MouseEvent) => {
    if (!address) return;
    e.preventDefault();
    setMenu({ x: e.clientX, y: e.clientY, notice: false });
  };
  const cancelPress = () => {
    if (press.current.timer) clearTimeout(press.current.timer);
    press.current.timer = null;
  };
  const onPointerDown = (e: PointerEvent) => {
    press.current.fired = false;
    if (!address || (e.pointerType !== "touch" && e.pointerType !== "pen")) return;
    const { clientX: x, clientY: y } = e;
    cancelPress();
    press.current.timer = setTimeout(() => {
      press.current.timer = null;
      press.current.fired = true;
      setMenu({ x, y, notice: false });
    }, kLongPressMs);
  };
  const copy = () => {
    if (!address) return;
    Promise.resolve()
      .then(() => navigator.clipboard.writeText(address))
      .then(() => setCopied(true), () => menuAtLink(true));
  };

  return (
    <>
      <a
        ref={anchor}
        href={linkKind(href) === "other" ? undefined : href}
        className={address ? "message-link" : undefined}
        onClick={onClick}
        onContextMenu={onContextMenu}
        onPointerDown={onPointerDown}
        onPointerUp={cancelPress}
        onPointerLeave={cancelPress}
        onPointerCancel={cancelPress}
        onDragStart={(e) => e.preventDefault()}
      >
        {children}
      </a>
      {address && (
        <button type="button" className="link-copy" aria-label={linkKind(href) === "mail" ? kTexts.copyMail : kTexts.copyLink} onClick={copy}>
          {copied ? kTexts.copied : "⧉"}
        </button>
      )}
      {menu && address && <CopyMenu address={address} at={menu} onClose={() => setMenu(null)} />}
    </>
  );
}
