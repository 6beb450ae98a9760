// Korean texts of the unread button and dialog.
export const T = {
  kinds: { dm: "다이렉트 메시지", mention: "멘션", thread: "주제 답글" } as Record<string, string>,
  buttonName: (n: number) => `안 읽음 ${n}개`,
  buttonTitle: "앱 아이콘에 표시된 안 읽은 메시지",
  buttonText: "안 읽음",
  dialogName: "안 읽은 메시지",
  heading: (n: number) => `안 읽은 메시지 ${n}개`,
  close: "닫기",
  empty: "모두 읽었습니다.",
  readAll: "목록의 대화 모두 읽음",
  running: "처리 중…",
  partial: (n: number) => `${n}곳을 읽음 처리하지 못했습니다. 다시 시도해 주세요.`,
};
