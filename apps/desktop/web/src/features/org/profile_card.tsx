// The member profile panel: who, whether reachable now, work information and contacts.
import { Suspense, useEffect, useState } from "react";
import { slots } from "../../app/slots";
import { openUrl } from "../../bridge";
import { openPanel, setModal, useSession, type Member, type UserGroup } from "../../state";
import { Avatar, showToast, timeText, useNow } from "../../ui";
import { callIn, directWith, mayMessage, messageTo, planWith, searchSentBy, voiceChatWith } from "./actions";
import { ledUnits, pathText, profileText, unitPath } from "./tree";

export const kStatusRecheckMs = 30_000;

const kNoDevices: string[] = [];
const kDevices: Record<string, string> = { desktop: "PC 앱", web: "웹", mobile: "모바일" };

export function deviceLabels(devices: readonly string[]): string[] {
  const labels = devices.map((d) => kDevices[d] ?? d);
  if (devices[0] === "mobile" && devices.length > 1) labels[0] = "모바일 우선";
  return labels;
}

/** A mail address only for a plain local@domain; anything else stays text. */
export function mailHref(email: string): string | null {
  return /^[^\s?#&%@]+@[^\s?#&%@]+$/.test(email) ? `mailto:${email}` : null;
}

/** A telephone address only when the number reduces to digits with an optional leading "+". */
export function telHref(number: string): string | null {
  const reduced = number.replace(/[\s().-]/g, "");
  return /^\+?\d+$/.test(reduced) ? `tel:${reduced}` : null;
}

function zoneTime(zone: string, now: number): string | null {
  try {
    return new Intl.DateTimeFormat("ko-KR", { timeZone: zone, hour: "numeric", minute: "2-digit" }).format(now);
  } catch {
    return null;
  }
}

function Contact({ label, value, href, app }: { label: string; value: string; href: string | null; app: string }) {
  return (
    <div className="profile-row">
      <dt>{label}</dt>
      <dd>
        {href ? (
          <a href={href} onClick={(e) => (e.preventDefault(), void openUrl(href).catch(() => showToast(`${app} 앱을 열 수 없습니다.`)))}>
            {value}
          </a>
        ) : (
          value
        )}
      </dd>
    </div>
  );
}

export function ProfileCard({ member: m }: { member: Member }) {
  const meId = useSession((s) => s.me?.user.id);
  const permissions = useSession((s) => s.me?.permissions);
  const conn = useSession((s) => s.conn);
  const devices = useSession((s) => s.onlineDevices?.[m.user.id] ?? kNoDevices);
  const units = useSession((s) => s.orgUnits);
  const groups = useSession((s) => s.groups);
  // Read for the re-render; the actions below look the conversation up themselves.
  const dm = useSession(() => directWith(m.user.id));
  const mayDm = mayMessage(m.user.id, permissions);
  const callChannel = dm ? voiceChatWith(m.user.id) : null;
  const now = useNow(kStatusRecheckMs);
  const [copied, setCopied] = useState<string | null>(null);
  useEffect(() => {
    if (!copied) return;
    const t = setTimeout(() => setCopied(null), 1_800);
    return () => clearTimeout(t);
  }, [copied]);
  const self = m.user.id === meId;
  const grade = profileText(m, "job_grade");
  const title = profileText(m, "title");
  const status = m.profile?.status;
  const statusLive = status && (!status.expires_at || Date.parse(status.expires_at) > now);
  const paused = m.profile?.dnd_until && Date.parse(m.profile.dnd_until) > now ? m.profile.dnd_until : null;
  let availability: string;
  if (m.is_disabled) availability = "비활성 계정";
  else if (conn !== "connected") availability = "연결 확인 중";
  else if (paused) availability = `알림 일시 중지 · ${timeText(new Date(paused))}까지`;
  else if (!m.online) availability = "오프라인";
  else availability = m.auto_away || m.profile?.away ? "자리 비움" : "온라인";
  const path = unitPath(units, m.profile?.org_unit_id);
  const zone = profileText(m, "timezone");
  const work: [string, string][] = [
    ["소속", path.length > 0 ? pathText(path) : profileText(m, "department")],
    ["조직장", ledUnits(units, m.user.id).map((u) => u.name).join(" · ")],
    ["담당 업무", profileText(m, "responsibilities")],
    ["근무지", profileText(m, "work_location")],
    ["근무 시간", profileText(m, "work_hours")],
    ["현지 시각", zone ? `${zoneTime(zone, now) ?? ""} (${zone})` : ""],
    ["그룹", Object.values(groups).filter((g: UserGroup) => g.member_ids.includes(m.user.id)).map((g) => `@${g.handle}`).join(" ")],
  ];
  const email = profileText(m, "email");
  const phone = profileText(m, "phone");
  const mobile = profileText(m, "mobile");
  const acting = !m.user.is_bot && !m.is_disabled;
  return (
    <div className="profile-card">
      <Avatar userId={m.user.id} name={m.user.display_name} picture={m.user.avatar_url ?? null} size={76} />
      <h3>
        {m.user.display_name}
        {grade && <span className="badge">{grade}</span>}
        {m.user.is_bot && <span className="badge">앱</span>}
      </h3>
      {title && title !== grade && <p>{title}</p>}
      <p className="muted">
        @{m.user.username}{" "}
        <button
          type="button"
          title="아이디 복사"
          onClick={() => navigator.clipboard.writeText(m.user.username).then(() => setCopied("복사됨"), () => setCopied("복사 실패"))}
        >
          {copied ?? "복사"}
        </button>
      </p>
      <p className="availability">
        {availability}
        {!m.is_disabled && conn === "connected" && !paused && m.online && devices.length > 0 && ` · ${deviceLabels(devices).join(", ")}`}
      </p>
      {profileText(m, "bio") && <p className="bio">{profileText(m, "bio")}</p>}
      {status && statusLive && (
        <p className="status">
          {status.emoji} {status.text}
          {status.expires_at && ` · ${timeText(new Date(status.expires_at))}까지`}
        </p>
      )}
      {acting && (
        <div className="profile-actions">
          {self ? (
            <>
              <button type="button" onClick={() => setModal({ kind: "profileEdit" })}>
                {" "}프로필 편집
              </button>
              <button type="button" onClick={() => setModal({ kind: "status" })}>
                {" "}상태 설정
              </button>
            </>
          ) : (
            <>
              {mayDm && (
                <button type="button" onClick={() => messageTo(m.user.id)}>
                  {" "}메시지
                </button>
              )}
              {mayDm && callChannel && (
                <button type="button" onClick={() => callIn(callChannel)}>
                  {" "}음성대화
                </button>
              )}
              <button type="button" onClick={() => planWith(m.user.id)}>
                함께할 일정 만들기
              </button>
              <button type="button" onClick={() => searchSentBy(m)}>
                보낸 메시지 검색
              </button>
            </>
          )}
        </div>
      )}
      {acting && !self && (
        <Suspense fallback={null}>
          <slots.blockControl userId={m.user.id} name={m.user.display_name} />
        </Suspense>
      )}
      {work.some(([, v]) => v) && (
        <section>
          <h4>
            업무 정보{" "}
            <button type="button" onClick={() => openPanel({ kind: "org", unitId: m.profile?.org_unit_id ?? undefined })}>
              조직도에서 보기
            </button>
          </h4>
          <dl>
            {work
              .filter(([, v]) => v)
              .map(([k, v]) => (
                <div key={k} className="profile-row">
                  <dt>{k}</dt>
                  <dd>{v}</dd>
                </div>
              ))}
          </dl>
        </section>
      )}
      {(email || phone || mobile) && (
        <section>
          <h4>연락처</h4>
          <dl>
            {email && <Contact label="이메일" value={email} href={mailHref(email)} app="메일" />}
            {phone && <Contact label="전화 · 내선" value={phone} href={telHref(phone)} app="전화" />}
            {mobile && <Contact label="휴대전화" value={mobile} href={telHref(mobile)} app="전화" />}
          </dl>
        </section>
      )}
    </div>
  );
}

export function ProfilePanel({ panel }: { panel: Record<string, unknown> }) {
  const id = typeof panel.userId === "string" ? panel.userId : "";
  const m = useSession((s) => s.members[id]);
  return (
    <div className="profile-panel">
      <header className="panel-header">
        <h2>프로필</h2>
      </header>
      {m ? <ProfileCard member={m} /> : <p className="muted">사용자를 찾을 수 없습니다</p>}
    </div>
  );
}
