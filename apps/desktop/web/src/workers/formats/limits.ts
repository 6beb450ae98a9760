// Bounds for every container a document arrives in: hostile files must not make us
// allocate without limit, so decompressed bytes are counted while they are produced.
import { Inflate, Unzip, UnzipInflate, type UnzipFile } from "fflate";

/** Decompressed data any one zip or compound file may yield. */
export const MAX_UNCOMPRESSED_BYTES = 128 * 1024 * 1024;

/** Input slice fed to an inflater at a time: deflate expands at most ~1032:1, so one
 * slice's output stays near 16 MiB before the count is checked. */
const SLICE = 16 * 1024;

export class ContainerLimitError extends Error {
  constructor() {
    super("문서의 압축을 푼 크기가 128MB를 넘습니다.");
    this.name = "ContainerLimitError";
  }
}

export class DamagedFileError extends Error {
  constructor(what: string) {
    super(what);
    this.name = "DamagedFileError";
  }
}

/** Counts bytes against one shared budget. */
export class Budget {
  private used = 0;
  constructor(private readonly limit = MAX_UNCOMPRESSED_BYTES) {}
  take(n: number): void {
    this.used += n;
    if (this.used > this.limit) throw new ContainerLimitError();
  }
}

function concat(chunks: Uint8Array[], total: number): Uint8Array {
  if (chunks.length === 1 && chunks[0]) return chunks[0];
  const out = new Uint8Array(total);
  let at = 0;
  for (const c of chunks) {
    out.set(c, at);
    at += c.length;
  }
  return out;
}

/** Inflates raw deflate data (no zlib header), charging `budget` as output appears. */
export function inflateRawCapped(data: Uint8Array, budget: Budget): Uint8Array {
  const chunks: Uint8Array[] = [];
  let total = 0;
  let failure: unknown = null;
  const inflater = new Inflate((chunk) => {
    if (failure) return;
    try {
      budget.take(chunk.length);
      chunks.push(chunk);
      total += chunk.length;
    } catch (e) {
      failure = e;
    }
  });
  for (let at = 0; at < data.length && !failure; at += SLICE) {
    const end = Math.min(at + SLICE, data.length);
    inflater.push(data.subarray(at, end), end === data.length);
  }
  if (data.length === 0) inflater.push(new Uint8Array(), true);
  if (failure) throw failure;
  return concat(chunks, total);
}

export function isZip(bytes: Uint8Array): boolean {
  return bytes[0] === 0x50 && bytes[1] === 0x4b;
}

/**
 * Walks every entry of a zip, inflating those `keep` wants (or all, to measure a package
 * another library will open), and stops with ContainerLimitError at the cap.
 */
export function unzipCapped(
  bytes: Uint8Array,
  keep: (name: string) => boolean = () => true,
  budget = new Budget(),
): Map<string, Uint8Array> {
  const files = new Map<string, Uint8Array>();
  let failure: unknown = null;
  const unzip = new Unzip((file: UnzipFile) => {
    if (failure || !keep(file.name)) return;
    const chunks: Uint8Array[] = [];
    let total = 0;
    file.ondata = (err, chunk, final) => {
      if (failure) return;
      try {
        if (err) throw new DamagedFileError(err.message);
        budget.take(chunk.length);
        chunks.push(chunk);
        total += chunk.length;
        if (final) files.set(file.name, concat(chunks, total));
      } catch (e) {
        failure = e;
        file.terminate();
      }
    };
    file.start();
  });
  unzip.register(UnzipInflate);
  try {
    for (let at = 0; at < bytes.length && !failure; at += SLICE) {
      const end = Math.min(at + SLICE, bytes.length);
      unzip.push(bytes.subarray(at, end), end === bytes.length);
    }
  } catch (e) {
    failure ??= e instanceof ContainerLimitError ? e : new DamagedFileError(String(e));
  }
  if (failure) throw failure;
  return files;
}

/** Measures a whole zip package before a library that cannot be bounded unpacks it. */
export function checkZip(bytes: Uint8Array): void {
  unzipCapped(bytes, () => true);
}
