// HWP 5.0 (a compound file): paragraph text of every body section, in order.
import { Bytes } from "./bytes";
import { readCompound } from "./compound";
import { Budget, DamagedFileError, inflateRawCapped } from "./limits";
import type { Paragraph } from "./types";

const SIGNATURE = "HWP Document File";
const FLAG_COMPRESSED = 1;
const FLAG_PASSWORD = 2;
const FLAG_DISTRIBUTED = 4;
const TAG_PARA_TEXT = 0x10 + 51;
const MAX_SECTIONS = 4096; // far beyond any real document; stops a crafted directory

const utf16 = new TextDecoder("utf-16le");

/** Characters 1-31 except these take eight code units (a control with its parameters). */
const ONE_UNIT_CONTROLS = new Set([0, 10, 13, 24, 25, 26, 27, 28, 29, 30, 31]);

export function paraText(data: Uint8Array): string {
  const b = new Bytes(data);
  let out = "";
  for (let at = 0; at + 2 <= b.length; ) {
    const c = b.u16(at);
    if (c >= 32) {
      out += utf16.decode(b.slice(at, at + 2));
      at += 2;
    } else if (ONE_UNIT_CONTROLS.has(c)) {
      if (c === 10) out += "\n";
      at += 2;
    } else {
      if (c === 9) out += "\t";
      at += 16;
    }
  }
  return out;
}

function records(data: Uint8Array, each: (tag: number, body: Uint8Array) => void): void {
  const b = new Bytes(data);
  for (let at = 0; at + 4 <= b.length; ) {
    const head = b.u32(at);
    at += 4;
    let size = head >>> 20;
    if (size === 0xfff) {
      size = b.u32(at);
      at += 4;
    }
    each(head & 0x3ff, b.slice(at, at + size));
    at += size;
  }
}

export function parseHwp(bytes: Uint8Array, budget = new Budget()): Paragraph[] {
  const file = readCompound(bytes, budget);
  const header = file.stream("FileHeader");
  if (!header || header.length < 40) throw new DamagedFileError("no file header");
  const sig = new TextDecoder("ascii").decode(header.subarray(0, SIGNATURE.length));
  if (sig !== SIGNATURE) throw new DamagedFileError("not an HWP document");
  const flags = new Bytes(header).u32(36);
  if (flags & (FLAG_PASSWORD | FLAG_DISTRIBUTED)) throw new DamagedFileError("protected");
  const paragraphs: Paragraph[] = [];
  for (let i = 0; i < MAX_SECTIONS; i++) {
    const raw = file.stream(`BodyText/Section${i}`);
    if (!raw) break;
    const section = flags & FLAG_COMPRESSED ? inflateRawCapped(raw, budget) : raw;
    records(section, (tag, body) => {
      if (tag === TAG_PARA_TEXT) paragraphs.push({ type: "paragraph", text: paraText(body) });
    });
  }
  return paragraphs;
}
