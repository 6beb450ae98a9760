// Syntax-tree passes: written HTML becomes literal text, merged-cell markers become real spans.
import type { Nodes as MdNodes, Parents as MdParents } from "mdast";
import type { Element, ElementContent, Root as HastRoot, RootContent } from "hast";

export const kMaxSpanCells = 5_000;
const kBreakTag = /^<br\s*\/?>$/i;

/** Remark pass: no HTML is interpreted; a line-break tag inside a table cell breaks the line. */
export function remarkLiteralHtml() {
  const walk = (node: MdNodes, inCell: boolean) => {
    if (!("children" in node)) return;
    const parent = node as MdParents;
    const cell = inCell || node.type === "tableCell";
    parent.children = parent.children.map((child) => {
      if (child.type !== "html") {
        walk(child, cell);
        return child;
      }
      if (cell && kBreakTag.test(child.value.trim())) return { type: "break", position: child.position };
      return { type: "text", value: child.value, position: child.position };
    }) as typeof parent.children;
  };
  return (tree: MdNodes) => walk(tree, false);
}

const isElement = (n: RootContent | ElementContent): n is Element => n.type === "element";
const isCell = (n: RootContent | ElementContent): n is Element => isElement(n) && (n.tagName === "td" || n.tagName === "th");
const isBlankText = (n: ElementContent) => n.type === "text" && n.value.trim() === "";

function markerOf(cell: Element): { cols: number; rows: number; link: Element } | null {
  const first = cell.children.find((c) => !isBlankText(c));
  if (!first || !isElement(first) || first.tagName !== "a" || first.children.length) return null;
  const m = /^#span-(\d+)x(\d+)$/.exec(String(first.properties.href ?? ""));
  if (!m) return null;
  const cols = Number(m[1]);
  const rows = Number(m[2]);
  return cols >= 1 && rows >= 1 ? { cols, rows, link: first } : null;
}

const isEmptyCell = (cell: Element) => cell.children.every(isBlankText);

function mergeTable(table: Element) {
  const sections = table.children.filter(isElement);
  const rows = sections.flatMap((s) => (s.tagName === "tr" ? [s] : s.children.filter((r): r is Element => isElement(r) && r.tagName === "tr")));
  const grid = rows.map((r) => r.children.filter(isCell));
  const covered = new Set<Element>();
  const removed = new Set<Element>();
  let headerSpansRows = false;
  grid.forEach((cells, r) => {
    cells.forEach((cell, c) => {
      if (covered.has(cell)) return;
      const marker = markerOf(cell);
      if (!marker) return;
      const { cols, rows: down } = marker;
      if (cols * down > kMaxSpanCells || r + down > grid.length) return;
      const area: Element[] = [];
      for (let y = r; y < r + down; y++) {
        const row = grid[y] ?? [];
        if (c + cols > row.length) return;
        for (let x = c; x < c + cols; x++) {
          const other = row[x] as Element;
          if (other === cell) continue;
          if (!isEmptyCell(other) || covered.has(other) || markerOf(other)) return;
          area.push(other);
        }
      }
      for (const other of area) {
        covered.add(other);
        removed.add(other);
      }
      cell.children = cell.children.filter((ch) => ch !== marker.link);
      if (cols > 1) cell.properties.colSpan = cols;
      if (down > 1) cell.properties.rowSpan = down;
      if (r === 0 && down > 1) headerSpansRows = true;
    });
  });
  for (const row of rows) row.children = row.children.filter((ch) => !(isElement(ch) && removed.has(ch)));
  if (headerSpansRows) {
    for (const row of rows) for (const cell of row.children) if (isCell(cell)) cell.tagName = "td";
    table.children = [{ type: "element", tagName: "tbody", properties: {}, children: rows }];
  }
}

/** Rehype pass, before sanitising: turns merged-cell markers into column and row spans. */
export function rehypeMergedCells() {
  const walk = (node: HastRoot | Element) => {
    for (const child of node.children) {
      if (!isElement(child)) continue;
      if (child.tagName === "table") mergeTable(child);
      else walk(child);
    }
  };
  return (tree: HastRoot) => walk(tree);
}
