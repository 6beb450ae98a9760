// A canvas grid for spreadsheet cell texts: only the visible cells are drawn, so a sheet
// of a hundred thousand rows costs no more than a screenful.
import type { SheetGrid } from "../../../workers/formats/types";
import { el } from "./draw";

const COL_W = 100;
const ROW_H = 24;
const HEAD_W = 52;
const HEAD_H = 24;
const FONT = '13px "Noto Sans CJK KR", "Malgun Gothic", sans-serif';

export function columnName(index: number): string {
  let name = "";
  for (let n = index + 1; n > 0; n = Math.floor((n - 1) / 26)) name = String.fromCharCode(65 + ((n - 1) % 26)) + name;
  return name;
}

export interface GridView {
  element: HTMLElement;
  zoom(scale: number): void;
  destroy(): void;
}

export function sheetGridView(doc: Document, scroller: HTMLElement, sheets: readonly SheetGrid[]): GridView {
  const root = el(doc, "div", "sheet");
  const sizer = el(doc, "div");
  sizer.style.position = "relative";
  const canvas = el(doc, "canvas");
  canvas.style.position = "sticky";
  canvas.style.top = "0";
  canvas.style.left = "0";
  canvas.style.display = "block";
  sizer.append(canvas);
  const tabs = el(doc, "div", "sheet-tabs");
  tabs.setAttribute("role", "tablist");
  root.append(sizer, tabs);
  let active = 0;
  let scale = 1;
  let frame = 0;
  const win = doc.defaultView;

  const sheet = () => sheets[active] ?? { name: "", rows: [], truncated: false };
  const columns = () => Math.max(1, ...sheet().rows.map((r) => r.length));

  const draw = () => {
    frame = 0;
    const dpr = win?.devicePixelRatio ?? 1;
    const width = Math.max(1, scroller.clientWidth);
    const height = Math.max(1, scroller.clientHeight - tabs.offsetHeight);
    const rows = sheet().rows;
    const cw = COL_W * scale;
    const rh = ROW_H * scale;
    const hw = HEAD_W * scale;
    const hh = HEAD_H * scale;
    sizer.style.width = `${hw + columns() * cw}px`;
    sizer.style.height = `${hh + Math.max(rows.length, 1) * rh}px`;
    // At least a screenful, so the sheet tabs sit at the bottom of a short sheet too.
    sizer.style.minHeight = `${height}px`;
    canvas.width = Math.round(width * dpr);
    canvas.height = Math.round(height * dpr);
    canvas.style.width = `${width}px`;
    canvas.style.height = `${height}px`;
    canvas.style.marginBottom = `${-height}px`;
    const g = canvas.getContext("2d");
    if (!g) return;
    g.setTransform(dpr, 0, 0, dpr, 0, 0);
    g.fillStyle = "#fff";
    g.fillRect(0, 0, width, height);
    g.font = FONT.replace("13px", `${13 * scale}px`);
    g.textBaseline = "middle";
    const firstRow = Math.floor(scroller.scrollTop / rh);
    const firstCol = Math.floor(scroller.scrollLeft / cw);
    const offY = -(scroller.scrollTop % rh);
    const offX = -(scroller.scrollLeft % cw);
    const rowCount = Math.ceil(height / rh) + 1;
    const colCount = Math.ceil(width / cw) + 1;
    // The visible cells as fallback content, for assistive technology and find.
    canvas.textContent = rows
      .slice(firstRow, firstRow + rowCount)
      .map((r) => r.slice(firstCol, firstCol + colCount).join("\t"))
      .join("\n");
    g.strokeStyle = "#d6dbe4";
    for (let r = 0; r < rowCount; r++) {
      const y = hh + offY + r * rh;
      const cells = rows[firstRow + r] ?? [];
      for (let c = 0; c < colCount; c++) {
        const x = hw + offX + c * cw;
        g.strokeRect(x + 0.5, y + 0.5, cw, rh);
        const text = cells[firstCol + c];
        if (!text) continue;
        g.save();
        g.beginPath();
        g.rect(x, y, cw, rh);
        g.clip();
        g.fillStyle = "#1f2430";
        const numeric = /^-?[\d,.]+%?$/.test(text);
        g.textAlign = numeric ? "right" : "left";
        g.fillText(text, numeric ? x + cw - 4 : x + 4, y + rh / 2);
        g.restore();
      }
    }
    g.fillStyle = "#eef1f6";
    g.fillRect(0, 0, width, hh);
    g.fillRect(0, 0, hw, height);
    g.fillStyle = "#5b6475";
    g.textAlign = "center";
    for (let c = 0; c < colCount; c++) g.fillText(columnName(firstCol + c), hw + offX + c * cw + cw / 2, hh / 2);
    for (let r = 0; r < rowCount; r++) g.fillText(String(firstRow + r + 1), hw / 2, hh + offY + r * rh + rh / 2);
  };
  const schedule = () => {
    if (!frame && win) frame = win.requestAnimationFrame(draw);
  };

  sheets.forEach((s, i) => {
    const tab = el(doc, "button", undefined, s.name);
    tab.type = "button";
    tab.setAttribute("role", "tab");
    tab.setAttribute("aria-selected", String(i === 0));
    tab.addEventListener("click", () => {
      active = i;
      for (const [k, t] of [...tabs.children].entries()) t.setAttribute("aria-selected", String(k === i));
      scroller.scrollTo(0, 0);
      draw();
    });
    tabs.append(tab);
  });
  scroller.addEventListener("scroll", schedule);
  win?.addEventListener("resize", schedule);
  draw();
  return {
    element: root,
    zoom(next) {
      scale = next;
      draw();
    },
    destroy() {
      scroller.removeEventListener("scroll", schedule);
      win?.removeEventListener("resize", schedule);
      if (frame) win?.cancelAnimationFrame(frame);
    },
  };
}
