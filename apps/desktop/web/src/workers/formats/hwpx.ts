// HWPX (zipped XML): the text of every paragraph of the body sections, in order.
import { Budget, DamagedFileError, unzipCapped } from "./limits";
import type { Paragraph } from "./types";
import { xmlTokens } from "./xml";

const SECTION = /^Contents\/section(\d+)\.xml$/;

/** Paragraphs of one section: the concatenated `t` texts of each innermost `p`. */
export function sectionParagraphs(xml: string): Paragraph[] {
  const out: Paragraph[] = [];
  const open: string[] = []; // text of each open paragraph
  let inText = 0;
  const add = (t: string) => {
    if (open.length) open[open.length - 1] += t;
  };
  for (const token of xmlTokens(xml)) {
    if (token.kind === "text") {
      if (inText > 0) add(token.text);
    } else if (token.name === "p") {
      if (token.kind === "close") {
        const t = open.pop();
        if (t !== undefined) out.push({ type: "paragraph", text: t });
      } else if (token.selfClose) out.push({ type: "paragraph", text: "" });
      else open.push("");
    } else if (token.name === "t" && !(token.kind === "open" && token.selfClose)) inText += token.kind === "close" ? -1 : 1;
    else if (token.kind === "open" && token.name === "tab") add("\t");
    else if (token.kind === "open" && token.name === "lineBreak") add("\n");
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
