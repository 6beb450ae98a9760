// OpenXML presentations and OpenDocument files: measured within the unpacking cap before
// the page's renderer opens them.
import { checkZip } from "./formats/limits";
import { serveDocuments } from "./serve";

serveDocuments<null>((bytes) => {
  checkZip(bytes);
  return null;
});
