// Mounts the document viewer on a fixture named in the address, for the browser tests:
// ?file=NAME&type=CONTENT_TYPE[&legacy=1|&ocr=1]
import { StrictMode, useState } from "react";
import { createRoot } from "react-dom/client";
import { AttachmentPreview, DocumentPreviewDialog, readLegacyText } from "../../../src/features/viewer";
import { readReceiptTotal } from "./ocr";

const params = new URLSearchParams(location.search);
const name = params.get("file") ?? "";
const type = params.get("type");
const bytes = () =>
  fetch(`/fixtures/${encodeURIComponent(name)}`).then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(`HTTP ${r.status}`))));

declare global {
  interface Window {
    __result?: unknown;
  }
}

function App() {
  const [open, setOpen] = useState(true);
  const actions = <button type="button">내려받기</button>;
  if (!open)
    return (
      <p id="closed">
        <button type="button" id="reopen" onClick={() => setOpen(true)}>
          reopen
        </button>
      </p>
    );
  if (params.get("dialog")) return <DocumentPreviewDialog filename={name} load={bytes} close={() => setOpen(false)} actions={actions} />;
  return (
    <AttachmentPreview
      file={{ id: "1", filename: name, size: Number(params.get("size") ?? 1), content_type: type }}
      load={bytes}
      close={() => setOpen(false)}
      actions={actions}
    />
  );
}

if (params.get("legacy")) {
  void bytes().then((b) => readLegacyText(new File([b], name)).then((text) => (window.__result = text ?? "null")));
} else if (params.get("ocr")) {
  void bytes().then((b) => readReceiptTotal(new Blob([b])).then((text) => (window.__result = text ?? "null")));
} else {
  const root = document.getElementById("root");
  if (root) createRoot(root).render(<StrictMode><App /></StrictMode>);
}
