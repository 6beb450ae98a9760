// Text files: strict UTF-8 first (a byte-order mark is dropped), then EUC-KR.
const utf8 = new TextDecoder("utf-8", { fatal: true });

export function decodeText(bytes: ArrayBuffer | Uint8Array): string {
  try {
    return utf8.decode(bytes);
  } catch {
    // Decoding "euc-kr" is the Windows code page 949 superset, as Korean files expect.
    return new TextDecoder("euc-kr").decode(bytes);
  }
}
