// The section dialog and the dialog that leaves (hides) a direct conversation.
import { useState } from "react";
import { getState, hiddenDms, hooks, openPanel, sessionStore, useSession, type Id } from "../../state";
import { conversationName, ErrorLine, Modal, showToast, useRunner } from "../../ui";
import { voiceStore } from "../voice";
import { createSection, renameSection } from "./actions";
import { T } from "./texts";

interface DialogProps {
  modal: Record<string, unknown>;
  onClose: () => void;
}

const kSectionNameMax = 50;
const str = (v: unknown): string | undefined => (typeof v === "string" ? v : undefined);

export function SectionDialog({ modal, onClose }: DialogProps) {
  const sectionId = str(modal.sectionId);
  const channelId = str(modal.channelId);
  const existing = useSession((s) => s.sections.find((x) => x.id === sectionId));
  const [name, setName] = useState(existing?.name ?? "");
  const { busy, error, run } = useRunner();
  const trimmed = name.trim();
  const valid = trimmed !== "" && [...trimmed].length <= kSectionNameMax;
  const submit = async () => {
    const done = await run(async () => {
      if (existing) await renameSection(existing.id, trimmed);
      else await createSection(trimmed, channelId);
      return true;
    });
    if (done) onClose();
  };
  return (
    <Modal title={existing ? T.sectionRenameTitle : T.sectionCreateTitle} onClose={onClose}>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          if (valid && !busy) void submit();
        }}
      >
        <label className="field">
          <span>{T.sectionName}</span>
          <input value={name} required maxLength={kSectionNameMax} placeholder={T.sectionPlaceholder} autoFocus onChange={(e) => setName(e.target.value)} />
        </label>
        <ErrorLine text={error} />
        <div className="modal-actions">
          <button type="button" onClick={onClose}>
            {T.cancel}
          </button>
          <button type="submit" className="primary" disabled={!valid || busy}>
            {existing ? T.save : T.create}
          </button>
        </div>
      </form>
    </Modal>
  );
}

/** Hides a direct conversation up to the newest message known when the dialog opened. */
export async function leaveDm(channelId: Id, upTo: Id | null): Promise<string> {
  if (upTo) await hiddenDms.hide(channelId, upTo);
  if (voiceStore.getState().channelId === channelId) await hooks.leaveVoice();
  const s = getState();
  if (s.activeId === channelId) sessionStore.setState({ activeId: null });
  if (s.panel?.channelId === channelId) openPanel(null);
  const newest = getState().reads[channelId]?.last_message_id ?? null;
  return newest && (!upTo || newest > upTo) ? T.leftAgain : T.left;
}

export function LeaveDmDialog({ modal, onClose }: DialogProps) {
  const channelId = str(modal.channelId) ?? "";
  const channel = useSession((s) => s.channels[channelId]);
  const meId = useSession((s) => s.me?.user.id);
  const [upTo] = useState(() => getState().reads[channelId]?.last_message_id ?? null);
  const inCall = voiceStore.getState().channelId === channelId;
  const { busy, error, run } = useRunner();
  const name = channel ? conversationName(channel, meId) : T.thisConversation;
  const confirm = async () => {
    const text = await run(() => leaveDm(channelId, upTo));
    if (text === undefined) return;
    onClose();
    showToast(text);
  };
  return (
    <Modal title={T.leaveDm} onClose={onClose}>
      <p>{T.leaveQuestion(name)}</p>
      <p className="hint">{T.leaveExplain}</p>
      {inCall && <p className="hint">{T.leaveCall}</p>}
      <ErrorLine text={error} />
      <div className="modal-actions">
        <button type="button" onClick={onClose}>
          {T.cancel}
        </button>
        <button type="button" className="danger" disabled={busy} onClick={() => void confirm()}>
          {busy ? T.working : T.leave}
        </button>
      </div>
    </Modal>
  );
}
