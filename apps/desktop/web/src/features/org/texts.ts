// Korean texts of the organisation chart, the directory, the profile card and the export.
export const T = {
  noRows: "내보낼 구성원이 없습니다.",
  googleSplit: "Google 연락처는 3,000명씩 나눠 저장하세요.",
} as const;
