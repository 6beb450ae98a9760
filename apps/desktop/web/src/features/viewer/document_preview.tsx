// The preview button of office and PDF files, and the dialog it opens.
import { useCallback, useState, type ReactNode } from "react";
import { CommandBridge } from "../../bridge";
import { documentKind, PREVIEW_MAX_BYTES, type PreviewFile } from "./kinds";
import { Modal } from "./modal";
import { OfficeDocumentView, type Loader } from "./office_document_view";
import { PdfDocumentView } from "./pdf_document_view";
import { T } from "./texts";
import "./viewer.css";

export function DocumentPreviewDialog(props: { filename: string; load: Loader; close: () => void; actions?: ReactNode }) {
  return (
    <Modal title={props.filename} className="document-preview" onClose={props.close}>
      {documentKind(props.filename) === "pdf" ? (
        <PdfDocumentView load={props.load} actions={props.actions} />
      ) : (
        <OfficeDocumentView filename={props.filename} load={props.load} close={props.close} actions={props.actions} />
      )}
    </Modal>
  );
}

export function DocumentPreviewButton(props: { file: PreviewFile; library?: boolean; actions?: ReactNode }) {
  const { file, library = false } = props;
  const [open, setOpen] = useState(false);
  const load = useCallback(() => CommandBridge.previewDocument(file.id, library), [file.id, library]);
  const close = useCallback(() => setOpen(false), []);
  if (!documentKind(file.filename)) return null;
  const tooLarge = file.size > PREVIEW_MAX_BYTES;
  return (
    <>
      <button
        type="button"
        className="btn small doc-button"
        disabled={tooLarge}
        title={tooLarge ? T.previewTooLarge : T.previewButtonTitle}
        onClick={(e) => {
          e.stopPropagation();
          setOpen(true);
        }}
      >
        {T.previewButton}
      </button>
      {open ? <DocumentPreviewDialog filename={file.filename} load={load} close={close} actions={props.actions} /> : null}
    </>
  );
}
