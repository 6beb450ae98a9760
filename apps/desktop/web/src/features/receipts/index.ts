// Receipt scanning for expense documents, used by the approval screens.
export { ReceiptPanel, type ReceiptResult } from "./panel";
export { amountInWords, evidenceFileProblem } from "./logic";
