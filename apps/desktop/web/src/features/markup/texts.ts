// Interface texts of message markup and table pasting.
export const kTexts = {
  copyLink: "링크 주소 복사",
  copyMail: "이메일 주소 복사",
  copied: "복사됨",
  copy: "복사",
  copyNotice: "아래 주소를 선택해 직접 복사해 주세요.",
  copyField: "복사할 주소",
  tableTooLarge: "표가 너무 큽니다. 복사 범위를 줄여 주세요.",
  badMerge: "병합된 셀의 범위를 확인해 주세요.",
  overLimit: (limit: number) => `입력 한도 ${limit.toLocaleString("ko-KR")}자를 넘습니다. 표의 범위를 줄여 주세요.`,
} as const;
