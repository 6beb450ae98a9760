// Korean texts of the transfer store's notices.
export const T = {
  cloudRequested: (name: string) => `${name}님이 클라우드로 받기를 요청해 공유 파일을 클라우드에 올립니다.`,
  someone: "받는 사람",
  sending: "파일 전송 중입니다.",
  tooManyImages: "사진은 한 번에 100장까지 보낼 수 있습니다.",
  tooManyFiles: "일반 파일이 포함되면 한 번에 10개까지 보낼 수 있습니다.",
  cannotSend: "이 채널에는 파일을 보낼 수 없습니다",
};
