// Binary presentations (.ppt, .pot): slides and their shapes' text.
import { parsePpt } from "./formats/ppt";
import { serveDocuments } from "./serve";

serveDocuments((bytes) => parsePpt(bytes));
