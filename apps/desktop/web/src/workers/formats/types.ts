// Document models the format readers produce and the viewer draws.

export interface Paragraph {
  type: "paragraph";
  text: string;
}
export interface TableCell {
  blocks?: Block[];
  paragraphs?: Paragraph[];
}
export interface Table {
  type: "table";
  rows: { cells: TableCell[] }[];
}
export type Block = Paragraph | Table;

export interface TextRun {
  text: string;
}
export interface Shape {
  paragraphs?: { runs: TextRun[] }[];
  wordArt?: string;
  children?: Shape[];
}
export interface Slide {
  shapes: Shape[];
}

export interface SheetGrid {
  name: string;
  /** Rows of cell texts, as shown; trailing empty cells trimmed. */
  rows: string[][];
  truncated: boolean;
}
