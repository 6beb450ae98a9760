// The "at what time" dialog behind the custom entries of the reminder and schedule menus.
import { useState } from "react";
import { restRequest } from "../../state";
import { DateTimeField, ErrorLine, Modal, useRunner } from "../../ui";
import { kPickerTexts as T } from "./texts";

const kHourMs = 3_600_000;
const kMinAheadMs = 30_000;

const pad = (n: number) => String(n).padStart(2, "0");

/** The value of a local date-and-time field. */
export const toLocalInput = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T${pad(d.getHours())}:${pad(d.getMinutes())}`;

/** The next full hour at least an hour from now. */
export function initialPick(now: Date): Date {
  const d = new Date(now.getTime() + kHourMs);
  if (d.getMinutes() || d.getSeconds() || d.getMilliseconds()) d.setHours(d.getHours() + 1, 0, 0, 0);
  return d;
}

/** The picked time, or null when it is not comfortably in the future. */
export function acceptPick(value: string, now: Date): Date | null {
  const at = new Date(value);
  return Number.isNaN(at.getTime()) || at.getTime() - now.getTime() <= kMinAheadMs ? null : at;
}

export function TimePicker({ title, onPick, onClose }: { title: string; onPick: (at: Date) => Promise<unknown>; onClose: () => void }) {
  const [value, setValue] = useState(() => toLocalInput(initialPick(new Date())));
  const { busy, error, setError, run } = useRunner();
  const confirm = () => {
    const at = acceptPick(value, new Date());
    if (!at) return setError(T.pickLater);
    void run(async () => (await onPick(at), onClose()));
  };
  return (
    <Modal title={title} onClose={onClose} className="time-picker">
      <label>
        {T.dateTime}
        <DateTimeField value={value} onChange={(e) => setValue(e.target.value)} />
      </label>
      <ErrorLine text={error} />
      <footer>
        <button type="button" onClick={onClose}>
          {T.cancel}
        </button>
        <button type="button" className="primary" disabled={busy} onClick={confirm}>
          {T.confirm}
        </button>
      </footer>
    </Modal>
  );
}

type DialogProps = { modal: Record<string, unknown>; onClose: () => void };
const titleOf = (modal: Record<string, unknown>, fallback: string) => (typeof modal.title === "string" ? modal.title : fallback);

/** A reminder on a message at a chosen time. */
export function RemindAtDialog({ modal, onClose }: DialogProps) {
  const messageId = typeof modal.messageId === "string" ? modal.messageId : null;
  const onPick = async (at: Date) => {
    if (messageId) await restRequest("POST", "/users/@me/saved", { body: { message_id: messageId, remind_at: at.toISOString() } });
  };
  return <TimePicker title={titleOf(modal, T.remindTitle)} onPick={onPick} onClose={onClose} />;
}

/** A scheduled send; the composer that opened it does the sending. */
export function ScheduleAtDialog({ modal, onClose }: DialogProps) {
  const pick = modal.onPick;
  const onPick = async (at: Date) => {
    if (typeof pick === "function") await (pick as (at: Date) => unknown)(at);
  };
  return <TimePicker title={titleOf(modal, T.scheduleTitle)} onPick={onPick} onClose={onClose} />;
}
