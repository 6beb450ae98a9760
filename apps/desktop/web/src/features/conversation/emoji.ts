// The emoji offered by the picker, in groups, each with Korean and English keywords.
export interface EmojiGroup {
  name: string;
  items: [emoji: string, keywords: string][];
}

export const kEmojiGroups: EmojiGroup[] = [
  {
    name: "자주 쓰는",
    items: [
      ["👍", "좋아요 thumbsup +1 like"], ["❤️", "하트 사랑 heart love"], ["😂", "웃음 눈물 joy lol"], ["🎉", "축하 파티 tada party"],
      ["🙏", "감사 부탁 pray thanks"], ["👀", "확인 보는중 eyes look"], ["✅", "완료 체크 check done"], ["🔥", "불 최고 fire hot"],
      ["😊", "미소 행복 blush smile"], ["👏", "박수 clap"], ["💯", "백점 완벽 100 perfect"], ["🙌", "만세 raised hands"],
    ],
  },
  {
    name: "표정",
    items: [
      ["😀", "웃음 grin smile"], ["😃", "웃음 smiley"], ["😄", "활짝 smile"], ["😁", "싱글벙글 grin"], ["😆", "깔깔 laughing"],
      ["😅", "진땀 sweat smile"], ["🤣", "폭소 rofl"], ["🙂", "살짝 미소 slight smile"], ["😉", "윙크 wink"], ["😍", "반함 heart eyes"],
      ["🥰", "사랑 smiling hearts"], ["😘", "뽀뽀 kiss"], ["😎", "멋짐 선글라스 cool sunglasses"], ["🤔", "생각 고민 thinking"], ["😐", "무표정 neutral"],
      ["😴", "졸림 sleeping"], ["😮", "놀람 open mouth wow"], ["😢", "슬픔 눈물 cry sad"], ["😭", "엉엉 sob"], ["😡", "화남 angry rage"],
      ["🤯", "충격 mind blown"], ["🥳", "파티 축하 partying"], ["😇", "천사 innocent"], ["🤗", "포옹 hug"], ["😬", "어색 grimace"],
    ],
  },
  {
    name: "손",
    items: [
      ["👌", "오케이 ok"], ["✌️", "브이 victory peace"], ["🤞", "행운 fingers crossed"], ["👋", "안녕 인사 wave hello"], ["🤝", "악수 협력 handshake"],
      ["👎", "싫어요 thumbsdown -1 dislike"], ["💪", "힘 화이팅 muscle strong"], ["✋", "손 멈춤 raised hand stop"], ["👉", "오른쪽 point right"], ["🫡", "경례 salute"],
    ],
  },
  {
    name: "업무",
    items: [
      ["📌", "고정 pin pushpin"], ["📎", "클립 첨부 paperclip"], ["📝", "메모 memo note"], ["📅", "일정 날짜 calendar date"], ["📊", "차트 통계 chart bar"],
      ["📈", "상승 성장 chart up"], ["📉", "하락 chart down"], ["💼", "업무 가방 briefcase work"], ["💻", "노트북 컴퓨터 laptop computer"], ["🖥️", "모니터 desktop"],
      ["📞", "전화 phone call"], ["📧", "이메일 메일 email mail"], ["📢", "공지 확성기 loudspeaker announce"], ["🔔", "알림 bell notification"], ["⏰", "알람 시계 alarm clock"],
      ["⏳", "대기 모래시계 hourglass wait"], ["🚀", "출시 로켓 rocket launch ship"], ["🐛", "버그 bug"], ["🔧", "수리 렌치 wrench fix"], ["⚙️", "설정 gear settings"],
      ["🔒", "잠금 보안 lock secure"], ["🔑", "열쇠 key"], ["💡", "아이디어 전구 idea bulb"], ["📦", "배포 상자 package box"], ["🗂️", "폴더 정리 dividers folder"],
      ["✏️", "연필 수정 pencil edit"], ["🔍", "검색 search magnifier"], ["☕", "커피 휴식 coffee break"], ["🍱", "점심 도시락 bento lunch"], ["🏃", "달리기 급함 run hurry"],
      ["🎯", "목표 과녁 target goal"],
    ],
  },
  {
    name: "기호",
    items: [
      ["⭕", "맞음 동그라미 circle yes"], ["❌", "틀림 아니요 x no cross"], ["❗", "중요 느낌표 exclamation important"], ["❓", "질문 물음표 question"], ["⚠️", "경고 주의 warning"],
      ["🚫", "금지 no entry forbidden"], ["➕", "더하기 plus add"], ["➖", "빼기 minus"], ["⭐", "별 즐겨찾기 star"], ["✨", "반짝 sparkles"],
      ["💬", "말풍선 대화 speech chat"], ["🆗", "오케이 ok button"], ["🆕", "새로운 new"], ["🔄", "반복 새로고침 repeat refresh"],
    ],
  },
];

/** Distinct emoji whose keywords contain the query (trimmed, lower case, colons removed) or that equal it. */
export function searchEmoji(query: string): string[] {
  const q = query.trim().toLowerCase().replace(/^:+|:+$/g, "");
  const out: string[] = [];
  for (const g of kEmojiGroups)
    for (const [emoji, keywords] of g.items) if ((emoji === q || keywords.toLowerCase().includes(q)) && !out.includes(emoji)) out.push(emoji);
  return out;
}
