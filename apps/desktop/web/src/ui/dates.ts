// Date and time texts in the Korean locale, in local time.
const monthDay = new Intl.DateTimeFormat("ko-KR", { month: "long", day: "numeric", weekday: "short" });
const fullDate = new Intl.DateTimeFormat("ko-KR", { dateStyle: "full" });
const long = new Intl.DateTimeFormat("ko-KR", { year: "numeric", month: "long", day: "numeric", weekday: "long" });

const dayOf = (d: Date) => new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();

/** "오전 9:05" / "오후 2:30": spelled out, since ICU versions differ on the day-period word. */
export function timeText(d: Date): string {
  const h = d.getHours();
  return `${h < 12 ? "오전" : "오후"} ${h % 12 || 12}:${String(d.getMinutes()).padStart(2, "0")}`;
}

export function dayLabel(d: Date, now = new Date()): string {
  const diff = Math.round((dayOf(d) - dayOf(now)) / 86_400_000);
  if (diff === 0) return `오늘 ${timeText(d)}`;
  if (diff === 1) return `내일 ${timeText(d)}`;
  return `${monthDay.format(d)} ${timeText(d)}`;
}

export function shortStamp(d: Date, now = new Date()): string {
  return dayOf(d) === dayOf(now) ? timeText(d) : monthDay.format(d);
}

export const fullStamp = (d: Date) => `${fullDate.format(d)} ${timeText(d)}`;
export const longDate = (d: Date) => long.format(d);
