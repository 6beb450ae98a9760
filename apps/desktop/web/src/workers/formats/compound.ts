// Compound (OLE2) files: .doc, .xls, .ppt and HWP 5.0.
import * as CFB from "cfb";
import { Budget, DamagedFileError } from "./limits";

export interface Compound {
  /** A stream's bytes by its path below the root ("WordDocument", "BodyText/Section0"). */
  stream(path: string): Uint8Array | null;
  names(): string[];
}

export function isCompound(bytes: Uint8Array): boolean {
  return bytes[0] === 0xd0 && bytes[1] === 0xcf && bytes[2] === 0x11 && bytes[3] === 0xe0;
}

export function readCompound(bytes: Uint8Array, budget = new Budget()): Compound {
  if (!isCompound(bytes)) throw new DamagedFileError("not a compound file");
  let container: CFB.CFB$Container;
  try {
    container = CFB.read(bytes, { type: "array" });
  } catch (e) {
    throw new DamagedFileError(String(e));
  }
  const byPath = new Map<string, Uint8Array>();
  container.FileIndex.forEach((entry, i) => {
    if (entry.type !== 2 || !entry.content) return;
    const content = entry.content as Uint8Array;
    budget.take(content.length);
    // FullPaths start with the root entry's name ("Root Entry/…").
    const full = container.FullPaths[i] ?? entry.name;
    const path = full.split("/").slice(1).filter(Boolean).join("/");
    byPath.set(path.toLowerCase(), content instanceof Uint8Array ? content : Uint8Array.from(content));
  });
  return {
    stream: (path) => byPath.get(path.toLowerCase()) ?? null,
    names: () => [...byPath.keys()],
  };
}
