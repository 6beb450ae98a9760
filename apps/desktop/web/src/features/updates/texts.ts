// Korean texts of the update card, the version gate and the user-menu entries.
export const T = {
  installingGate: (v: string) => `새 버전 ${v} 설치 중`,
  installingText: "서명을 확인하고 설치한 뒤 앱을 다시 시작합니다.",
  requiredTitle: "업데이트가 필요합니다",
  requiredText: (build: string, required: string) =>
    `지금 버전(${build})은 이 서버에서 더 이상 쓸 수 없습니다. ${required} 이상으로 업데이트해 주세요.`,
  updateTo: (v: string) => `${v}(으)로 업데이트`,
  checkAgain: "다시 확인",
  openDownload: "내려받기 페이지 열기",
  close: "닫기",
  cardTitle: (v: string) => `새 버전 ${v}이 나왔습니다`,
  current: (v: string) => `지금 쓰는 버전 ${v}`,
  autoHint: "앱을 완전히 종료한 뒤 다시 실행하면 자동으로 설치합니다.",
  later: "나중에",
  updateNow: "지금 업데이트",
  preparing: "내려받을 준비 중…",
  installingSoon: " · 설치하는 중, 곧 다시 시작합니다",
  lastAttemptFailed: "지난 설치가 완료되지 않았습니다. 지금 업데이트를 눌러 다시 시도하세요.",
  menuAutomatic: "앱 실행 시 자동 업데이트",
  menuCheck: (v: string) => `업데이트 확인 · 버전 ${v}`,
  upToDate: (v: string) => `최신 버전입니다 (${v})`,
};
