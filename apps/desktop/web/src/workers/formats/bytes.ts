// Bounds-checked little-endian reads over untrusted bytes.
import { DamagedFileError } from "./limits";

export class Bytes {
  private readonly view: DataView;
  constructor(readonly b: Uint8Array) {
    this.view = new DataView(b.buffer, b.byteOffset, b.byteLength);
  }
  get length(): number {
    return this.b.length;
  }
  u8(at: number): number {
    if (at < 0 || at + 1 > this.b.length) throw new DamagedFileError("truncated");
    return this.view.getUint8(at);
  }
  u16(at: number): number {
    if (at < 0 || at + 2 > this.b.length) throw new DamagedFileError("truncated");
    return this.view.getUint16(at, true);
  }
  u32(at: number): number {
    if (at < 0 || at + 4 > this.b.length) throw new DamagedFileError("truncated");
    return this.view.getUint32(at, true);
  }
  slice(at: number, end: number): Uint8Array {
    if (at < 0 || end > this.b.length || end < at) throw new DamagedFileError("truncated");
    return this.b.subarray(at, end);
  }
}
