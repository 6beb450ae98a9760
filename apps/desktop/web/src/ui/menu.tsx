// A floating list of actions with separators, headings, check marks and submenus.
import { useState } from "react";
import { FloatingLayer, type FloatingProps, type Rect } from "./floating";

export type MenuItem =
  | "sep"
  | { heading: string }
  | {
      label: string;
      icon?: string;
      hint?: string;
      danger?: boolean;
      disabled?: boolean;
      checked?: boolean;
      submenu?: MenuItem[];
      onClick?: () => void;
    };

export interface MenuProps extends Omit<FloatingProps, "children"> {
  items: MenuItem[];
}

export function Menu({ items, onClose, ...layer }: MenuProps) {
  const [open, setOpen] = useState<{ index: number; anchor: Rect } | null>(null);
  const checkable = items.some((i) => typeof i === "object" && "checked" in i && i.checked !== undefined);
  return (
    <FloatingLayer {...layer} onClose={onClose} className="menu">
      <div role="menu">
        {items.map((item, index) => {
          if (item === "sep") return <hr key={index} className="menu-sep" />;
          if ("heading" in item) return <div key={index} className="menu-heading">{item.heading}</div>;
          const openSub = (el: HTMLElement) => {
            const r = el.getBoundingClientRect();
            setOpen({ index, anchor: { left: r.left, top: r.top, width: r.width, height: r.height } });
          };
          return (
            <button
              key={index}
              type="button"
              role="menuitem"
              className={["menu-item", item.danger ? "danger" : ""].join(" ").trim()}
              disabled={item.disabled}
              onMouseEnter={(e) => item.submenu && openSub(e.currentTarget)}
              onClick={(e) => {
                if (item.submenu) return openSub(e.currentTarget);
                onClose();
                item.onClick?.();
              }}
            >
              <span className="menu-icon">{checkable ? (item.checked ? "✓" : "") : (item.icon ?? "")}</span>
              <span className="menu-label">{item.label}</span>
              {item.hint && <span className="menu-hint">{item.hint}</span>}
              {item.submenu && <span className="menu-arrow">›</span>}
            </button>
          );
        })}
      </div>
      {open && (() => {
        const item = items[open.index];
        return item && typeof item === "object" && "submenu" in item && item.submenu ? (
          <Menu items={item.submenu} anchor={open.anchor} placement="right" onClose={onClose} />
        ) : null;
      })()}
    </FloatingLayer>
  );
}
