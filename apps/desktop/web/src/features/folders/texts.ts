// Korean texts of the automatic channel folders.
export const kFolderNames = {
  frequent: "자주 사용하는 채널",
  channels: "일반 채널",
  quiet: "조용한 채널",
  inactive: "장기 미사용",
  archived: "채널 보관함",
} as const;

export const T = {
  writeFailed: "채널 정리 정보를 저장할 수 없어 이번 세션에만 적용합니다.",
};
