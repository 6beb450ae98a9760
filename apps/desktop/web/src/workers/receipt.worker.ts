// Reads the paid total of one receipt photo per request: "12000", "" when it cannot be
// told, null when anything failed. The engine starts once per worker; a failed start is
// remembered, so the screen replaces a worker that answered null.
import TesseractCore from "tesseract.js-core/tesseract-core-lstm.js";
import wasmUrl from "tesseract.js-core/tesseract-core-lstm.wasm?url";
import languageUrl from "virtual:ocr-language-kor";
import { gunzipSync } from "fflate";
import { assetBytes } from "./asset_bytes";
import { extractReceiptTotal } from "./receipt_total";

interface TessApi {
  Init(dataPath: string | null, lang: string, oem: number): number;
  SetPageSegMode(mode: number): void;
  SetImageFile(): number;
  GetUTF8Text(): string;
  Clear(): void;
}
interface Engine {
  FS: { writeFile(path: string, data: Uint8Array): void; unlink(path: string): void };
  TessBaseAPI: new () => TessApi;
}

const LSTM_ONLY = 1;
const SINGLE_BLOCK = 6;

async function loadOcrAsset(url: string): Promise<Uint8Array> {
  try {
    return await assetBytes(url);
  } catch {
    throw new Error("OCR asset unavailable");
  }
}

export async function startOcrEngine(): Promise<{ engine: Engine; api: TessApi }> {
  const [wasm, language] = await Promise.all([loadOcrAsset(wasmUrl), loadOcrAsset(languageUrl)]);
  const engine = (await TesseractCore({ wasmBinary: wasm, printErr: () => undefined, print: () => undefined })) as Engine;
  engine.FS.writeFile("kor.traineddata", language[0] === 0x1f ? gunzipSync(language) : language);
  const api = new engine.TessBaseAPI();
  if (api.Init(null, "kor", LSTM_ONLY) !== 0) throw new Error("OCR init failed");
  api.SetPageSegMode(SINGLE_BLOCK);
  return { engine, api };
}

let started: ReturnType<typeof startOcrEngine> | null = null;

async function read(image: Blob): Promise<string> {
  started ??= startOcrEngine();
  const { engine, api } = await started;
  engine.FS.writeFile("/input", new Uint8Array(await image.arrayBuffer()));
  try {
    if (api.SetImageFile() !== 0) throw new Error("OCR decode failed");
    return extractReceiptTotal(api.GetUTF8Text());
  } finally {
    api.Clear();
    engine.FS.unlink("/input");
  }
}

self.onmessage = (event: MessageEvent<Blob>) => {
  read(event.data).then(
    (total) => self.postMessage(total),
    () => self.postMessage(null),
  );
};
