// Where a user finds the assistant: the top bar's "AI 비서" and a file's "AI에게 질문". Both
// show only while the AI features are available to the signed-in user.
import { useStore } from "zustand";
import { openPanel, useSession } from "../../state";
import { aiStore } from "./store";
import { T } from "./texts";

const useAvailable = () => useStore(aiStore, (s) => s.status?.enabled === true);

export function AssistantButton() {
  const available = useAvailable();
  const open = useSession((s) => s.panel?.kind === "ai");
  if (!available) return null;
  return (
    <button type="button" className={["top-ai", open ? "active" : ""].join(" ").trim()} aria-pressed={open} onClick={() => openPanel(open ? null : { kind: "ai" })}>
      {T.entry}
    </button>
  );
}

/** Opens the file's own chat in the assistant panel. */
export function AskFileButton({ attachmentId, filename }: { attachmentId: string; filename: string }) {
  const available = useAvailable();
  if (!available) return null;
  return (
    <button type="button" className="btn small ai-ask-file" onClick={() => openPanel({ kind: "ai", tab: "file", attachmentId, filename })}>
      {T.askFile}
    </button>
  );
}
