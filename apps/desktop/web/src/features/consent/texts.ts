// Korean texts of the consent gate. The receiving companies and the five details of each
// scope are neutral placeholders until the operator supplies the legal text.
export const T = {
  titleTerms: "서비스 이용 동의",
  titleTransfer: "개인정보 국외 이전 동의",
  termsSection: "서비스 이용약관 · 필수",
  termsText:
    "본인 계정으로 업무에 필요한 자료만 공유하세요. 괴롭힘, 사칭, 불법 콘텐츠 게시와 기밀 유출을 금지합니다. 위반 시 게시물이 삭제되거나 이용이 제한될 수 있습니다.",
  termsLink: "이용약관 전문",
  privacyLink: "개인정보처리방침",
  termsCheck: "서비스 이용약관에 동의합니다",
  transferSection: "개인정보 국외 이전 · 선택",
  transferIntro: "항목별로 동의 또는 거부를 선택하세요. 모두 거부해도 대화와 전자결재를 이용할 수 있습니다.",
  details: "이전 항목과 보유 기간 등 상세 보기",
  agree: "동의",
  refuse: "거부",
  note: "모든 기기에 적용됩니다. 언제든 ‘국외 이전 동의 관리’에서 거부를 선택하고 저장해 철회할 수 있습니다.",
  versionChanged: "동의서가 변경되었습니다. 앱을 업데이트하거나 웹을 새로고침해 주세요.",
  loadFailed: "동의 내역을 불러올 수 없습니다. 연결 상태를 확인해 주세요.",
  saveFailed: "저장하지 못했습니다. 최신 동의 내역을 다시 불러와 확인해 주세요.",
  cancel: "취소",
  logout: "로그아웃",
  reload: "다시 불러오기",
  saving: "저장 중…",
  saveChanges: "변경 저장",
  saveContinue: "저장하고 계속",
};

export interface ScopeText {
  key: "push" | "ai";
  title: string;
  recipients: string;
  country: string;
  details: [label: string, text: string][];
  refusal: string;
}

const detailLabels = ["처리 목적", "이전 항목", "시기와 방법", "보유·이용 기간", "업체 문의처"] as const;
const placeholder = "운영자가 제공하는 법적 고지로 대체됩니다.";

export const kScopes: ScopeText[] = [
  {
    key: "push",
    title: "모바일 푸시 알림",
    recipients: "푸시 알림 전달 업체 (운영자 고지 예정)",
    country: "국외 (운영자 고지 예정)",
    details: detailLabels.map((label) => [label, placeholder]),
    refusal: "거부하면 모바일 푸시 알림을 받을 수 없습니다.",
  },
  {
    key: "ai",
    title: "AI 업무 지원 · 회의 음성 인식",
    recipients: "AI 처리 업체 (운영자 고지 예정)",
    country: "국외 (운영자 고지 예정)",
    details: detailLabels.map((label) => [label, placeholder]),
    refusal: "거부하면 외부 AI 기능과 자동 제안을 이용할 수 없습니다.",
  },
];
