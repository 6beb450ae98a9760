// "프로필 편집": the own profile, work information, phones, time zone and photo.
import { useMemo, useState } from "react";
import { restRequest, useSession, type Member } from "../../state";
import { ErrorLine, Modal, PhoneFields, useRunner } from "../../ui";
import { pathText, profileText, unitPath } from "../org";
import { PhotoEditor, renderCrop, type PhotoValue } from "./photo";
import { upsertOwn } from "./user_panel";

export const kFallbackZones = ["Asia/Seoul", "Asia/Tokyo", "Asia/Shanghai", "Asia/Singapore", "Europe/London", "Europe/Berlin", "America/New_York", "America/Los_Angeles", "UTC"];

export function timeZones(): string[] {
  const list = (Intl as { supportedValuesOf?: (key: string) => string[] }).supportedValuesOf;
  try {
    const zones = list?.("timeZone");
    if (zones && zones.length > 0) return zones;
  } catch {
    // Fall through to the short list.
  }
  return kFallbackZones;
}

const kFields = [
  { key: "responsibilities", label: "담당 업무", max: 200, placeholder: "예: 그룹웨어 운영, 계정 발급" },
  { key: "work_location", label: "근무지", max: 80, placeholder: "" },
  { key: "work_hours", label: "근무 시간", max: 80, placeholder: "예: 평일 09:00~18:00" },
  { key: "bio", label: "한 줄 소개", max: 140, placeholder: "예: 계정 관련 문의는 메시지로 주세요." },
] as const;

type Draft = Record<"display_name" | "title" | "department" | "responsibilities" | "work_location" | "work_hours" | "bio" | "phone" | "mobile" | "timezone", string>;

function draftOf(m: Member | undefined): Draft {
  const own = Intl.DateTimeFormat().resolvedOptions().timeZone;
  return {
    display_name: m?.user.display_name ?? "",
    title: profileText(m, "title"),
    department: profileText(m, "department"),
    responsibilities: profileText(m, "responsibilities"),
    work_location: profileText(m, "work_location"),
    work_hours: profileText(m, "work_hours"),
    bio: profileText(m, "bio"),
    phone: profileText(m, "phone"),
    mobile: profileText(m, "mobile"),
    timezone: profileText(m, "timezone") || own,
  };
}

export function ProfileDialog({ onClose }: { onClose: () => void }) {
  const me = useSession((s) => s.me);
  const m = useSession((s) => (s.me ? s.members[s.me.user.id] : undefined));
  const units = useSession((s) => s.orgUnits);
  const [draft, setDraft] = useState<Draft>(() => draftOf(m));
  const [photo, setPhoto] = useState<PhotoValue>(undefined);
  const [photoLoading, setPhotoLoading] = useState(false);
  const [url, setUrl] = useState(() => {
    const a = m?.user.avatar_url ?? me?.user.avatar_url ?? "";
    return /^https?:/.test(a) ? a : "";
  });
  const zones = useMemo(() => timeZones(), []);
  const { busy, error, run } = useRunner();
  const path = unitPath(units, m?.profile?.org_unit_id);
  const current = m?.user.avatar_url ?? me?.user.avatar_url ?? null;
  const set = (key: keyof Draft) => (e: { target: { value: string } }) => setDraft((d) => ({ ...d, [key]: e.target.value }));
  const save = () =>
    void run(async () => {
      const body: Record<string, unknown> = { ...draft, display_name: draft.display_name.trim() };
      if (path.length > 0) delete body.department;
      if (typeof photo === "object") body.avatar_url = renderCrop(photo);
      else if (photo !== undefined) body.avatar_url = photo;
      upsertOwn(await restRequest("PATCH", "/users/@me/profile", { body }));
      onClose();
    });
  if (!me) return null;
  return (
    <Modal title="프로필 편집" onClose={onClose} className="edit-profile-modal">
      <PhotoEditor userId={me.user.id} name={draft.display_name || me.user.display_name} current={current} value={photo} onChange={setPhoto} onLoading={setPhotoLoading} />
      <label>
        표시 이름
        <input required maxLength={64} value={draft.display_name} onChange={set("display_name")} />
      </label>
      <label>
        직함
        <input maxLength={80} placeholder="예: 백엔드 개발자" value={draft.title} onChange={set("title")} />
      </label>
      {path.length > 0 ? (
        <label>
          소속
          <input readOnly value={pathText(path)} />
          <span className="hint">조직도에서 관리자가 지정합니다.</span>
        </label>
      ) : (
        <label>
          부서
          <input maxLength={80} placeholder="예: 플랫폼팀" value={draft.department} onChange={set("department")} />
        </label>
      )}
      <h4>업무 정보</h4>
      <p className="hint">선택 항목입니다. 입력한 내용은 사내 구성원에게 보입니다.</p>
      {kFields.map((f) => (
        <label key={f.key}>
          {f.label}
          <input maxLength={f.max} placeholder={f.placeholder || undefined} value={draft[f.key]} onChange={set(f.key)} />
        </label>
      ))}
      <PhoneFields phone={draft.phone} mobile={draft.mobile} onPhone={(v) => setDraft((d) => ({ ...d, phone: v }))} onMobile={(v) => setDraft((d) => ({ ...d, mobile: v }))} />
      <p className="hint">입력한 연락처는 사내 프로필에 공개됩니다.</p>
      <label>
        시간대
        <select value={draft.timezone} onChange={set("timezone")}>
          {(zones.includes(draft.timezone) ? zones : [draft.timezone, ...zones]).map((z) => (
            <option key={z} value={z}>
              {z}
            </option>
          ))}
        </select>
      </label>
      {typeof photo !== "object" && (
        <details>
          <summary>프로필 사진 URL</summary>
          <input
            maxLength={2048}
            aria-label="프로필 사진 URL"
            value={typeof photo === "string" ? photo : url}
            onChange={(e) => {
              setUrl(e.target.value);
              setPhoto(e.target.value);
            }}
          />
        </details>
      )}
      <ErrorLine text={error} />
      <footer>
        <button type="button" onClick={onClose}>
          취소
        </button>
        <button type="button" className="primary" disabled={busy || photoLoading || draft.display_name.trim() === ""} onClick={save}>
          {busy ? "저장 중…" : "저장"}
        </button>
      </footer>
    </Modal>
  );
}
