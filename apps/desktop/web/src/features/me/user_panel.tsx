// The signed-in user's panel at the bottom of the sidebar, its menu, and the status and
// quiet-hours dialogs.
import { useRef, useState } from "react";
import { applyEvent, errorText, getState, hasAnyPermission, hasPermission, logout, openPanel, restRequest, sessionStore, setModal, useSession, type Me, type Member } from "../../state";
import { Avatar, DateTimeField, ErrorLine, Menu, Modal, presenceOf, showToast, TimeField, timeText, type MenuItem, type Rect, useNow, useRunner } from "../../ui";
import { kAdminMenuBits } from "../admin";
import { openTransferSettings } from "../consent";
import { updateMenuEntries } from "../updates";
import { kDefaultEmoji, kExpiryLabels, kPauseLabels, kPresets, pauseUntil, statusAction, statusExpiry, type ExpiryChoice, type PauseChoice } from "./times";
import "./me.css";

/** Every answer that carries the own member record goes to the store as "member_upsert". */
export const upsertOwn = (m: unknown) => {
  if (m && typeof m === "object") applyEvent({ t: "member_upsert", d: m });
};

const presence = (body: Record<string, unknown>) => restRequest<Member>("PATCH", "/users/@me/presence", { body }).then(upsertOwn);

const quick = (work: () => Promise<unknown>) => void work().catch((e: unknown) => showToast(errorText(e)));

function pausedUntil(m: Member | undefined, now: number): string | null {
  const until = m?.profile?.dnd_until;
  return until && Date.parse(until) > now ? until : null;
}

export function UserPanel() {
  const me = useSession((s) => s.me);
  const m = useSession((s) => (s.me ? s.members[s.me.user.id] : undefined));
  const [menuAt, setMenuAt] = useState<Rect | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const now = useNow(30_000);
  if (!me) return null;
  const status = m?.profile?.status;
  const paused = pausedUntil(m, now);
  const p = presenceOf(m, now);
  let line: string;
  if (me.invisible) line = "오프라인으로 표시 중";
  else if (status && (status.emoji || status.text)) line = `${status.emoji} ${status.text}`.trim();
  else if (paused) line = "알림 일시 중지됨";
  else line = p === "offline" ? "오프라인" : p === "active" ? "활성" : "자리 비움";
  return (
    <div className="user-panel">
      <button
        type="button"
        ref={button}
        className="user-panel-button"
        onClick={() => {
          const r = button.current?.getBoundingClientRect();
          if (r) setMenuAt({ left: r.left, top: r.top, width: r.width, height: r.height });
        }}
      >
        <Avatar userId={me.user.id} name={me.user.display_name} picture={me.user.avatar_url ?? null} size={36} presence={me.invisible ? "offline" : p} />
        <span className="user-panel-text">
          <span className="user-panel-name">{me.user.display_name}</span>
          <span className="muted">{line}</span>
        </span>
        {paused && <span aria-label="알림 일시 중지됨">🔕</span>}
      </button>
      {menuAt && <Menu anchor={menuAt} placement="above" onClose={() => setMenuAt(null)} items={userMenu(me, m, now)} />}
    </div>
  );
}

function userMenu(me: Me, m: Member | undefined, now: number): MenuItem[] {
  const status = m?.profile?.status;
  const hasStatus = Boolean(status && (status.emoji || status.text));
  const paused = pausedUntil(m, now);
  const schedule = m?.profile?.dnd_schedule;
  const items: MenuItem[] = [{ heading: hasStatus && status ? `${status.emoji} ${status.text || "상태"}` : "상태 없음" }, { label: hasStatus ? "상태 변경…" : "상태 설정…", onClick: () => setModal({ kind: "status" }) }];
  if (hasStatus) items.push({ label: "상태 지우기", onClick: () => quick(() => restRequest("DELETE", "/users/@me/status").then(upsertOwn)) });
  if (hasPermission(me.permissions, "APPEAR_OFFLINE")) {
    items.push({
      label: me.invisible ? "오프라인 표시 해제" : "오프라인으로 표시",
      onClick: () =>
        quick(async () => {
          const next = await restRequest<Me>("PUT", "/users/@me/visibility", { body: { invisible: !me.invisible } });
          // A late answer for another sign-in must not replace the current user.
          if (next && getState().me?.user.id === next.user?.id) sessionStore.setState({ me: next });
        }),
    });
  }
  const away = Boolean(m?.profile?.away);
  items.push({ label: away ? "나를 활성으로 설정" : "나를 자리 비움으로 설정", disabled: me.invisible === true, onClick: () => quick(() => presence({ away: !away })) });
  items.push({ label: "알림 설정", onClick: () => setModal({ kind: "desktopNotifications" }) });
  const pauseMenu: MenuItem[] = [];
  if (paused) pauseMenu.push({ label: "알림 다시 받기", onClick: () => quick(() => presence({ dnd_until: null })) });
  for (const c of Object.keys(kPauseLabels) as PauseChoice[]) pauseMenu.push({ label: kPauseLabels[c], onClick: () => quick(() => presence({ dnd_until: pauseUntil(c, Date.now()).toISOString() })) });
  pauseMenu.push({ label: "직접 지정…", onClick: () => setModal({ kind: "pauseUntil" }) }, "sep", {
    label: schedule ? `방해 금지 시간 ${schedule.start}–${schedule.end}` : "방해 금지 시간 설정…",
    onClick: () => setModal({ kind: "dndSchedule" }),
  });
  items.push({ label: paused ? `알림 일시 중지됨 · ${timeText(new Date(paused))}까지` : "알림 일시 중지", submenu: pauseMenu });
  items.push("sep", { label: "프로필 보기", onClick: () => openPanel({ kind: "profile", userId: me.user.id }) }, { label: "국외 이전 동의 관리", onClick: openTransferSettings });
  if (hasPermission(me.permissions, "USE_MCP")) items.push({ label: "개인 MCP 연결…", onClick: () => setModal({ kind: "personalMcp" }) });
  items.push({ label: "프로필 편집…", onClick: () => setModal({ kind: "profileEdit" }) }, { label: "음성 · 영상 설정…", onClick: () => setModal({ kind: "voiceDevices" }) });
  if (hasAnyPermission(me.permissions, ...kAdminMenuBits)) items.push({ label: "워크스페이스 관리", onClick: () => setModal({ kind: "admin" }) });
  items.push("sep", ...updateMenuEntries().map((e) => ({ label: e.label, checked: e.checked, onClick: e.run })), { label: "로그아웃", onClick: () => void logout() });
  return items;
}

const kEmoji = [kDefaultEmoji, ...kPresets.map((p) => p.emoji), "🙂", "🎧", "🔥", "✈️", "🏃"];

export function StatusDialog({ onClose }: { onClose: () => void }) {
  const m = useSession((s) => (s.me ? s.members[s.me.user.id] : undefined));
  const current = m?.profile?.status ?? null;
  const [emoji, setEmoji] = useState(current?.emoji || kDefaultEmoji);
  const [text, setText] = useState(current?.text ?? "");
  const [expiry, setExpiry] = useState<ExpiryChoice>("none");
  const [picking, setPicking] = useState(false);
  const { busy, error, run } = useRunner();
  const save = () =>
    void run(async () => {
      const action = statusAction(emoji, text, current !== null);
      if (action === "put") {
        const until = statusExpiry(expiry, Date.now());
        upsertOwn(await restRequest("PUT", "/users/@me/status", { body: until ? { emoji, text: text.trim(), expires_at: until.toISOString() } : { emoji, text: text.trim() } }));
      } else if (action === "delete") upsertOwn(await restRequest("DELETE", "/users/@me/status"));
      onClose();
    });
  return (
    <Modal title="상태 설정" onClose={onClose} className="status-modal">
      <div className="status-input">
        <button type="button" title="이모지 선택" onClick={() => setPicking((v) => !v)}>
          {emoji}
        </button>
        <input maxLength={100} placeholder="상태를 입력하세요" aria-label="상태를 입력하세요" value={text} onChange={(e) => setText(e.target.value)} />
        {text && (
          <button type="button" aria-label="지우기" onClick={() => setText("")}>
            ×
          </button>
        )}
      </div>
      {picking && (
        <div className="emoji-choices">
          {kEmoji.map((e) => (
            <button key={e} type="button" onClick={() => (setEmoji(e), setPicking(false))}>
              {e}
            </button>
          ))}
        </div>
      )}
      <ul className="status-presets">
        {kPresets.map((p) => (
          <li key={p.text}>
            <button type="button" aria-pressed={p.emoji === emoji && p.text === text && p.expiry === expiry} onClick={() => (setEmoji(p.emoji), setText(p.text), setExpiry(p.expiry))}>
              {p.emoji} {p.text} <span className="muted">— {kExpiryLabels[p.expiry]}</span>
            </button>
          </li>
        ))}
      </ul>
      <label>
        상태 자동 해제
        <select value={expiry} onChange={(e) => setExpiry(e.target.value as ExpiryChoice)}>
          {(Object.keys(kExpiryLabels) as ExpiryChoice[]).map((c) => (
            <option key={c} value={c}>
              {c === "none" ? kExpiryLabels[c] : `${kExpiryLabels[c]} 후`}
            </option>
          ))}
        </select>
      </label>
      <ErrorLine text={error} />
      <footer>
        {current && (
          <button type="button" disabled={busy} onClick={() => void run(async () => (upsertOwn(await restRequest("DELETE", "/users/@me/status")), onClose()))}>
            상태 지우기
          </button>
        )}
        <button type="button" className="primary" disabled={busy} onClick={save}>
          저장
        </button>
      </footer>
    </Modal>
  );
}

export function DndScheduleDialog({ onClose }: { onClose: () => void }) {
  const schedule = useSession((s) => (s.me ? s.members[s.me.user.id]?.profile?.dnd_schedule : undefined)) ?? null;
  const [on, setOn] = useState(schedule !== null);
  const [start, setStart] = useState(schedule?.start ?? "22:00");
  const [end, setEnd] = useState(schedule?.end ?? "08:00");
  const { busy, error, run } = useRunner();
  return (
    <Modal title="방해 금지 시간" onClose={onClose}>
      <p className="hint">설정한 시간에는 매일 알림을 잠시 멈춥니다. 내 프로필에 설정된 시간대를 따릅니다.</p>
      <label>
        <input type="checkbox" checked={on} onChange={(e) => setOn(e.target.checked)} />
        매일 방해 금지 사용
      </label>
      <label>
        시작
        <TimeField disabled={!on} value={start} onChange={(e) => setStart(e.target.value)} />
      </label>
      <label>
        종료
        <TimeField disabled={!on} value={end} onChange={(e) => setEnd(e.target.value)} />
      </label>
      <ErrorLine text={error} />
      <footer>
        <button type="button" onClick={onClose}>
          취소
        </button>
        <button type="button" className="primary" disabled={busy} onClick={() => void run(async () => (await presence({ dnd_schedule: on ? { start, end } : null }), onClose()))}>
          저장
        </button>
      </footer>
    </Modal>
  );
}

export function PauseUntilDialog({ onClose }: { onClose: () => void }) {
  const [value, setValue] = useState("");
  const { busy, error, run } = useRunner();
  return (
    <Modal title="언제까지 알림을 멈출까요?" onClose={onClose}>
      <DateTimeField aria-label="언제까지 알림을 멈출까요?" value={value} onChange={(e) => setValue(e.target.value)} />
      <ErrorLine text={error} />
      <footer>
        <button type="button" onClick={onClose}>
          취소
        </button>
        <button type="button" className="primary" disabled={busy || value === "" || Number.isNaN(new Date(value).getTime())} onClick={() => void run(async () => (await presence({ dnd_until: new Date(value).toISOString() }), onClose()))}>
          저장
        </button>
      </footer>
    </Modal>
  );
}

