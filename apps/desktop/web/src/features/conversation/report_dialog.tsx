// Reporting a message to the administrators, with the option to block its author.
import { useState } from "react";
import { useStore } from "zustand";
import { blocks, blockStore, path, restRequest, useSession, type Message } from "../../state";
import { ErrorLine, Modal, useRunner } from "../../ui";
import { currentOf, isStale } from "./current";
import { kReportReasons, kReportTexts as T } from "./texts";

const kMaxDetails = 500;

type Reason = (typeof kReportReasons)[number][0];

interface EvidenceEmbed {
  author_name?: string | null;
  title?: string | null;
  description?: string | null;
  fields?: { name?: string | null; value?: string | null }[] | null;
  footer?: string | null;
  image_url?: string | null;
}

const str = (v: unknown) => (typeof v === "string" && v ? v : null);

/** What the administrators get to see of the message, as text. */
export function evidenceText(m: Message): string {
  const lines: string[] = [];
  if (m.content) lines.push(m.content);
  for (const e of (Array.isArray(m.embeds) ? m.embeds : []) as EvidenceEmbed[]) {
    for (const part of [e.author_name, e.title, e.description]) if (str(part)) lines.push(part as string);
    for (const f of Array.isArray(e.fields) ? e.fields : []) lines.push(`${f.name ?? ""}: ${f.value ?? ""}`);
    if (str(e.footer)) lines.push(e.footer as string);
    if (str(e.image_url)) lines.push(T.image);
  }
  for (const b of Array.isArray(m.buttons) ? (m.buttons as { label?: unknown }[]) : []) if (str(b?.label)) lines.push(b.label as string);
  return lines.join("\n");
}

export const requiresDetails = (reason: Reason | null) => reason === "other";

export function BlockControl({ userId, name }: { userId: string; name: string }) {
  const blocked = useStore(blockStore, (b) => !!b.blocked[userId]);
  const [asking, setAsking] = useState(false);
  const { busy, error, run } = useRunner();
  const set = (block: boolean) => void run(async () => (await blocks.set(userId, block), setAsking(false)));
  return (
    <div className="report-block">
      {blocked ? (
        <p>
          {T.blocked}{" "}
          <button type="button" disabled={busy} onClick={() => set(false)}>
            {T.unblock}
          </button>
        </p>
      ) : asking ? (
        <p>
          {T.askBlock(name)}{" "}
          <button type="button" className="danger" disabled={busy} onClick={() => set(true)}>
            {T.confirmBlock}
          </button>
          <button type="button" onClick={() => setAsking(false)}>
            {T.cancel}
          </button>
        </p>
      ) : (
        <button type="button" onClick={() => setAsking(true)}>
          {T.block}
        </button>
      )}
      <ErrorLine text={error} />
    </div>
  );
}

export function ReportDialog({ modal, onClose }: { modal: Record<string, unknown>; onClose: () => void }) {
  const m = modal.message as Message;
  const [seen] = useState(() => m);
  const current = useSession((s) => currentOf(s, seen));
  const authorName = useSession((s) => (seen.author.user_id ? s.members[seen.author.user_id]?.user.display_name : undefined)) ?? seen.author.name;
  const [reason, setReason] = useState<Reason | null>(null);
  const [details, setDetails] = useState("");
  const [answer, setAnswer] = useState<{ duplicate: boolean } | null>(null);
  const { busy, error, run } = useRunner();
  const stale = isStale(current, seen);
  const text = evidenceText(seen);
  const files = (seen.attachments ?? []).map((a) => a.filename);
  const tooLong = details.length > kMaxDetails;
  const ready = !!reason && (!requiresDetails(reason) || !!details.trim()) && !tooLong && !stale;
  const humanAuthor = !!seen.author.user_id && !seen.author.is_bot && !seen.author.webhook_id;

  const submit = () =>
    void run(async () => {
      const out = await restRequest<{ duplicate?: boolean } | null>("POST", path`/channels/${seen.channel_id}/messages/${seen.id}/reports`, {
        body: { reason, details: details.trim(), edited_at: seen.edited_at ?? null },
      });
      setAnswer({ duplicate: out?.duplicate === true });
    });

  return (
    <Modal title={T.title} onClose={onClose} className="report-dialog">
      <blockquote className="report-evidence">
        <strong>{authorName}</strong>
        <p>{text || (files.length ? "" : T.card)}</p>
        {files.length > 0 && <p>{T.files + files.join(", ")}</p>}
      </blockquote>
      {answer ? (
        <>
          <p role="status">{answer.duplicate ? T.duplicate : T.received}</p>
          {humanAuthor && <BlockControl userId={seen.author.user_id as string} name={authorName} />}
          <footer>
            <button type="button" className="primary" onClick={onClose}>
              {T.ok}
            </button>
          </footer>
        </>
      ) : (
        <>
          <p className="report-notice">{T.notice}</p>
          <fieldset>
            <legend>{T.reason}</legend>
            {kReportReasons.map(([key, label]) => (
              <label key={key}>
                <input type="radio" name="report-reason" value={key} checked={reason === key} onChange={() => setReason(key)} />
                {label}
              </label>
            ))}
          </fieldset>
          <label>
            {T.details + (requiresDetails(reason) ? T.required : T.optional)}
            <textarea value={details} onChange={(e) => setDetails(e.target.value)} />
          </label>
          {tooLong && <p className="error">{T.tooLong}</p>}
          {stale && <p role="alert">{T.stale}</p>}
          <ErrorLine text={error} />
          <footer>
            <button type="button" onClick={onClose}>
              {T.cancel}
            </button>
            <button type="button" className="primary" disabled={!ready || busy} onClick={submit}>
              {busy ? T.submitting : T.submit}
            </button>
          </footer>
        </>
      )}
    </Modal>
  );
}
