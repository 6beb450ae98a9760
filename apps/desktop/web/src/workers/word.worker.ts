// Word files: measures an OpenXML package within the unpacking cap, or reads a binary .doc.
import { parseDoc } from "./formats/doc";
import { checkZip, isZip } from "./formats/limits";
import type { Block } from "./formats/types";
import { serveDocuments } from "./serve";

serveDocuments<Block[] | null>((bytes) => {
  if (isZip(bytes)) {
    checkZip(bytes);
    return null;
  }
  return parseDoc(bytes);
});
