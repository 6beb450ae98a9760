// PowerPoint 97-2003 (.ppt, .pot): slides in presentation order and their shapes' text.
// Slides are found through the newest persist directory; placeholder text that the
// outline keeps (SlideListWithText) is joined to the shape that refers to it.
import { Bytes } from "./bytes";
import { readCompound } from "./compound";
import { Budget, DamagedFileError } from "./limits";
import type { Shape, Slide } from "./types";

const RT = {
  document: 0x03e8,
  slide: 0x03ee,
  slidePersistAtom: 0x03f3,
  outlineTextRef: 0x0f9e,
  textHeader: 0x0f9f,
  textChars: 0x0fa0,
  textBytes: 0x0fa8,
  slideListWithText: 0x0ff0,
  userEdit: 0x0ff5,
  persistDirectory: 0x1772,
  spgrContainer: 0xf003,
  spContainer: 0xf004,
  clientTextbox: 0xf00d,
  fopt: 0xf00b,
} as const;
const GTEXT_UNICODE = 0x00c0;
const MAX_DEPTH = 64; // nesting deeper than any real file: stops a crafted loop of containers

interface Rec {
  type: number;
  instance: number;
  container: boolean;
  start: number; // of the body
  end: number;
}

const utf16 = new TextDecoder("utf-16le");
const cp1252 = new TextDecoder("windows-1252");

class Stream extends Bytes {
  rec(at: number): Rec {
    const verInst = this.u16(at);
    const len = this.u32(at + 4);
    const start = at + 8;
    if (start + len > this.b.length) throw new DamagedFileError("record out of range");
    return { type: this.u16(at + 2), instance: verInst >> 4, container: (verInst & 0xf) === 0xf, start, end: start + len };
  }
  children(parent: Rec): Rec[] {
    const out: Rec[] = [];
    for (let at = parent.start; at + 8 <= parent.end; ) {
      const r = this.rec(at);
      if (r.end > parent.end) throw new DamagedFileError("record overflows its container");
      out.push(r);
      at = r.end;
    }
    return out;
  }
}

function atomText(s: Stream, r: Rec): string | null {
  if (r.type === RT.textChars) return utf16.decode(s.b.subarray(r.start, r.end));
  if (r.type === RT.textBytes) return cp1252.decode(s.b.subarray(r.start, r.end));
  return null;
}

function toShapeText(text: string): Shape["paragraphs"] {
  return text
    .replaceAll("\v", "\n")
    .split("\r")
    .map((p) => ({ runs: [{ text: p }] }));
}

/** persistId → stream offset, newer edits overriding older ones. */
function persistDirectory(s: Stream, currentEdit: number): { dir: Map<number, number>; docRef: number } {
  const dir = new Map<number, number>();
  let docRef = -1;
  const seen = new Set<number>();
  for (let at = currentEdit; at > 0 && !seen.has(at); ) {
    seen.add(at);
    const edit = s.rec(at);
    if (edit.type !== RT.userEdit) throw new DamagedFileError("no user edit");
    if (docRef < 0) docRef = s.u32(edit.start + 16);
    const lastEdit = s.u32(edit.start + 8);
    const pd = s.rec(s.u32(edit.start + 12));
    for (let p = pd.start; p + 4 <= pd.end; ) {
      const head = s.u32(p);
      const first = head & 0xfffff;
      const count = head >>> 20;
      p += 4;
      for (let k = 0; k < count && p + 4 <= pd.end; k++, p += 4) {
        if (!dir.has(first + k)) dir.set(first + k, s.u32(p));
      }
    }
    at = lastEdit;
  }
  return { dir, docRef };
}

export function parsePpt(bytes: Uint8Array, budget = new Budget()): Slide[] {
  const file = readCompound(bytes, budget);
  const main = file.stream("PowerPoint Document");
  const user = file.stream("Current User");
  if (!main || !user) throw new DamagedFileError("not a presentation");
  const s = new Stream(main);
  const cu = new Stream(user);
  if (cu.u32(12) !== 0xe391c05f && cu.u32(12) !== 0xf3d1c4df) throw new DamagedFileError("bad current user");
  if (cu.u32(12) === 0xf3d1c4df) throw new DamagedFileError("encrypted");
  const { dir, docRef } = persistDirectory(s, cu.u32(16));
  const docAt = dir.get(docRef);
  if (docAt === undefined) throw new DamagedFileError("no document");
  const doc = s.rec(docAt);
  if (doc.type !== RT.document) throw new DamagedFileError("no document");

  // The outline: for each slide (by persist id) the texts it keeps for its placeholders.
  const order: number[] = [];
  const outline = new Map<number, string[]>();
  for (const list of s.children(doc)) {
    if (list.type !== RT.slideListWithText || list.instance !== 0) continue;
    let texts: string[] | null = null;
    for (const r of s.children(list)) {
      if (r.type === RT.slidePersistAtom) {
        const ref = s.u32(r.start);
        order.push(ref);
        texts = [];
        outline.set(ref, texts);
      } else {
        const t = atomText(s, r);
        if (t !== null && texts) texts.push(t);
      }
    }
  }

  const shapeOf = (sp: Rec, texts: string[], depth: number): Shape | null => {
    if (depth > MAX_DEPTH) throw new DamagedFileError("nested too deep");
    const shape: Shape = {};
    for (const r of s.children(sp)) {
      if (r.type === RT.clientTextbox) {
        for (const a of s.children(r)) {
          const t = atomText(s, a);
          if (t !== null) shape.paragraphs = toShapeText(t);
          if (a.type === RT.outlineTextRef) {
            const ref = texts[s.u32(a.start)];
            if (ref !== undefined) shape.paragraphs = toShapeText(ref);
          }
        }
      } else if (r.type === RT.fopt) {
        const wordArt = foptWordArt(s, r);
        if (wordArt) shape.wordArt = wordArt;
      }
    }
    return shape.paragraphs || shape.wordArt ? shape : null;
  };
  // A group's first member holds the group's own properties; the others are its shapes.
  const group = (g: Rec, texts: string[], depth: number): { own: Shape | null; children: Shape[] } => {
    if (depth > MAX_DEPTH) throw new DamagedFileError("nested too deep");
    const [own, ...rest] = s.children(g).filter((x) => x.type === RT.spContainer || x.type === RT.spgrContainer);
    const children = rest.flatMap((x) => nonNull(shapeFrom(x, texts, depth + 1)));
    return { own: own && own.type === RT.spContainer ? shapeOf(own, texts, depth + 1) : null, children };
  };
  const shapeFrom = (r: Rec, texts: string[], depth: number): Shape | null => {
    if (r.type === RT.spContainer) return shapeOf(r, texts, depth);
    const { own, children } = group(r, texts, depth);
    if (!own && !children.length) return null;
    return children.length ? { ...own, children } : own;
  };
  // The drawing's root group stands for the slide itself: its shapes are the slide's.
  const walk = (r: Rec, texts: string[], depth: number): Shape[] => {
    if (depth > MAX_DEPTH) throw new DamagedFileError("nested too deep");
    const shapes: Shape[] = [];
    for (const c of s.children(r)) {
      if (!c.container) continue;
      if (c.type === RT.spgrContainer) {
        const { own, children } = group(c, texts, depth + 1);
        shapes.push(...nonNull(own), ...children);
      } else if (c.type === RT.spContainer) shapes.push(...nonNull(shapeOf(c, texts, depth + 1)));
      else shapes.push(...walk(c, texts, depth + 1));
    }
    return shapes;
  };

  const slides: Slide[] = [];
  for (const ref of order) {
    const at = dir.get(ref);
    if (at === undefined) continue;
    const slide = s.rec(at);
    if (slide.type !== RT.slide) continue;
    slides.push({ shapes: walk(slide, outline.get(ref) ?? [], 0) });
  }
  return slides;
}

function nonNull<T>(x: T | null): T[] {
  return x === null ? [] : [x];
}

/** The word-art text of a shape's property table, when it carries one. */
function foptWordArt(s: Stream, r: Rec): string | null {
  const count = r.instance;
  let complex = r.start + count * 6;
  for (let i = 0; i < count; i++) {
    const at = r.start + i * 6;
    const id = s.u16(at);
    const value = s.u32(at + 2);
    const isComplex = (id & 0x8000) !== 0;
    if ((id & 0x3fff) === GTEXT_UNICODE && isComplex) {
      if (complex + value > r.end) return null;
      return utf16.decode(s.b.subarray(complex, complex + value)).replace(/\0+$/, "");
    }
    if (isComplex) complex += value;
  }
  return null;
}
