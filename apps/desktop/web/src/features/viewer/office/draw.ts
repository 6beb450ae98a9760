// Drawing of the documents our own readers produce: pages of paragraphs and tables, and
// slides of shape texts. Only text nodes are made from file content.
import type { Block, Shape, Slide } from "../../../workers/formats/types";

export const DRAW_STYLE = `
:host{all:initial}
.content{display:block;width:max-content;margin:0 auto;box-sizing:border-box;padding:24px;font-family:"Noto Sans CJK KR","Malgun Gothic",sans-serif;color:#1f2430}
.page{background:#fff;width:794px;min-height:1123px;box-sizing:border-box;padding:72px 80px;margin:0 auto 24px;box-shadow:0 1px 4px rgba(0,0,0,.18);white-space:pre-wrap;line-height:1.6;font-size:15px}
.page p{margin:0 0 .4em}
.page table{border-collapse:collapse;margin:.6em 0}
.page td{border:1px solid #9aa3b2;padding:4px 8px;vertical-align:top}
.slide{position:relative;background:#fff;width:960px;height:540px;box-sizing:border-box;padding:48px 64px;margin:0 auto 24px;box-shadow:0 1px 4px rgba(0,0,0,.18);overflow:hidden;white-space:pre-wrap;font-size:24px;line-height:1.4}
.slide .shape{margin:0 0 16px}
.slide .shape:first-child{font-size:34px;font-weight:600}
.sheet-tabs{position:sticky;left:0;bottom:0;display:flex;gap:2px;background:#e3e7ee;padding:4px 8px 0}
.sheet-tabs button{border:0;background:#d3d9e3;padding:6px 14px;font:inherit;font-size:13px;cursor:pointer}
.sheet-tabs button[aria-selected=true]{background:#fff;font-weight:600}
.sheet-note{font-size:12px;color:#5b6475;padding:4px 8px}
`;

export function el<K extends keyof HTMLElementTagNameMap>(doc: Document, tag: K, cls?: string, text?: string): HTMLElementTagNameMap[K] {
  const e = doc.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}

function drawBlock(doc: Document, block: Block): HTMLElement {
  if (block.type === "paragraph") return el(doc, "p", undefined, block.text);
  const table = el(doc, "table");
  for (const row of block.rows) {
    const tr = el(doc, "tr");
    for (const cell of row.cells) {
      const td = el(doc, "td");
      for (const b of cell.blocks?.length ? cell.blocks : (cell.paragraphs ?? [])) td.append(drawBlock(doc, b));
      tr.append(td);
    }
    table.append(tr);
  }
  return table;
}

export function drawPages(doc: Document, blocks: readonly Block[]): HTMLElement {
  const page = el(doc, "div", "page");
  for (const b of blocks) page.append(drawBlock(doc, b));
  return page;
}

function shapeText(shape: Shape): string[] {
  const own = (shape.paragraphs ?? []).map((p) => p.runs.map((r) => r.text).join("")).join("\n");
  return [own, shape.wordArt ?? "", ...(shape.children ?? []).flatMap(shapeText)].filter((t) => t !== "");
}

export function drawSlides(doc: Document, slides: readonly Slide[]): HTMLElement[] {
  return slides.map((slide, i) => {
    const card = el(doc, "section", "slide");
    card.setAttribute("aria-label", `${i + 1}`);
    for (const text of slide.shapes.flatMap(shapeText)) card.append(el(doc, "div", "shape", text));
    return card;
  });
}

/** Links never lead anywhere and nothing loads from outside the document. */
export function neutralise(root: ParentNode): void {
  for (const bad of root.querySelectorAll("script,iframe,frame,object,embed,link,meta,base,form,input,button,textarea,select")) bad.remove();
  for (const a of root.querySelectorAll("a[href],area[href]")) {
    if (!a.getAttribute("href")?.startsWith("#")) a.removeAttribute("href");
  }
  for (const e of root.querySelectorAll("[src],[srcset],[poster]")) {
    const src = e.getAttribute("src") ?? "";
    if (!/^(blob|data):/i.test(src)) e.removeAttribute("src");
    e.removeAttribute("srcset");
    e.removeAttribute("poster");
  }
  for (const e of root.querySelectorAll("*")) {
    for (const attr of [...e.attributes]) {
      if (/^on/i.test(attr.name)) e.removeAttribute(attr.name);
      else if (attr.name === "style" && /url\(\s*['"]?(?!data:|blob:|#)/i.test(attr.value)) e.removeAttribute("style");
    }
  }
}
