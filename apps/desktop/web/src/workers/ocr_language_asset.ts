// Build step: Debian's Korean OCR language data (package tesseract-ocr-kor), gzipped into
// the bundle as one asset; the receipt worker imports its address.
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { gzipSync } from "node:zlib";
import type { Plugin } from "vite";

export const OCR_LANGUAGE_MODULE = "virtual:ocr-language-kor";
const RESOLVED = `\0${OCR_LANGUAGE_MODULE}`;
const DEFAULT_PATH = "/usr/share/tesseract-ocr/5/tessdata/kor.traineddata";

export function ocrLanguageAsset(path = process.env.QZ_TESSDATA_KOR ?? DEFAULT_PATH): Plugin {
  return {
    name: "ocr-language-asset",
    resolveId: (id) => (id === OCR_LANGUAGE_MODULE ? RESOLVED : null),
    load(id) {
      if (id !== RESOLVED) return null;
      let data: Buffer;
      try {
        data = readFileSync(path);
      } catch {
        this.error(`Korean OCR data missing at ${path} (Debian package tesseract-ocr-kor)`);
      }
      // gzip writes no time stamp here, so the asset is the same on every build.
      const source = gzipSync(data, { level: 9 });
      const hash = createHash("sha256").update(source).digest("base64url").slice(0, 8);
      const fileName = `assets/kor.traineddata-${hash}.gz`;
      this.emitFile({ type: "asset", fileName, source });
      return `export default ${JSON.stringify(`/${fileName}`)};`;
    },
  };
}
