// HWPX (zipped XML): the text of every paragraph of the body sections, in order.
import { Budget, DamagedFileError, unzipCapped } from "./limits";
import type { Paragraph } from "./types";

const SECTION = /^Contents\/section(\d+)\.xml$/;
const TOKEN = /<(\/?)([A-Za-z_][\w.-]*:)?([A-Za-z_][\w.-]*)[^>]*?(\/?)>|([^<]+)/g;
const ENTITY = /&(#x[0-9a-fA-F]+|#\d+|amp|lt|gt|quot|apos);/g;
const NAMED: Record<string, string> = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };

function unescape(text: string): string {
  return text.replace(ENTITY, (_m, e: string) => {
    if (e[0] !== "#") return NAMED[e] ?? "";
    const code = e[1] === "x" ? parseInt(e.slice(2), 16) : parseInt(e.slice(1), 10);
    return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : "";
  });
}

/** Paragraphs of one section: the concatenated `t` texts of each innermost `p`. */
export function sectionParagraphs(xml: string): Paragraph[] {
  const out: Paragraph[] = [];
  const open: string[] = []; // text of each open paragraph
  let inText = 0;
  for (const m of xml.matchAll(TOKEN)) {
    const [, close, , name, selfClose, text] = m;
    if (text !== undefined) {
      if (inText > 0 && open.length) open[open.length - 1] += unescape(text);
      continue;
    }
    if (name === "p") {
      if (selfClose) out.push({ type: "paragraph", text: "" });
      else if (close) {
        const t = open.pop();
        if (t !== undefined) out.push({ type: "paragraph", text: t });
      } else open.push("");
    } else if (name === "t" && !selfClose) inText += close ? -1 : 1;
    else if (name === "tab" && open.length) open[open.length - 1] += "\t";
    else if (name === "lineBreak" && open.length) open[open.length - 1] += "\n";
  }
  return out;
}

export function parseHwpx(bytes: Uint8Array, budget = new Budget()): Paragraph[] {
  const files = unzipCapped(bytes, (name) => SECTION.test(name), budget);
  const sections = [...files.keys()]
    .map((name) => ({ name, n: Number(SECTION.exec(name)?.[1] ?? 0) }))
    .sort((a, b) => a.n - b.n);
  if (!sections.length) throw new DamagedFileError("no HWPX body");
  const utf8 = new TextDecoder("utf-8");
  return sections.flatMap(({ name }) => sectionParagraphs(utf8.decode(files.get(name))));
}
