// Spreadsheets are parsed only here: the reader has known parsing advisories, so hostile
// workbooks never run it on the page's thread. The page gets plain cell texts.
import { sheetGrids } from "./formats/sheet";
import { serveDocuments } from "./serve";

serveDocuments((bytes) => sheetGrids(bytes));
