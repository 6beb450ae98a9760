// OpenXML presentations: slides and their shapes' text. OpenDocument files are only
// measured within the unpacking cap before the page's reader opens them.
import { checkZip } from "./formats/limits";
import { parsePptx } from "./formats/pptx";
import type { Slide } from "./formats/types";
import { serveDocuments } from "./serve";

serveDocuments<Slide[] | null>((bytes, name) => {
  if (/\.od[tp]$/i.test(name)) {
    checkZip(bytes);
    return null;
  }
  return parsePptx(bytes);
});
