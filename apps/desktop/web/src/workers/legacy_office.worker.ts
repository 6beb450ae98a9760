// One picked file in, its plain text out (null when it cannot be read); one answer.
import { extractLegacyText, legacyKey } from "./legacy_text";

self.onmessage = async (event: MessageEvent<File>) => {
  let answer: string | null;
  try {
    const file = event.data;
    answer = extractLegacyText(new Uint8Array(await file.arrayBuffer()), legacyKey(file.name));
  } catch {
    answer = null;
  }
  self.postMessage(answer);
};
