// "접속 중": colleagues online now, searchable, each opening a 1:1 conversation or the profile.
import { useMemo, useState } from "react";
import "./sidebar.css";
import { hasPermission, openDm, openPanel, useSession, type Channel, type Id, type Member } from "../../state";
import { Avatar, presenceOf, showToast, useNow } from "../../ui";
import { byName, departmentOf, isActive, profileText, unitMap } from "../org";
import { statusEmoji } from "./model";
import { O } from "./texts";

const kDeviceLabels: Record<string, string> = { desktop: "PC 앱", web: "웹", mobile: "모바일" };

export interface OnlineRow {
  member: Member;
  detail: string;
  /** "알림 중지", "자리 비움" or "모바일 우선" in front of the detail line, or "". */
  lead: string;
  devices: string[];
}

/** Whether a direct conversation with just this person exists. */
export function hasDmWith(channels: Record<Id, Channel>, meId: Id | undefined, userId: Id): boolean {
  return Object.values(channels).some((c) => {
    if (c.kind !== "dm") return false;
    const others = (c.recipients ?? []).filter((u) => u.id !== meId);
    return others.length === 1 && others[0]?.id === userId;
  });
}

export function onlineRows(members: Record<Id, Member>, devices: Record<Id, string[]>, meId: Id | undefined, byId: Parameters<typeof departmentOf>[1], now: number): OnlineRow[] {
  return Object.values(members)
    .filter((m) => m.online && isActive(m) && m.user.id !== meId)
    .sort(byName)
    .map((m) => {
      const grade = profileText(m, "job_grade");
      const title = profileText(m, "title");
      const parts = [title !== grade ? title : "", departmentOf(m, byId)].filter(Boolean);
      const list = devices[m.user.id] ?? [];
      const presence = presenceOf(m, now);
      const lead = presence === "dnd" ? O.dnd : presence === "away" ? O.away : list[0] === "mobile" && list.length > 1 ? O.mobileFirst : "";
      return { member: m, detail: parts.join(" · ") || "@" + m.user.username, lead, devices: list.map((d) => kDeviceLabels[d] ?? d) };
    });
}

export function matchesOnline(r: OnlineRow, q: string): boolean {
  const m = r.member;
  return [m.user.display_name, m.user.username, profileText(m, "job_grade"), r.detail, profileText(m, "department"), profileText(m, "responsibilities"), profileText(m, "work_location")].some(
    (t) => t.toLowerCase().includes(q),
  );
}

export function OnlinePanel() {
  const members = useSession((s) => s.members);
  const devices = useSession((s) => s.onlineDevices);
  const units = useSession((s) => s.orgUnits);
  const channels = useSession((s) => s.channels);
  const me = useSession((s) => s.me);
  const now = useNow(60_000);
  const [query, setQuery] = useState("");
  const meId = me?.user.id;
  const byId = useMemo(() => unitMap(units), [units]);
  const all = useMemo(() => (devices ? onlineRows(members, devices, meId, byId, now) : []), [members, devices, meId, byId, now]);
  const q = query.trim().toLowerCase();
  const rows = q ? all.filter((r) => matchesOnline(r, q)) : all;
  const mayStart = hasPermission(me?.permissions, "START_DMS");
  const empty = devices === null ? O.waiting : q ? O.noResults : all.length === 0 ? O.nobody : null;
  return (
    <div className="online-panel">
      <h2>{O.title}</h2>
      <p className="hint">{q ? O.filtered(rows.length, all.length) : O.count(all.length)}</p>
      <input className="picker-search" value={query} placeholder={O.search} aria-label={O.searchLabel} onChange={(e) => setQuery(e.target.value)} />
      {rows.length === 0 && empty && <p className="section-empty">{empty}</p>}
      {rows.map((r) => {
        const m = r.member;
        const name = m.user.display_name;
        const chat = mayStart || hasDmWith(channels, meId, m.user.id);
        const status = statusEmoji(m, now);
        const statusText = status ? (m.profile?.status?.text ?? "") : "";
        return (
          <button
            key={m.user.id}
            type="button"
            className="online-row"
            title={chat ? O.chatTitle(name) : O.profileTitle(name)}
            onClick={() => (chat ? void openDm(m.user.id, showToast) : openPanel({ kind: "profile", userId: m.user.id }))}
          >
            <Avatar userId={m.user.id} name={name} picture={m.user.avatar_url} size={32} presence={presenceOf(m, now)} />
            <span className="who">
              <span className="line1">
                <strong>{name}</strong>
                {profileText(m, "job_grade") && <span className="hint">{profileText(m, "job_grade")}</span>}
                {status && <span>{status}</span>}
                {r.devices.map((d) => (
                  <span key={d} className="device">
                    {d}
                  </span>
                ))}
                {statusText && <span className="hint">{statusText}</span>}
              </span>
              <span className="line2">
                {r.lead && r.lead + " · "}
                {r.detail}
              </span>
            </span>
          </button>
        );
      })}
    </div>
  );
}
