// Korean texts of the AI features.
export const T = {
  title: " AI 비서",
  entry: "AI 비서",
  askFile: "AI에게 질문",
  close: "닫기",
  tabChannel: "이 대화방",
  tabAll: "회사 전체",
  tabKnowledge: "지식 베이스",
  tabWork: "내 업무",
  loading: "AI 상태를 확인하는 중",
  unavailable: "AI 기능을 쓸 수 없습니다. 서버에 AI가 설정되지 않았거나(OPENROUTER_API_KEY) 'AI 비서 사용' 권한이 없습니다.",
  kbEmpty: "관리자가 문서를 넣으면 질문할 수 있습니다.",
  channelSuggestions: ["이 대화방에서 최근 결정된 내용을 정리해 줘", "내가 답해야 할 질문이 있어?"],
  workspaceSuggestions: ["결제 모듈 배포는 누구에게 물어보면 돼?", "이번 주 주요 공지를 알려줘"],
  knowledgeSuggestions: ["경비 지출 규정에 대해서 알려줘", "휴가 신청은 어떻게 해?"],
  fileIntro: "선택한 파일을 바탕으로 답합니다. 질문과 답변은 대화방에 게시되지 않습니다.",
  filePlaceholder: "이 파일에 대해 물어보세요",
  documentSuggestions: ["파일 요약", "담당자별로 할 일과 기한을 정리해 줘", "주요 수치와 금액을 표로 보여 줘"],
  imageSuggestions: ["이미지 설명", "이미지 속 글자를 모두 옮겨 줘", "이 화면에서 오류나 문제를 찾아 줘"],
} as const;

export const kFeatureLabels: Record<string, string> = {
  translate: "메시지 번역", compose_polish: "글 다듬기", compose_fix: "맞춤법", compose_shorten: "줄이기",
  compose_translate: "입력창 번역", thread_summary: "주제 요약", channel_ask: "대화방 질문", knowledge_ask: "지식 베이스 질문",
  receipt: "영수증 금액 인식", file_summary: "파일 요약", file_ask: "파일 질문", voice_stt: "AI 회의록 음성 인식",
  voice_minutes: "AI 회의록 작성", voice_captions: "통화 자막 번역", workspace_ask: "회사 전체 질문", mention_ask: "@ai 답글",
  suggest: "할 일·일정 찾기", catch_up: "따라잡기", weekly_report: "주간업무보고", briefing: "아침 브리핑",
};
