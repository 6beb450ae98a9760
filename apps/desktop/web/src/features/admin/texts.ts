// Korean texts of the administration screens.
export const T = {
  resignationRule: "퇴사일은 입사일 당일부터 오늘까지 입력하세요.",
  rehireRule: "재입사일은 이전 퇴사일 다음 날부터 오늘까지 입력하세요.",
  hintDisabled: "확정 즉시 모든 기기에서 로그아웃되고 로그인이 차단됩니다. 대화와 결재 기록은 유지됩니다.",
  hintRehire: "이전 재직 기간은 이력에 남습니다. 기존 계정과 역할로 다시 로그인할 수 있습니다.",
  hintBack: "기존 계정과 역할로 다시 로그인할 수 있습니다.",
  pasteRange: "표 범위를 벗어나 붙여넣지 않았습니다. 시작 셀과 행·열 수를 확인하세요.",
  bulkLimit: "한 번에 500명까지 저장할 수 있습니다.",
} as const;
