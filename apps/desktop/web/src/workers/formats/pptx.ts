// OpenXML presentations: slides in presentation order, each shape's paragraphs.
import { Budget, DamagedFileError, unzipCapped } from "./limits";
import type { Shape, Slide } from "./types";
import { attr, xmlTokens } from "./xml";

const PRESENTATION = "ppt/presentation.xml";
const RELS = "ppt/_rels/presentation.xml.rels";
const SLIDE = /^ppt\/slides\/slide(\d+)\.xml$/;

/** Shapes of one slide; a group's shapes become its children. */
export function slideShapes(xml: string): Shape[] {
  const root: Shape = { children: [] };
  const stack: Shape[] = [root];
  let paragraph: { runs: { text: string }[] } | null = null;
  let inText = 0;
  const top = () => stack[stack.length - 1] ?? root;
  for (const t of xmlTokens(xml)) {
    if (t.kind === "text") {
      if (inText > 0 && paragraph) paragraph.runs.push({ text: t.text });
      continue;
    }
    const opening = t.kind === "open" && !t.selfClose;
    if (t.name === "sp" || t.name === "grpSp") {
      if (opening) {
        const shape: Shape = t.name === "grpSp" ? { children: [] } : {};
        (top().children ??= []).push(shape);
        stack.push(shape);
      } else if (t.kind === "close") stack.pop();
    } else if (t.name === "p" && stack.length > 1) {
      if (t.kind === "open") {
        paragraph = { runs: [] };
        (top().paragraphs ??= []).push(paragraph);
        if (t.selfClose) paragraph = null;
      } else paragraph = null;
    } else if (t.name === "t" && !(t.kind === "open" && t.selfClose)) inText += t.kind === "close" ? -1 : 1;
    else if (t.kind === "open" && t.name === "br" && paragraph) paragraph.runs.push({ text: "\n" });
  }
  return root.children ?? [];
}

export function parsePptx(bytes: Uint8Array, budget = new Budget()): Slide[] {
  const files = unzipCapped(bytes, (n) => n === PRESENTATION || n === RELS || SLIDE.test(n), budget);
  const utf8 = new TextDecoder("utf-8");
  const text = (name: string) => {
    const b = files.get(name);
    return b ? utf8.decode(b) : "";
  };
  const targets = new Map<string, string>();
  for (const t of xmlTokens(text(RELS))) {
    if (t.kind !== "open" || t.name !== "Relationship") continue;
    const id = attr(t.attrs, "Id");
    const target = attr(t.attrs, "Target");
    if (id && target) targets.set(id, `ppt/${target.replace(/^\//, "").replace(/^ppt\//, "")}`);
  }
  const order: string[] = [];
  for (const t of xmlTokens(text(PRESENTATION))) {
    if (t.kind === "open" && t.name === "sldId") {
      // The relationship id is the namespaced "r:id", not the plain slide "id".
      const target = targets.get(/\s[\w.-]+:id\s*=\s*"([^"]*)"/.exec(t.attrs)?.[1] ?? "");
      if (target && files.has(target)) order.push(target);
    }
  }
  if (!order.length) {
    order.push(...[...files.keys()].filter((n) => SLIDE.test(n)).sort((a, b) => Number(SLIDE.exec(a)?.[1]) - Number(SLIDE.exec(b)?.[1])));
  }
  if (!order.length) throw new DamagedFileError("no slides");
  return order.map((name) => ({ shapes: slideShapes(text(name)) }));
}
