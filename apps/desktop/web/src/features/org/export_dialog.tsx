// "조직도 연락처 내보내기": choose who and which format, then save through the native side.
import { useMemo, useState } from "react";
import { CommandBridge } from "../../bridge";
import { errorText, getState } from "../../state";
import { ErrorLine, Modal, showToast } from "../../ui";
import { buildFile, defaultOptions, isOutlook, kFormats, kGooglePart, selectRows, splitParts, type ExportFormat, type ExportOptions } from "./export";
import { flatten, orgTree, pathText, unitPath } from "./tree";

const kFormatText: Record<ExportFormat, [string, string]> = {
  excel: ["Excel 통합 문서 (.xlsx)", "부서별로 정렬하고 열 필터를 넣습니다. 전화번호 앞의 0과 국가번호가 유지됩니다."],
  google: ["Google 연락처 · Google CSV (.csv)", "Google 주소록(contacts.google.com)에서 가져오기 → 파일 선택으로 저장한 CSV를 불러오세요."],
  outlook: ["새 Outlook · 웹용 Outlook · Outlook.com (.csv)", "Outlook에서 사람 → 연락처 관리 → 연락처 가져오기를 선택하세요. UTF-8 CSV로 저장합니다."],
  classic: ["클래식 Outlook · Microsoft 365 / 2024 / 2021 / 2019 / 2016 (.csv)", "파일 → 열기 및 내보내기 → 가져오기/내보내기에서 CSV를 선택하세요. 열이 맞지 않으면 사용자 지정 필드 매핑을 확인하세요."],
  legacy: ["Outlook 2013 / 2010 · 한국어 Windows 호환 (.csv)", "가져오기 마법사에서 쉼표로 구분된 값(Windows)을 선택하세요. 한글이 깨지면 인코딩을 바꿔 다시 저장하세요."],
  mac: ["Mac용 Outlook (.vcf)", "저장한 vCard 파일 하나를 Mac용 Outlook의 사람 또는 연락처 목록으로 드래그하세요."],
  apple: ["Apple 연락처 · iPhone / Mac / iCloud (.vcf)", "여러 연락처를 vCard 3.0 파일 하나에 담습니다. Apple 연락처에서 열거나 iCloud 연락처에서 가져오세요."],
  csv: ["일반 CSV · UTF-8 (.csv)", "첫 행에 한국어 열 제목을 넣습니다. 연락처를 다른 시스템으로 옮길 때 사용하세요."],
};

export function ExportDialog({ modal, onClose }: { modal: Record<string, unknown>; onClose: () => void }) {
  // The people and units as they were when the dialog opened.
  const [snapshot] = useState(() => {
    const s = getState();
    return { members: Object.values(s.members), units: s.orgUnits };
  });
  const searchIds = Array.isArray(modal.searchIds) ? (modal.searchIds as string[]) : null;
  const unitId = typeof modal.unitId === "string" ? modal.unitId : null;
  const nodes = useMemo(() => flatten(orgTree(snapshot.units, []).roots), [snapshot]);
  const [scope, setScopeRaw] = useState(unitId ?? (searchIds ? "search" : "all"));
  const [withChildren, setWithChildren] = useState(true);
  const [options, setOptions] = useState<ExportOptions>(defaultOptions);
  const [part, setPart] = useState(0);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const rows = useMemo(() => selectRows(snapshot.members, snapshot.units, scope, searchIds, withChildren), [snapshot, scope, searchIds, withChildren]);
  const parts = splitParts(rows, options.format);
  const current = parts[Math.min(part, parts.length - 1)] ?? [];
  const split = parts.length > 1;
  const hasKids = nodes.some((n) => n.unit.id === scope && n.children.length > 0);
  const set = (o: Partial<ExportOptions>) => {
    setError(null);
    setOptions((old) => ({ ...old, ...o }));
  };
  const setScope = (v: string) => {
    setError(null);
    setPart(0);
    setScopeRaw(v);
  };
  const save = async () => {
    setSaving(true);
    setError(null);
    try {
      const file = await buildFile(current, options);
      const args: Record<string, unknown> = { format: file.format, content: file.content };
      if (split) args.part = part + 1;
      const written = await CommandBridge.saveOrgExport(args);
      if (written === true) {
        showToast(`${current.length}명의 연락처를 저장했습니다.`);
        if (part + 1 < parts.length) setPart(part + 1);
        else onClose();
      }
    } catch (e) {
      setError(errorText(e));
    } finally {
      setSaving(false);
    }
  };
  return (
    <Modal title="조직도 연락처 내보내기" onClose={() => !saving && onClose()} className="org-export">
      <fieldset disabled={saving}>
        <label>
          내보낼 범위
          <select value={scope} onChange={(e) => setScope(e.target.value)}>
            <option value="all">전체 구성원</option>
            {searchIds && <option value="search">현재 검색 결과</option>}
            {nodes.map((n) => (
              <option key={n.unit.id} value={n.unit.id}>
                {pathText(unitPath(snapshot.units, n.unit.id))}
              </option>
            ))}
            <option value="unassigned">소속 미지정</option>
          </select>
        </label>
        {hasKids && (
          <label>
            <input type="checkbox" checked={withChildren} onChange={(e) => (setError(null), setPart(0), setWithChildren(e.target.checked))} />
            하위 조직 포함
          </label>
        )}
        <label>
          파일 형식
          <select
            value={options.format}
            onChange={(e) => {
              const format = e.target.value as ExportFormat;
              setPart(0);
              set({ format, encoding: format === "legacy" ? "cp949" : "csv" });
            }}
          >
            {kFormats.map((f) => (
              <option key={f} value={f}>
                {kFormatText[f][0]}
              </option>
            ))}
          </select>
        </label>
        <p className="hint">{kFormatText[options.format][1]}</p>
        {isOutlook(options.format) && (
          <label>
            Outlook 표시 언어
            <select value={options.language} onChange={(e) => set({ language: e.target.value as "ko" | "en" })}>
              <option value="ko">한국어</option>
              <option value="en">English</option>
            </select>
          </label>
        )}
        {(options.format === "classic" || options.format === "legacy") && (
          <label>
            CSV 인코딩
            <select value={options.encoding} onChange={(e) => set({ encoding: e.target.value as "csv" | "cp949" })}>
              <option value="csv">UTF-8</option>
              <option value="cp949">한국어 (CP949)</option>
            </select>
          </label>
        )}
        {options.format === "google" && (
          <label>
            Google 연락처 라벨 (선택)
            <input maxLength={100} value={options.googleLabel} onChange={(e) => set({ googleLabel: e.target.value })} />
          </label>
        )}
        {options.format === "google" && split && (
          <label>
            저장할 파일 · 최대 3,000명씩 나눠 저장
            <select value={part} onChange={(e) => (setError(null), setPart(Number(e.target.value)))}>
              {parts.map((p, i) => (
                <option key={i} value={i}>
                  {i + 1} / {parts.length} · {i * kGooglePart + 1}~{i * kGooglePart + p.length}번째
                </option>
              ))}
            </select>
          </label>
        )}
        <label>
          회사명
          <input maxLength={100} value={options.company} onChange={(e) => set({ company: e.target.value })} />
        </label>
        <p className="summary">
          {rows.length === 0 ? "내보낼 구성원이 없습니다." : `구성원 ${rows.length}명`}
          {split && ` · 이 파일 ${current.length}명`}
        </p>
        <p className="muted">이름 · 회사 · 부서 · 직책 · 이메일</p>
        <label>
          <input type="checkbox" checked={options.phone} onChange={(e) => set({ phone: e.target.checked })} />
          전화번호 포함 ({current.filter((r) => r.phone).length}명 등록)
        </label>
        <label>
          <input type="checkbox" checked={options.mobile} onChange={(e) => set({ mobile: e.target.checked })} />
          휴대전화 번호 포함 ({current.filter((r) => r.mobile).length}명 등록)
        </label>
        <p className="hint">사내 연락처가 담긴 파일입니다. 기존 전화번호에 개인 번호가 있는지 확인한 뒤 저장하세요.</p>
      </fieldset>
      <ErrorLine text={error} />
      <footer>
        <button type="button" disabled={saving} onClick={onClose}>
          취소
        </button>
        <button type="button" className="primary" disabled={saving || rows.length === 0} onClick={() => void save()}>
          ⤓ {saving ? "저장 중…" : "파일로 저장"}
        </button>
      </footer>
    </Modal>
  );
}
