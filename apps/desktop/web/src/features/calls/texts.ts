// Korean texts of direct voice calls.
export const T = {
  busy: "현재 통화를 종료한 뒤 다시 시도해 주세요.",
  declined: "상대방이 통화를 거절했습니다.",
  ended: "통화 요청이 종료되었습니다.",
  cannotConnect: "통화를 연결할 수 없습니다. 다시 시도해 주세요.",
  noAnswer: "상대방이 응답하지 않았습니다.",
  noPeer: "상대방과 연결되지 않아 통화를 종료했습니다.",
  other: "상대방",
  waiting: "응답을 기다리는 중…",
  answering: "연결 중…",
  incoming: "음성 통화 요청이 왔습니다",
  cancel: "통화 취소",
  decline: "거절",
  accept: "수락",
} as const;
