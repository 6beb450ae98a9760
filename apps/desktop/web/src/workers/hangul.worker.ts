// Korean word-processor files: HWPX (zip) or HWP 5.0 (compound file), as paragraphs.
import { parseHwp } from "./formats/hwp";
import { parseHwpx } from "./formats/hwpx";
import { isZip } from "./formats/limits";
import { serveDocuments } from "./serve";

serveDocuments((bytes) => (isZip(bytes) ? parseHwpx(bytes) : parseHwp(bytes)));
