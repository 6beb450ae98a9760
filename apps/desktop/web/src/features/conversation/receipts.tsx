// Who has read one of my messages in a group channel, refreshed while the page is visible.
import { useCallback, useEffect, useRef, useState } from "react";
import { path, restRequest, useSession, type Member, type Message, type OrgUnit } from "../../state";
import { fullStamp, Modal } from "../../ui";
import { kReceiptTexts as T } from "./texts";

const kPollMs = 5_000;
const collator = new Intl.Collator("ko-KR");

interface Receipt {
  user_id: string;
  read: boolean;
}

function unitPath(units: OrgUnit[], id: string | null | undefined): string {
  const names: string[] = [];
  const seen = new Set<string>();
  for (let u = units.find((x) => x.id === id); u && !seen.has(u.id); u = units.find((x) => x.id === u?.parent_id)) {
    seen.add(u.id);
    names.unshift(u.name);
  }
  return names.join(" › ");
}

export function detailOf(m: Member | undefined, units: OrgUnit[]): string {
  if (!m) return "";
  const place = unitPath(units, m.profile?.org_unit_id) || m.profile?.department || "";
  return [place, m.profile?.title ?? "", `@${m.user.username}`].filter(Boolean).join(" · ");
}

const previewOf = (m: Message) => m.content || m.attachments?.[0]?.filename || m.p2p_files?.[0]?.filename || m.embeds?.[0]?.title || "";

export function ReceiptsDialog({ message, onClose }: { message: Message; onClose: () => void }) {
  const members = useSession((s) => s.members);
  const units = useSession((s) => s.orgUnits);
  const [list, setList] = useState<Receipt[] | null>(null);
  const [failed, setFailed] = useState(false);
  const [query, setQuery] = useState("");
  const running = useRef(false);

  const load = useCallback(() => {
    if (running.current) return;
    running.current = true;
    restRequest<Receipt[]>("GET", path`/channels/${message.channel_id}/messages/${message.id}/receipts`).then(
      (answer) => {
        running.current = false;
        setFailed(false);
        setList(Array.isArray(answer) ? answer.filter((r) => typeof r?.user_id === "string") : []);
      },
      () => {
        running.current = false;
        setFailed(true);
      },
    );
  }, [message.channel_id, message.id]);

  useEffect(() => {
    load();
    const timer = setInterval(() => !document.hidden && load(), kPollMs);
    const onVisible = () => !document.hidden && load();
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      clearInterval(timer);
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, [load]);

  const q = query.trim().toLowerCase();
  const rows = (list ?? [])
    .map((r) => ({ ...r, name: members[r.user_id]?.user.display_name ?? T.unknown, detail: detailOf(members[r.user_id], units) }))
    .sort((a, b) => collator.compare(a.name, b.name));
  const shown = rows.filter((r) => !q || r.name.toLowerCase().includes(q) || r.detail.toLowerCase().includes(q));
  const section = (read: boolean) => {
    const all = rows.filter((r) => r.read === read);
    const some = shown.filter((r) => r.read === read);
    return (
      <section className={read ? "receipts-read" : "receipts-unread"}>
        <h4>
          {read ? T.read : T.unread} {q ? `${some.length} / ${all.length}${T.people}` : `${all.length}${T.people}`}
        </h4>
        {some.length === 0 ? (
          <p className="empty">{q ? T.noMatch : read ? T.noneRead : T.allRead}</p>
        ) : (
          <ul>
            {some.map((r) => (
              <li key={r.user_id}>
                <b>{r.name}</b>
                {r.detail && <span className="detail">{r.detail}</span>}
              </li>
            ))}
          </ul>
        )}
      </section>
    );
  };
  return (
    <Modal title={T.title} onClose={onClose} className="receipts-dialog">
      <p className="receipt-time">{fullStamp(new Date(Date.parse(message.created_at ?? "") || 0))}</p>
      <p className="receipt-preview">{previewOf(message)}</p>
      {failed && !list ? (
        <p role="alert">
          {T.failed}
          <button type="button" onClick={load}>{T.retry}</button>
        </p>
      ) : !list ? (
        <p role="status">{T.loading}</p>
      ) : rows.length === 0 ? (
        <p>{T.nobody}</p>
      ) : (
        <>
          <input type="search" placeholder={T.search} aria-label={T.search} value={query} onChange={(e) => setQuery(e.target.value)} />
          {section(false)}
          {section(true)}
        </>
      )}
      <p className="receipt-footer">{T.footer}</p>
    </Modal>
  );
}
